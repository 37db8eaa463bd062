#include "service/marking_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sumforge {
namespace {

using frame::Operation;
using practice::Decimal;
using practice::Layout;
using practice::Problem;

practice::DrawnSection section(Layout layout, std::vector<Problem> problems, bool drill = false) {
  return {.instruction = "", .layout = layout, .squared_paper = false, .problems = std::move(problems), .drill = drill};
}

// A missing number's line, "□ + 17 = 32", with a box a digit of its answer.
practice::DrawnSection missing_number_section() {
  Problem problem{Operation::add, {15, 0}, {17, 0}, {32, 0}, std::nullopt, false};
  problem.kind = "missing";
  problem.text = "\u25A1 + 17 = 32";
  problem.answer_text = "15";
  practice::DrawnSection drawn = section(Layout::horizontal, {problem});
  drawn.form = practice::ProblemForm::line_with_box;
  drawn.scaffolds.boxes = practice::Scaffold::always;
  return drawn;
}

// Each kind of answer a pupil writes in boxes: its digits as the key has them, one box each, after
// the empty place before the answer; none left unread.
TEST(SheetProblems, EveryAnswerDigitHasItsBoxAndTheKeysDigit) {
  struct Case {
    const char* name;
    practice::DrawnSection section;
    const char* key;
  };
  const std::vector<Case> cases{
      {"column addition", section(Layout::vertical, {{Operation::add, {347, 0}, {285, 0}, {632, 0}, std::nullopt, false}}),
       "632"},
      {"decimal places", section(Layout::vertical, {{Operation::add, {47424, 2}, {1050, 2}, {48474, 2}, std::nullopt, false}}),
       "48474"},
      {"a remainder after the quotient",
       section(Layout::vertical, {{Operation::divide, {47, 0}, {5, 0}, {9, 0}, Decimal{2, 0}, false}}), "92"},
      {"a fact on one line", section(Layout::horizontal, {{Operation::multiply, {7, 0}, {8, 0}, {56, 0}, std::nullopt, false}}),
       "56"},
      {"a bond's missing part",
       section(Layout::horizontal, {{Operation::add, {7, 0}, {3, 0}, {10, 0}, std::nullopt, true}}, true), "3"},
      {"a missing number", missing_number_section(), "15"},
  };
  for (const Case& test : cases) {
    const practice::DrawnSheet sheet{.sheet_number = 5, .heading = "Maple Street", .title = "Practice", .code = "K7QF3M",
                                     .sections = {test.section}};
    const std::vector<SheetProblem> problems = sheet_problems(sheet, PracticePageOptions{});
    ASSERT_EQ(problems.size(), 1U) << test.name;
    const SheetProblem& problem = problems.front();
    EXPECT_EQ(problem.key, test.key) << test.name;
    EXPECT_EQ(problem.page, 1) << test.name;
    EXPECT_EQ(problem.boxes.problem, 1) << test.name;
    EXPECT_EQ(problem.boxes.expected, std::string(" ") + test.key) << test.name;
    ASSERT_EQ(problem.boxes.boxes.size(), problem.boxes.expected.size()) << test.name;
    // The place before the answer stands left of its first digit and does not reach into it.
    EXPECT_LE(problem.boxes.boxes[0].x + problem.boxes.boxes[0].width, problem.boxes.boxes[1].x) << test.name;
  }
}

}  // namespace
}  // namespace sumforge
