/*
 * Checks the printed rows character by character, since the spacing is what makes the columns line
 * up. A helper prints one row of three problems, as worksheet or as key, and hands back its lines
 * for comparison. Blank lines count too: they are the room for working by hand on a worksheet and
 * the gap between rows on a key.
 */
#include "whole/layout.h"

#include <gtest/gtest.h>

#include "frame/testing/printed_sheet.h"

namespace sumforge::whole {
namespace {

// The printed lines of one row of problems, CR LF removed.
std::vector<std::string> printed_lines(const std::vector<Problem>& problems, Operation operation, int first_digits,
                                       bool key, int first = 1) {
  // The second digit count can stay at 1 whatever the operands, because the layout depends on the
  // operation and the first digit count alone.
  const frame::WorksheetParameters parameters{operation, first_digits, 1, 0, static_cast<int>(problems.size())};
  testing::PrintedLines printed = testing::row_printed(problems, parameters, problem_texts, row_shapes, first,
                                                       key ? testing::Row::key : testing::Row::worksheet);
  EXPECT_EQ(printed.unended, "") << "every line ends with CR LF";
  return printed.lines;
}

std::vector<Problem> three(Problem a, Problem b, Problem c) { return {a, b, c}; }

TEST(WholeLayout, AdditionWithTwoFirstDigits) {
  auto lines = printed_lines(three({45, 9, 54}, {10, 2, 12}, {99, 98, 197}), Operation::add, 2, false);
  // Three printed lines and eight blank ones.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "1.     45                   2.     10                   3.     99");
  EXPECT_EQ(lines[1], "     +  9                        +  2                        + 98");
  EXPECT_EQ(lines[2], "     _____                       _____                       _____");
  for (std::size_t line = 3; line < 11; ++line) EXPECT_EQ(lines[line], "");
}

TEST(WholeLayout, ProblemNumbersFromTenEndBeforeTheOperands) {
  // Twelve problems are needed because the row printed starts at number 10 and runs to 12.
  std::vector<Problem> problems(12, Problem{9999, 9998, 99970002});
  auto lines = printed_lines(problems, Operation::multiply, 4, false, 10);
  EXPECT_EQ(lines[0], "10.   9,999                 11.   9,999                 12.   9,999");
  EXPECT_EQ(lines[1], "     x9,998                      x9,998                      x9,998");
  EXPECT_EQ(lines[2], "     _______                     _______                     _______");
}

TEST(WholeLayout, KeyOfLargestProduct) {
  auto lines = printed_lines(three({9999, 9998, 99970002}, {2, 2, 4}, {3, 2, 6}), Operation::multiply, 4, true);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "1.       99,970,002        2.                 4        3.                 6");
  // The answer fills columns 9 to 19, the 11 columns of the widest pattern, so an eight-digit
  // product with its two commas has one blank in front.
  EXPECT_EQ(lines[0].substr(8, 11), " 99,970,002");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "");
}

TEST(WholeLayout, DivisionBracketWithThreeFirstDigits) {
  auto lines = printed_lines(three({999, 12, 83, 3}, {100, 25, 4, 0}, {5, 2, 2, 1}), Operation::divide, 3, false);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], " 1.           ______         2.           ______         3.           ______");
  EXPECT_EQ(lines[1], "           12 )  999                   25 )  100                    2 )    5");
  // The divisor takes five columns, then come a blank, the bracket and five columns of dividend,
  // 12 in all.
  EXPECT_EQ(lines[1].substr(8, 12), "   12 )  999");  // divisor from column 9, ")" at 15
}

TEST(WholeLayout, DivisionKeyEntriesWidenFromProblemTen) {
  std::vector<Problem> problems(12, Problem{99, 8, 12, 3});
  // Starting at 7 keeps all three numbers to one digit; starting at 10 below gives each two.
  auto lines = printed_lines(problems, Operation::divide, 2, true, 7);
  EXPECT_EQ(lines[0], " 7 .   12 ; R = 3            8 .   12 ; R = 3            9 .   12 ; R = 3 ");
  lines = printed_lines(problems, Operation::divide, 2, true, 10);
  // An entry is now 20 columns instead of 18, one for the extra digit and one for a wider gap. The
  // space between entries shrinks from 10 to 8, so they still start 28 columns apart.
  EXPECT_EQ(lines[0], " 10 .    12 ; R = 3          11 .    12 ; R = 3          12 .    12 ; R = 3 ");
}

}  // namespace
}  // namespace sumforge::whole
