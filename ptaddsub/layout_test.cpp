/*
 * Compares the patterns and the printed rows with literal text, for worksheet and key alike. Each
 * row is printed by the shared row helper from this program's texts and shapes, so a change of
 * pattern width, sign or spacing shows up as a differing line.
 */
#include "ptaddsub/layout.h"

#include <gtest/gtest.h>

#include "frame/testing/printed_sheet.h"

namespace sumforge::ptaddsub {
namespace {

// The printed lines of one row, CR LF removed.
std::vector<std::string> printed_lines(const std::vector<Problem>& problems, Operation operation, int places, bool key,
                                       int first) {
  // The digit counts of 4 are arbitrary here: the texts and shapes depend on the decimal places
  // and the operation.
  const frame::WorksheetParameters parameters{operation, 4, 4, places, static_cast<int>(problems.size())};
  testing::PrintedLines printed = testing::row_printed(problems, parameters, problem_texts, row_shapes, first,
                                                       key ? testing::Row::key : testing::Row::worksheet);
  EXPECT_EQ(printed.unended, "") << "every line ends with CR LF";
  return printed.lines;
}

std::string blanks(std::size_t count) { return std::string(count, ' '); }

// The rule is one longer than the operand pattern: 7 and 8 characters at one place, 9 and 10 at
// three.
TEST(Layout, PatternsByDecimalPlaces) {
  struct Case {
    int places;
    const char *operand, *answer, *rule;
  } cases[] = {
      {1, "####,.#", "######,.#", "________"},
      {2, "####,.##", "######,.##", "_________"},
      {3, "####,.###", "######,.###", "__________"},
  };
  for (const Case& c : cases) {
    Patterns patterns = patterns_for(c.places);
    EXPECT_EQ(patterns.operand, c.operand);
    EXPECT_EQ(patterns.answer, c.answer);
    EXPECT_EQ(patterns.answer_rule, c.rule);
  }
}

// Rows byte for byte: the decimal points of operands stand at columns 12, 40 and 68, those of the
// answers at 14, 42 and 70.
TEST(Layout, RowsAlignTheirDecimalPoints) {
  // Groups are 28 columns apart, so the blanks between them make up what a field leaves: 13
  // characters and 15 blanks at one place, 15 and 13 at three. The small operands show rounding in
  // print: 0.04 appears as 0.0, and 0.0004 as 0.000 beside an answer of 12.4996 that appears as
  // 12.500.
  struct Case {
    const char* what;
    Operation operation;
    int places;
    int first;  // the row's first problem number
    std::vector<Problem> row;
    std::vector<std::string> worksheet;  // lines 1 to 3; eight empty lines follow
    std::string key;                     // line 1; two empty lines follow
  } cases[] = {
      {"one place: a full field, 0.5, and a second shrunk below half a unit",
       Operation::add,
       1,
       1,
       {{1234.5, 0.5, 1235.0}, {11.0, 0.04, 11.04}, {99.9, 12.34, 112.24}},
       {"1.    1,234.5" + blanks(15) + "2.       11.0" + blanks(15) + "3.       99.9",
        "     +    0.5" + blanks(20) + "+    0.0" + blanks(20) + "+   12.3",
        "     ________" + blanks(20) + "________" + blanks(20) + "________"},
       "1.      1,235.0" + blanks(13) + "2.         11.0" + blanks(13) + "3.        112.2"},
      {"three places reach columns 15 and 17; problem numbers 97 to 99",
       Operation::subtract,
       3,
       97,
       {{9999.999, 9999.998, 0.001}, {12.5, 0.0004, 12.4996}, {1.001, 0.5, 0.501}},
       {"97.   9,999.999" + blanks(13) + "98.      12.500" + blanks(13) + "99.       1.001",
        "     -9,999.998" + blanks(18) + "-    0.000" + blanks(18) + "-    0.500",
        "     __________" + blanks(18) + "__________" + blanks(18) + "__________"},
       "97.         0.001" + blanks(11) + "98.        12.500" + blanks(11) + "99.         0.501"},
  };
  for (const Case& c : cases) {
    // Default problems fill the places before the row, so that a problem's position gives its
    // number: for a row starting at 97, 96 of them and then the three under test.
    std::vector<Problem> problems(static_cast<std::size_t>(c.first - 1));
    problems.insert(problems.end(), c.row.begin(), c.row.end());

    std::vector<std::string> expected = c.worksheet;
    // Adds the eight empty lines that complete a worksheet row of 11.
    expected.resize(11);
    EXPECT_EQ(printed_lines(problems, c.operation, c.places, false, c.first), expected) << c.what;
    EXPECT_EQ(printed_lines(problems, c.operation, c.places, true, c.first), (std::vector<std::string>{c.key, "", ""}))
        << c.what;
  }
}

}  // namespace
}  // namespace sumforge::ptaddsub
