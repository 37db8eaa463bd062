/*
 * Runs the whole program on a fake platform, feeding it typed keys and then looking at the screen,
 * the recorded pauses and the printed bytes. The tests go in the order a user meets things:
 * operation menu, hand-over, parameter questions, printer prompt, printed set. Many runs stop on
 * purpose when the keys run out, which leaves the screen as it stood at the question under test.
 * Printed sets are split into pages, and their answers are checked against the problems as read
 * back.
 */
#include "ptaddsub/ptaddsub.h"

#include <gtest/gtest.h>

#include "frame/testing/printed_sheet.h"
#include "frame/testing/set_check.h"
#include "runtime/testing/fake_platform.h"

namespace sumforge::ptaddsub {
namespace {

using testing::FakePlatform;

// The keys are typed ahead in one go: the operation digit takes no Enter, the numbers after it end
// in \r.
testing::SuiteRun run_with(FakePlatform& fake, std::string_view keys) {
  return testing::run_typed(fake, frame::program_entry(description()), keys);
}

const std::string kOptionBar = "             1. Add     2. Subtract     3. Multiply     4. Divide               ";

// Rows and columns count from 1.
bool same_cells(const ScreenModel& a, const ScreenModel& b) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (!(a.cell(row, column) == b.cell(row, column))) return false;
    }
  }
  return true;
}

// None of these keys is 1 to 4, so the program is still waiting when the input ends, and the error
// about that is the expected outcome.
TEST(PtaddsubScreen, FirstScreenIgnoresKeysOtherThanTheOperations) {
  FakePlatform fake;
  fake.type("05a\r");
  fake.press(testing::kEscape);
  fake.press(testing::kF5);
  fake.no_key();
  auto run = run_with(fake, "");
  EXPECT_EQ(run.errors, "PTADDSUB: End of keyboard input\n");
  const ScreenModel& screen = fake.screen;
  EXPECT_EQ(screen.row_text(1), " DECIMALS " + std::string(70, ' '));
  // The title with its blanks takes up columns 1 to 10, so column 11 already has the colour of the
  // rest of the row.
  EXPECT_EQ(screen.cell(1, 10).foreground, 4);
  EXPECT_EQ(screen.cell(1, 10).background, 7);
  EXPECT_EQ(screen.cell(1, 11).background, 1);
  EXPECT_EQ(screen.row_text(2), kOptionBar);
  EXPECT_EQ(screen.cell(2, 80).background, 3);
  // Rows 3 to 25 are empty: no question has been drawn yet.
  for (int row = 3; row <= 25; ++row) EXPECT_EQ(screen.row_text(row), std::string(80, ' ')) << row;
  EXPECT_EQ(screen.cell(25, 80).background, 1);
}

// The keys answer three questions and leave the count open, so all four prompts are on the screen.
// The first count of 3 shows in the bounds of the next two: (1 - 3) for the second number and (1 -
// 2) for the places.
TEST(PtaddsubScreen, AddAndSubtractShowTheirOperationLineAndTheFourQuestions) {
  struct Case {
    const char* key;
    std::string line;
  } cases[] = {{"1", "      1. Add Decimals"}, {"2", "      2. Subtract Decimals"}};
  for (const Case& c : cases) {
    FakePlatform fake;
    run_with(fake, std::string(c.key) + "3\r2\r2\r");
    const ScreenModel& screen = fake.screen;
    EXPECT_EQ(screen.row_text(1), c.line + std::string(80 - c.line.size(), ' '));
    EXPECT_EQ(screen.cell(1, 80).background, 4);
    EXPECT_EQ(screen.cell(1, 7).foreground, 15);
    EXPECT_EQ(screen.row_text(2), kOptionBar);
    const std::string prompts[] = {"Digits of the first number: (2 - 4)", "Digits of the second number: (1 - 3)",
                                   "Decimal places ? (1 - 2)", "Problems you want? (Multiples of 3 up to 100)"};
    for (int k = 0; k < 4; ++k) {
      // The questions stand on rows 4, 6, 8 and 10, each followed by an empty row.
      const int row = 4 + 2 * k;
      EXPECT_EQ(screen.row_text(row).substr(0, 4 + prompts[k].size()), "    " + prompts[k]) << row;
      EXPECT_EQ(screen.cell(row, 5).background, 1);
      // The prompt has the screen's background; the entry field, checked at both ends, takes up
      // columns 59 to 66.
      EXPECT_EQ(screen.cell(row, 59).background, 4) << row;
      EXPECT_EQ(screen.cell(row, 66).background, 4) << row;
      EXPECT_EQ(screen.row_text(row + 1), std::string(80, ' ')) << row + 1;
    }
    // row_text is cut from position 0, so 58 is column 59. The field is empty because no count was
    // typed.
    EXPECT_EQ(screen.row_text(10).substr(58, 8), " N =    ");
  }
}

