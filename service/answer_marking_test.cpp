// Answers typed as pupils type them, marked as a teacher would mark them on paper.
#include "service/answer_marking.h"

#include <gtest/gtest.h>

namespace sumforge {
namespace {

using practice::Decimal;

TEST(AnswerMarking, TakesTheNumberHoweverItIsWritten) {
  struct Case {
    const char* typed;
    Decimal expected;
    bool right;
  };
  const Case cases[] = {
      {"632", {632, 0}, true},
      {"  632 ", {632, 0}, true},
      {"+632", {632, 0}, true},
      {"+ 632", {632, 0}, true},
      {"7", {70, 1}, true},
      {"7.0", {7, 0}, true},
      {"7.00", {7, 0}, true},
      {"7.", {7, 0}, true},
      {"3,5", {35, 1}, true},
      {"3.5", {35, 1}, true},
      {",5", {5, 1}, true},
      {"3,50", {35, 1}, true},
      {"12,345", {12345, 0}, true},
      {"12.345", {12345, 0}, true},
      {"12 345", {12345, 0}, true},
      {"12\xC2\xA0" "345", {12345, 0}, true},
      {"12'345", {12345, 0}, true},
      {"1,234,567.5", {12345675, 1}, true},
      {"1.234.567,5", {12345675, 1}, true},
      {"0", {0, 0}, true},
      {"-0", {0, 0}, true},
      // Wrong, not an error.
      {"", {0, 0}, false},
      {"   ", {632, 0}, false},
      {"631", {632, 0}, false},
      {"6320", {632, 0}, false},
      {"63.2", {632, 0}, false},
      {"-632", {632, 0}, false},
      {"12,34", {1234, 0}, false},
      {"1,2345", {12345, 0}, false},
      {"1,234.567.8", {12345678, 1}, false},
      {"12 34", {1234, 0}, false},
      {"6 3 2", {632, 0}, false},
      {"632abc", {632, 0}, false},
      {"six", {6, 0}, false},
      {"1e3", {1000, 0}, false},
      {"0x10", {16, 0}, false},
      {"++632", {632, 0}, false},
      {"99999999999999999999", {632, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(answer_right(c.typed, c.expected), c.right) << "\"" << c.typed << "\"";
}

TEST(AnswerMarking, TakesARemainderInItsOwnBoxOrAfterTheAnswer) {
  const practice::Problem division{.operation = frame::Operation::divide,
                                   .first = {87, 0},
                                   .second = {6, 0},
                                   .answer = {14, 0},
                                   .remainder = Decimal{3, 0}};
  struct Case {
    const char* answer;
    const char* remainder;
    bool right;
  };
  const Case cases[] = {
      {"14", "3", true},   {"14", "R3", true},  {"14", "r 3", true}, {" 14 ", " R 3 ", true},
      {"14 R3", "", true}, {"14r3", "", true},  {"14", "", false},   {"14", "4", false},
      {"15", "3", false},  {"", "3", false},    {"14", "RR3", false}, {"14 R3", "2", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(problem_right(c.answer, c.remainder, division), c.right) << c.answer << " / " << c.remainder;
  }
  const practice::Problem sum{.first = {7, 0}, .second = {5, 0}, .answer = {12, 0}, .remainder = std::nullopt};
  EXPECT_TRUE(problem_right("12", "", sum));
  EXPECT_FALSE(problem_right("12 R0", "", sum)) << "no remainder asked for";
  const practice::Problem bond{.first = {7, 0}, .second = {3, 0}, .answer = {10, 0}, .remainder = std::nullopt,
                               .missing_part = true};
  EXPECT_TRUE(problem_right("3", "", bond)) << "7 + ___ = 10";
  EXPECT_FALSE(problem_right("10", "", bond)) << "the sum is printed, not asked for";
}

}  // namespace
}  // namespace sumforge
