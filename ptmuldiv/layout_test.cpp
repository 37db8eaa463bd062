/*
 * Checks printed worksheet and key rows against exact text, three problems across. The tests hand
 * operands and answers already in integer units to printed_lines, which passes problem_texts and
 * row_shapes to the row printer, so no random draws are involved. Neighbouring problems start 28
 * columns apart, and the substr checks pin where a field begins and how wide it is.
 */
#include "ptmuldiv/layout.h"

#include <gtest/gtest.h>

#include "frame/testing/printed_sheet.h"

namespace sumforge::ptmuldiv {
namespace {

// The printed lines of one row, CR LF removed.
std::vector<std::string> printed_lines(const std::vector<Problem>& problems, Operation operation, int decimal_places,
                                       bool key) {
  // Neither problem_texts nor row_shapes reads the digit counts 4 and 3; the places and the
  // operation decide patterns, rule and sign.
  const frame::WorksheetParameters parameters{operation, 4, 3, decimal_places, static_cast<int>(problems.size())};
  testing::PrintedLines printed = testing::row_printed(problems, parameters, problem_texts, row_shapes, 1,
                                                       key ? testing::Row::key : testing::Row::worksheet);
  EXPECT_EQ(printed.unended, "") << "every line ends with CR LF";
  return printed.lines;
}

void expect_empty_from(const std::vector<std::string>& lines, std::size_t first) {
  for (std::size_t line = first; line < lines.size(); ++line) EXPECT_EQ(lines[line], "") << "line " << line + 1;
}

// Operands in units of one decimal place, answers in units of two.
const std::vector<Problem> kOnePlaceProducts = {
    {125, 34, 4'250},         // 12.5 x 3.4
    {99'999, 11, 1'099'989},  // 9,999.9 x 1.1
    {5, 7, 35},               // 0.5 x 0.7
};

// The rule is eight underscores: the seven columns of the operand pattern plus the sign's column
// at index 5. Eight blank lines then fill the row to eleven.
TEST(Layout, MultiplicationRowWithOnePlace) {
  auto lines = printed_lines(kOnePlaceProducts, Operation::multiply, 1, false);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "1.       12.5               2.    9,999.9               3.        0.5");
  EXPECT_EQ(lines[1], "     x    3.4                    x    1.1                    x    0.7");
  EXPECT_EQ(lines[2], "     ________                    ________                    ________");
  EXPECT_EQ(lines[0].substr(6, 7), "   12.5");
  EXPECT_EQ(lines[0].substr(34, 7), "9,999.9");  // fills the field right of the sign's column
  expect_empty_from(lines, 3);
}

TEST(Layout, KeyRowWithOnePlace) {
  auto lines = printed_lines(kOnePlaceProducts, Operation::multiply, 1, true);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "1.           42.50          2.       10,999.89          3.            0.35");
  EXPECT_EQ(lines[0].substr(6, 12), "       42.50");
  expect_empty_from(lines, 1);
}

// Three places give a 9-column operand, a 10-column rule and a 17-column answer. The product
// 9,999,989.000001 takes 16 of those 17, and its field runs from index 62 to the end of the
// 79-column line.
TEST(Layout, MultiplicationWithThreePlaces) {
  const std::vector<Problem> problems = {
      {6'223, 987'654, 6'146'170'842}, {11'100, 1'100, 12'210'000}, {9'999'999, 999'999, 9'999'989'000'001}};
  auto worksheet = printed_lines(problems, Operation::multiply, 3, false);
  EXPECT_EQ(worksheet[0], "1.        6.223             2.       11.100             3.    9,999.999");
  EXPECT_EQ(worksheet[1], "     x  987.654                  x    1.100                  x  999.999");
  EXPECT_EQ(worksheet[2], "     __________                  __________                  __________");
  auto key = printed_lines(problems, Operation::multiply, 3, true);
  EXPECT_EQ(key[0].substr(0, 23), "1.         6,146.170842");
  EXPECT_EQ(key[0].substr(34, 17), "        12.210000");
  EXPECT_EQ(key[0].substr(62), " 9,999,989.000001");
  EXPECT_EQ(key[0].size(), 79u);
}

// Division prints two lines, the bar and then the bracketed problem, so the blanks start at index
// 2.
TEST(Layout, DivisionBracketsWithTwoPlaces) {
  const std::vector<Problem> problems = {
      {1'250, 25, 500'000},        // 12.50 / 0.25
      {999'999, 110, 90'909'000},  // 9,999.99 / 1.10
      {50, 7, 71'429},             // 0.50 / 0.07
  };
  auto worksheet = printed_lines(problems, Operation::divide, 2, false);
  ASSERT_EQ(worksheet.size(), 12u);
  EXPECT_EQ(worksheet[0], " 1.           _________      2.           _________      3.           _________");
  EXPECT_EQ(worksheet[1], "         0.25 )   12.50              1.10 )9,999.99              0.07 )    0.50");
  // Eight columns of divisor, a space, the bracket and eight columns of dividend make 18.
  EXPECT_EQ(worksheet[1].substr(5, 18), "    0.25 )   12.50");
  expect_empty_from(worksheet, 2);
  auto key = printed_lines(problems, Operation::divide, 2, true);
  ASSERT_EQ(key.size(), 3u);
  EXPECT_EQ(key[0], "1.           50.0000        2.        9,090.9000        3.            7.1429");
}

// With one place the operand fields shrink to seven columns, yet the bracket stays at index 14,
// under the bar's first underscore. The dividend 9,999.9 leaves no gap after it.
TEST(Layout, DivisionDividendOfOnePlaceFillsItsFieldAfterTheBracket) {
  const std::vector<Problem> problems = {{99'999, 11, 909'082}, {111, 3, 3'700}, {11, 88, 13}};
  auto worksheet = printed_lines(problems, Operation::divide, 1, false);
  EXPECT_EQ(worksheet[0], " 1.           ________       2.           ________       3.           ________");
  EXPECT_EQ(worksheet[1], "          1.1 )9,999.9                0.3 )   11.1                8.8 )    1.1");
  // 1.1 / 8.8 is 0.125, handed over already rounded up as 13 hundredths, so the layout only
  // formats it.
  auto key = printed_lines(problems, Operation::divide, 1, true);
  EXPECT_EQ(key[0], "1.        9,090.82          2.           37.00          3.            0.13");
}

}  // namespace
}  // namespace sumforge::ptmuldiv