TEST(PtaddsubHandOver, MultiplyAndDivideStartPtmuldivAtOnce) {
  // A run without keys gives the untouched first screen to compare with.
  FakePlatform waiting;
  run_with(waiting, "");
  // In "0a53" the first three keys are ignored and the 3 is taken, so wrong keys beforehand do not
  // disturb the hand-over.
  struct Case {
    const char* keys;
    int operation;
  } cases[] = {{"3", 3}, {"4", 4}, {"0a53", 3}};
  for (const Case& c : cases) {
    FakePlatform fake;
    auto run = run_with(fake, c.keys);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.stopped_at, "PTMULDIV") << c.keys;
    // The operation's number is left in the shared block, where the next program finds the choice
    // already made.
    EXPECT_EQ(run.shared_block, c.operation) << c.keys;
    EXPECT_TRUE(same_cells(fake.screen, waiting.screen)) << c.keys << ": the screen changed before the hand-over";
    EXPECT_TRUE(fake.printed.empty());
    EXPECT_FALSE(fake.keys_left());
  }
}

// What the field shows while a value is asked again, by what was typed after "1".
TEST(PtaddsubParameters, RefusedValuesAreReadAgainOrRedrawTheField) {
  // A field that is redrawn covers columns 59 to 66, while a typed value starts at column 64. So
  // "-111" reaches column 67 and its last 1 stays behind after the blanking; likewise "1.00" and
  // "4.50" leave their last 0. "100" ends at column 66 and vanishes completely.
  struct Case {
    const char* keys;
    int row;
    const char* field;  // columns 59-72
  } cases[] = {
      {"1\r5\r", 4, " # = 5        "},    // read again over the old entry
      {"444\r", 4, " # = 444      "},     // the field is not redrawn
      {"2\r333\r", 6, " # = 333      "},  // above the first digit count
      {"2\r0\r-1\r", 6, " # = -1       "},
      {"2\r2\r000\r", 8, " # = 000      "},   // 0: read again at once
      {"2\r2\r-111\r", 8, " # =    1     "},  // other refused places: the 8-column field is blanked
      {"3\r3\r333\r", 8, " # =          "},   // 3 places are too many for 3 digits
      {"4\r1\r3\r", 8, " # =          "},
      {"2\r2\r3\r0000\r", 10, " N = 0000     "},  // a count of 0 is read again at once
      {"2\r2\r3\r1.00\r", 10, " N =    0     "},
      {"2\r2\r3\r4.50\r", 10, " N =    0     "},
      {"2\r2\r3\r100\r", 10, " N =          "},
      {"2\r2\r3\r101\r", 10, " N =          "},
      {"2\r2\r3\r-3\r", 10, " N =          "},
  };
  // The leading "1" chooses addition. Each run must end for want of keys, since a refused value
  // leads back to the same question.
  for (const Case& c : cases) {
    FakePlatform fake;
    auto run = run_with(fake, std::string("1") + c.keys);
    EXPECT_EQ(run.errors, "PTADDSUB: End of keyboard input\n") << c.keys;
    EXPECT_EQ(fake.screen.row_text(c.row).substr(58, 14), c.field) << c.keys;
    EXPECT_EQ(fake.screen.cell(c.row, 59).background, 4) << c.keys;
    EXPECT_EQ(fake.screen.cell(c.row, 66).background, 4) << c.keys;
    EXPECT_EQ(fake.screen.cell(12, 20).background, 1) << c.keys << ": no work box yet";
  }
}

// The highest permitted number of places is typed as the answer, so the test covers both the bound
// in the prompt and its acceptance, which shows when the count is asked.
TEST(PtaddsubParameters, BoundOfTheDecimalPlacesFollowsTheFirstDigitCount) {
  struct Case {
    int first_digits;
    const char* prompt;
  } cases[] = {{2, "Decimal places ? (1 - 3)"}, {3, "Decimal places ? (1 - 2)"}, {4, "Decimal places ? (1 - 2)"}};
  for (const Case& c : cases) {
    FakePlatform fake;
    const int bound = c.first_digits == 2 ? 3 : 2;
    run_with(fake, "1" + std::to_string(c.first_digits) + "\r1\r" + std::to_string(bound) + "\r");
    EXPECT_EQ(fake.screen.row_text(8).substr(4, 24), c.prompt);
    EXPECT_EQ(fake.screen.row_text(8).substr(58, 8), " # = " + std::to_string(bound) + "  ") << "accepted";
    EXPECT_EQ(fake.screen.row_text(10).substr(58, 8), " N =    ") << "the count is asked";
  }
}

