#include "scan/problem_verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sumforge::scan {
namespace {

// A box read as `shown` (a digit, or a space for empty) with the probability `sure`, the rest
// spread over the other digits.
BoxReading box(char shown, double sure) {
  BoxReading reading;
  if (shown == ' ') {
    reading.blank = sure;
    reading.digits.fill(0.1);
    return reading;
  }
  reading.blank = 0;
  reading.digits.fill((1 - sure) / 9);
  reading.digits[static_cast<std::size_t>(shown - '0')] = sure;
  return reading;
}

struct VerdictCase {
  const char* name;
  std::vector<BoxReading> boxes;
  const char* expected;
  Verdict verdict;
  const char* read;
};

TEST(MarkProblem, JudgesTheReadingAgainstTheKey) {
  const std::vector<VerdictCase> cases{
      {"the key read surely", {box(' ', 1), box('4', 0.99999), box('2', 0.99999)}, " 42", Verdict::right, "42"},
      {"another answer read surely", {box(' ', 1), box('4', 0.99999), box('7', 0.99999)}, " 42", Verdict::wrong, "47"},
      {"no answer written", {box(' ', 1), box(' ', 1), box(' ', 1)}, " 42", Verdict::wrong, ""},
      {"a digit a box too many", {box('1', 0.99999), box('4', 0.99999), box('2', 0.99999)}, " 42", Verdict::wrong, "142"},
      {"the key read doubtfully", {box(' ', 1), box('4', 0.6), box('2', 0.99999)}, " 42", Verdict::unsure, "42"},
      {"another digit read doubtfully", {box(' ', 1), box('4', 0.99999), box('7', 0.6)}, " 42", Verdict::unsure, "47"},
      {"a box between empty and written", {box(' ', 0.5), box('4', 0.99999), box('2', 0.99999)}, " 42", Verdict::unsure, "42"},
      {"no box to read", {}, "", Verdict::unsure, ""},
      {"the key's digits a box to the left", {box('4', 0.99999), box('2', 0.99999), box(' ', 1)}, " 42", Verdict::unsure, "42"},
  };
  for (const VerdictCase& test : cases) {
    const ProblemMark mark = mark_problem(test.boxes, test.expected);
    EXPECT_EQ(mark.verdict, test.verdict) << test.name;
    EXPECT_EQ(mark.read, test.read) << test.name;
    EXPECT_GE(mark.confidence, 0.5) << test.name;
    EXPECT_LE(mark.confidence, 1.0) << test.name;
  }
}

TEST(MarkProblem, RefusesAKeyThatDoesNotFitTheBoxes) {
  EXPECT_THROW(mark_problem({box('4', 0.9)}, "42"), std::invalid_argument);
}

}  // namespace
}  // namespace sumforge::scan
