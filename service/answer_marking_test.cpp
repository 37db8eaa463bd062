// Answers typed as pupils type them, marked as a teacher would mark them on paper.
#include "service/answer_marking.h"

#include <gtest/gtest.h>

namespace sumforge {
namespace {

using practice::Decimal;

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

TEST(AnswerMarking, MarksAKindsProblemAgainstWhatGoesInItsBox) {
  // The numbers of the operation stay with the problem: 5 + 7 = 12 with its first number boxed.
  const practice::Problem boxed_first{.first = {5, 0}, .second = {7, 0}, .answer = {12, 0}, .remainder = std::nullopt,
                                      .kind = "missing", .text = "\u25A1 + 7 = 12", .answer_text = "5"};
  const auto of_kind = [](std::string kind, std::string text, std::string answer_text) {
    practice::Problem problem;
    problem.kind = std::move(kind);
    problem.text = std::move(text);
    problem.answer_text = std::move(answer_text);
    return problem;
  };
  const practice::Problem partition = of_kind("missing", "4.7 = 4 + \u25A1", "0.7");
  const practice::Problem unknown_kind = of_kind("no such kind", "\u25A1 + 7 = 12", "5");
  struct Case {
    const practice::Problem* problem;
    const char* typed;
    bool right;
  };
  const Case cases[] = {
      {&boxed_first, "5", true},    {&boxed_first, " +5 ", true},  {&boxed_first, "5,0", true},
      {&boxed_first, "12", false},  {&boxed_first, "", false},     {&boxed_first, "5 R0", false},
      {&partition, "0.7", true},    {&partition, "0,70", true},    {&partition, ",7", true},
      {&partition, "7", false},     {&partition, "4.7", false},    {&unknown_kind, "5", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(problem_right(c.typed, "", *c.problem), c.right) << c.problem->text << ": \"" << c.typed << "\"";
  }
}

}  // namespace
}  // namespace sumforge