// The counts are the lowest and highest multiples of 3 in range, and one with blanks around it.
// "14" is addition and then four first digits. No space follows, so the run stays at the printer
// prompt.
TEST(PtaddsubParameters, AcceptedCountsReachThePrinterPrompt) {
  for (const char* count : {"3", "99", " 12 "}) {
    FakePlatform fake;
    run_with(fake, std::string("14\r4\r2\r") + count + "\r");
    EXPECT_EQ(fake.screen.row_text(14).substr(22, 33), " Make sure your printer is on... ") << count;
    EXPECT_EQ(fake.screen.row_text(15).substr(27, 22), " then press SPACE BAR ") << count;
    // Columns 57 and 58 lie on either side of the box's right edge.
    EXPECT_EQ(fake.screen.cell(12, 57).background, 4);
    EXPECT_EQ(fake.screen.cell(12, 58).background, 1);
    // One pause and no more: those for the worksheet and the key come with printing.
    EXPECT_EQ(fake.pauses, std::vector<long>{1000}) << "a pause before the prompt replaces the work box";
  }
}

// What a finished run leaves: the lines of each page, worksheet pages first and key pages after
// them, and the pauses in order.
struct Printed {
  std::vector<std::vector<std::string>> pages;
  std::vector<long> pauses;
};

// Answers all the questions and then presses the space bar, the last key, which starts the
// printing. The run has to return to the menu, and what it printed is split into pages.
Printed print_set(int operation, int first_digits, int second_digits, int places, int count, int seed) {
  FakePlatform fake;
  fake.settings["SUMFORGE_SEED"] = std::to_string(seed);
  auto run =
      run_with(fake, std::to_string(operation) + std::to_string(first_digits) + "\r" + std::to_string(second_digits) +
                         "\r" + std::to_string(places) + "\r" + std::to_string(count) + "\r ");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.stopped_at, "MENU");
  EXPECT_EQ(fake.screen.row_text(23), std::string(27, ' ') + "RETURNING TO MAIN MENU..." + std::string(28, ' '));
  // The last seven characters are the pitch code, a line end, a form feed and another line end.
  // The output must be at least that long, or substr throws.
  EXPECT_EQ(fake.printed.substr(fake.printed.size() - 7), "\x1bP\r\n\x0c\r\n");
  return {testing::read_set_pages(fake.printed), fake.pauses};
}

const std::string kDateLine = "DATE ___/___/___ PERIOD ____  UNIT______________  NAME ________________________";

// Three problems make a row. A first worksheet page holds four rows, 10 + 44 = 54 lines, so 15
// problems leave one row for a second page. 51 problems are 17 rows: four on each of four pages
// and one on a fifth. Their key fits 16 rows on its first page, 5 + 48 lines after the line end,
// and the last row goes over.
TEST(PtaddsubPrinting, PagesAndPausesByProblemCount) {
  struct Case {
    int count;
    std::vector<int> lines_per_page;
  } cases[] = {
      // First worksheet page: a 10-line header and 11 lines a row; later ones: the form feed's line
      // end and an 8-line header. First key page: 1 + 5 lines and 3 a row; later ones 1 + 1 + 3.
      {3, {10 + 11, 1 + 5 + 3}},
      {15, {54, 1 + 8 + 11, 1 + 5 + 15}},
      {51, {54, 53, 53, 53, 1 + 8 + 11, 1 + 5 + 48, 1 + 1 + 3 + 3}},
  };
  for (const Case& c : cases) {
    Printed printed = print_set(1, 3, 2, 2, c.count, 7);
    std::vector<int> lines;
    for (const auto& page : printed.pages) lines.push_back(static_cast<int>(page.size()));
    ASSERT_FALSE(lines.empty()) << c.count << " problems printed no page";
    lines.back() -= 1;  // the pitch code of the end of the run
    EXPECT_EQ(lines, c.lines_per_page) << c.count << " problems";
    // Three pauses in order: the printer prompt, the worksheet and the key. For 3 problems they
    // are 1000, 3600 and 1500.
    EXPECT_EQ(printed.pauses, (std::vector<long>{1000, c.count * 1200L, c.count * 500L})) << c.count;
  }
}

// 51 problems are enough to give both parts a continuation page: pages 0 to 4 are the worksheet, 5
// and 6 the key. The second worksheet page starts at problem 13, after four rows of three, and the
// second key page at 49, after sixteen.
TEST(PtaddsubPrinting, HeadersOfWorksheetAndKeyPages) {
  struct Case {
    int operation;
    std::string worksheet_heading, key_heading;  // centred
    std::string worksheet_continuation, key_continuation;
  } cases[] = {
      {1, std::string(21, ' ') + "MATH WORKSHEET - ADDITION OF DECIMALS",
       std::string(23, ' ') + "ANSWER KEY - ADDITION OF DECIMALS", "MATH WORKSHEET - ADDITION OF DECIMALS     SHEET # ",
       "ANSWER KEY - ADDITION OF DECIMALS         SHEET # "},
      {2, std::string(19, ' ') + "MATH WORKSHEET - SUBTRACTION OF DECIMALS",
       std::string(21, ' ') + "ANSWER KEY - SUBTRACTION OF DECIMALS",
       "MATH WORKSHEET - SUBTRACTION OF DECIMALS  SHEET # ", "ANSWER KEY - SUBTRACTION OF DECIMALS      SHEET # "},
  };
  for (const Case& c : cases) {
    Printed printed = print_set(c.operation, 2, 1, 1, 51, 3);
    const auto& first = printed.pages[0];
    // The sheet number is read from the first page and then expected on the others, so the test
    // does not depend on which number was drawn.
    const std::string sheet_line = first[6];
    ASSERT_EQ(sheet_line.substr(0, 8), "SHEET # ");
    const std::string sheet_number = sheet_line.substr(8);
    EXPECT_EQ(sheet_number.front(), ' ');
    EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 11),
              (std::vector<std::string>{"", std::string(34, ' ') + "TEST SCHOOL", c.worksheet_heading, "", kDateLine,
                                        "", sheet_line, "", "", "", first[10]}));
    EXPECT_EQ(first[10].substr(0, 2), "1.");

    const auto& continued = printed.pages[1];
    EXPECT_EQ(
        std::vector<std::string>(continued.begin(), continued.begin() + 9),
        (std::vector<std::string>{"", c.worksheet_continuation + sheet_number, "", kDateLine, "", "", "", "", ""}));
    EXPECT_EQ(continued[9].substr(0, 3), "13.");

    const auto& key = printed.pages[5];
    EXPECT_EQ(std::vector<std::string>(key.begin(), key.begin() + 6),
              (std::vector<std::string>{"", "", c.key_heading, "", sheet_line, ""}));
    EXPECT_EQ(key[6].substr(0, 2), "1.");

    const auto& key_continued = printed.pages[6];
    EXPECT_EQ(key_continued, (std::vector<std::string>{"", c.key_continuation + sheet_number, "", "", "",
                                                       key_continued[5], "", "", "\x1bP"}));
    EXPECT_EQ(key_continued[5].substr(0, 3), "49.");
  }
}

// Covers the 20 permitted combinations of digits and places, for both operations and four seeds
// each: 160 sets of 99 problems. The answers are checked against the numbers as printed, so an
// error in rounding would show here and not just one in arithmetic.
TEST(PtaddsubPrinting, EveryKeyAnswerSolvesItsPrintedProblemToTheLastPlace) {
  for (int operation = 1; operation <= 2; ++operation) {
    for (int first_digits = 2; first_digits <= 4; ++first_digits) {
      for (int second_digits = 1; second_digits <= first_digits; ++second_digits) {
        for (int places = 1; places <= (first_digits == 2 ? 3 : 2); ++places) {
          for (int seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(::testing::Message() << "operation " << operation << ", digits " << first_digits << "/"
                                              << second_digits << ", " << places << " places, seed " << seed);
            auto problems =
                testing::read_problems(print_set(operation, first_digits, second_digits, places, 99, seed).pages);
            ASSERT_EQ(problems.size(), 99u);
            testing::check_answers(problems,
                                   {*frame::numbered_operation(operation), first_digits, second_digits, places, 99});
            for (const auto& [number, problem] : problems) {
              // Problem 5 is second in its row: (5 - 1) % 3 = 1, so its group starts at position
              // 28 and its sign stands at 33. Positions count from 0, and an end is one past the
              // last digit: 1,234.5 at one place ends at 13, which puts its point at 13 - 1 - 1 =
              // 11, column 12.
              const int group_column = 28 * ((number - 1) % 3);
              ASSERT_EQ(problem.sign_column, group_column + 5) << number;
              // The decimal points of the operands at column 12 of their group, of the answer at 14.
              ASSERT_EQ(problem.first_end - places - 1, group_column + 11) << number << ": " << problem.first;
              ASSERT_EQ(problem.second_end - places - 1, group_column + 11) << number << ": " << problem.second;
              ASSERT_EQ(problem.answer_end - places - 1, group_column + 13) << number << ": " << problem.answer;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace sumforge::ptaddsub
