/*
 * Runs the whole-number program from its first screen to the printed set on a fake platform, with
 * keys typed in advance. The screen and parameter tests let the keys run out, so the screen stays
 * as it was at the question reached. The printing tests answer everything, then split the printed
 * bytes into pages and check line counts, headers and the answers themselves. The last two cover a
 * run broken off during a pause and a set printed without a screen.
 */
#include "whole/whole.h"

#include <gtest/gtest.h>

#include <sstream>

#include "frame/testing/printed_sheet.h"
#include "frame/testing/set_check.h"
#include "runtime/testing/fake_platform.h"

namespace sumforge::whole {
namespace {

using testing::FakePlatform;

testing::SuiteRun run_whole_with(FakePlatform& fake, std::string_view keys) {
  // Goes through the engine's own entry for the description, so the tests cover the engine and
  // this program's data together.
  return testing::run_typed(fake, frame::program_entry(description()), keys);
}

TEST(WholeScreen, FirstScreenAndOperationChoice) {
  FakePlatform fake;
  // None of these keys names an operation, nor do Escape and F5 after them, so the menu must still
  // stand unchanged.
  fake.type("5a0\r");
  fake.press(testing::kEscape);
  fake.press(testing::kF5);
  run_whole_with(fake, "");
  const ScreenModel& screen = fake.screen;
  EXPECT_EQ(screen.row_text(1), " WHOLE NUMBERS " + std::string(65, ' '));
  EXPECT_EQ(screen.cell(1, 1).foreground, 4);
  EXPECT_EQ(screen.cell(1, 15).background, 7);
  // The title's background ends with its trailing blank at column 15; from column 16 the row is
  // blue again.
  EXPECT_EQ(screen.cell(1, 16).background, 1);
  EXPECT_EQ(screen.row_text(2), "             1. Add     2. Subtract     3. Multiply     4. Divide               ");
  EXPECT_EQ(screen.cell(2, 80).background, 3);
  EXPECT_EQ(screen.cell(2, 80).foreground, 0);
  EXPECT_EQ(screen.cell(25, 80).background, 1);
  EXPECT_EQ(screen.border(), 1);
  EXPECT_TRUE(screen.cursor_visible());
}

TEST(WholeScreen, ChosenOperationReplacesTheTitle) {
  FakePlatform fake;
  // One key without a return is enough to choose the operation.
  run_whole_with(fake, "3");
  EXPECT_EQ(fake.screen.row_text(1), "      3. Multiply Whole Numbers" + std::string(49, ' '));
  // The first column, the first character of the text and the last column show that the colour
  // covers the full row, not just the text.
  for (int column : {1, 7, 80}) {
    EXPECT_EQ(fake.screen.cell(1, column).foreground, 15);
    EXPECT_EQ(fake.screen.cell(1, column).background, 4);
  }
  EXPECT_EQ(fake.screen.row_text(2).substr(13, 6), "1. Add");
  EXPECT_EQ(fake.screen.row_text(5).substr(4, 36), "Digits of the first number: (2 - 4) ");
}

// Parameter entry: what the field shows once the last value is read, by what was typed.
TEST(WholeParameters, FieldsAskAgainInPlace) {
  // The digit after the operation key answers the first question. In the second case 444 is
  // refused and 3 is typed over its first character, which leaves 344 on the screen. In the
  // fourth, 10000 stands in columns 64 to 68 and clearing columns 59 to 66 leaves its last two
  // zeros behind.
  struct Case {
    const char* keys;  // after the operation key
    int row;
    const char* field;  // columns 59-72
  } cases[] = {
      {"1\r5\r", 5, " # = 5        "},         // refused, read again over the old entry
      {"444\r3\r", 5, " # = 344      "},       // what was typed further right stays
      {"2\r3\r0\r-1\r", 7, " # = -1       "},  // above the first digit count, 0, negative
      {"3\r3\r10000\r", 9, " N =    00    "},  // a refused count clears the 8-column field
      {"3\r3\r10000\r3\r", 9, " N = 3  00    "},
      {"3\r3\r00000\r3\r", 9, " N = 30000    "},  // 0 is read again without clearing
      {"3\r3\r4.5\r", 9, " N =          "},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    auto run = run_whole_with(fake, std::string("1") + c.keys);
    // The keys run out during a question in all the cases, which stops the program with the field
    // still on the screen.
    EXPECT_EQ(run.errors, "WHOLE: End of keyboard input\n") << c.keys;
    EXPECT_EQ(fake.screen.row_text(c.row).substr(58, 14), c.field) << c.keys;
    EXPECT_EQ(fake.screen.cell(c.row, 59).background, 4) << c.keys;
  }
}

TEST(WholeParameters, SecondPromptNamesTheFirstDigitCount) {
  FakePlatform fake;
  // The keys are operation 1, two first digits, then 3 as the second count, which is above the
  // limit of 2.
  run_whole_with(fake, "12\r3\r");
  EXPECT_EQ(fake.screen.row_text(7).substr(4, 36), "Digits of the second number: (1 - 2)");
  EXPECT_EQ(fake.screen.row_text(7).substr(58, 8), " # = 3  ");  // 3 refused: still asking
}

TEST(WholeParameters, AcceptedValuesReachTheWorkBox) {
  struct Case {
    // The last case shows that blanks around a number are accepted.
    const char* keys;
  } cases[] = {{"12\r2\r3\r"}, {"44\r4\r99\r"}, {"43\r1\r  12 \r"}};
  for (const Case& c : cases) {
    FakePlatform fake;
    // No key follows the problem count, so the run stops at the printer message; the printing
    // tests add a blank to get past it.
    run_whole_with(fake, c.keys);
    EXPECT_EQ(fake.screen.row_text(14).substr(22, 33), " Make sure your printer is on... ") << c.keys;
    EXPECT_EQ(fake.screen.cell(12, 20).background, 4);
    EXPECT_EQ(fake.screen.cell(12, 57).background, 4);
    // Column 57 is the last of the box, so 58 must be back to the blue background.
    EXPECT_EQ(fake.screen.cell(12, 58).background, 1);
  }
}

using Pages = std::vector<std::vector<std::string>>;
using testing::read_set_pages;

std::string print_whole(int operation, int first_digits, int second_digits, int count, int seed) {
  FakePlatform fake;
  // A fixed seed makes the set repeatable, so a failing combination can be printed again.
  fake.settings["SUMFORGE_SEED"] = std::to_string(seed);
  // The operation is a single key, the three numbers end with a return, and the final blank
  // answers the printer message.
  auto run = run_whole_with(fake, std::to_string(operation) + std::to_string(first_digits) + "\r" +
                                      std::to_string(second_digits) + "\r" + std::to_string(count) + "\r ");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.stopped_at, "MENU");
  EXPECT_EQ(fake.screen.row_text(23), " " + std::string(26, ' ') + "RETURNING TO MAIN MENU..." + std::string(28, ' '));
  EXPECT_FALSE(fake.screen.cursor_visible());
  return fake.printed;
}

TEST(WholePrinting, PagesByProblemCount) {
  // A worksheet page holds four rows of three problems, so 15 additions put one row of 11 lines on
  // a second page: 1 + 8 + 11. Their key has five rows of 3 lines. With 48 problems the key fills
  // its page exactly, and the page after it holds nothing but the line end.
  struct Case {
    int operation;
    int count;
    std::vector<int> lines_per_page;
  } cases[] = {
      // A later page counts the line end after the form feed; a first key page adds its 5-line header.
      {1, 12, {56, 1 + 5 + 12}},
      {1, 15, {56, 1 + 8 + 11, 1 + 5 + 15}},
      {3, 48, {56, 53, 53, 53, 1 + 5 + 48, 1}},
      {2, 51, {56, 53, 53, 53, 1 + 8 + 11, 1 + 5 + 48, 1 + 3 + 3}},
      {4, 12, {61, 1 + 5 + 12}},
      {4, 15, {61, 1 + 8 + 12, 1 + 5 + 15}},
      {4, 99, {61, 57, 57, 57, 57, 57, 57, 57, 1 + 8 + 12, 1 + 5 + 48, 1 + 3 + 48, 1 + 3 + 3}},
  };
  for (const Case& c : cases) {
    Pages pages = read_set_pages(print_whole(c.operation, 3, 2, c.count, 99));
    std::vector<int> lines;
    for (const auto& page : pages) lines.push_back(static_cast<int>(page.size()));
    // Stops the test before back() is called on an empty list, which would be undefined.
    ASSERT_FALSE(lines.empty()) << "operation " << c.operation << ", " << c.count << " problems printed no page";
    // The last page also holds the pitch codes of the end of the run.
    lines.back() -= c.operation == 4 ? 2 : 1;
    EXPECT_EQ(lines, c.lines_per_page) << "operation " << c.operation << ", " << c.count << " problems";
  }
}

// Print zones are 14 columns wide, so they start at columns 15, 29, 43 and 57. The addition
// heading is 38 characters long and the sheet number follows at 43; the multiplication heading has
// 44, already past that, and moves it to 57.
TEST(WholePrinting, ContinuationHeadersPutTheSheetLineAtTheNextZone) {
  struct Case {
    int operation;
    std::string worksheet;
    std::string key;
  } cases[] = {
      {1, "MATH WORKSHEET - WHOLE NUMBER ADDITION    SHEET #  ", "ANSWER KEY - WHOLE NUMBER ADDITION        SHEET #  "},
      {3, "MATH WORKSHEET - WHOLE NUMBER MULTIPLICATION            SHEET #  ",
       "ANSWER KEY - WHOLE NUMBER MULTIPLICATION  SHEET #  "},
  };
  for (const Case& c : cases) {
    Pages pages = read_set_pages(print_whole(c.operation, 2, 1, 51, 5));
    EXPECT_EQ(pages[1][1].substr(0, c.worksheet.size()), c.worksheet);
    EXPECT_EQ(pages[1][3], "DATE ___/___/___  PERIOD ____  UNIT_____________  NAME _________________________");
    EXPECT_EQ(pages[6][1].substr(0, c.key.size()), c.key);
  }
}

TEST(WholePrinting, FirstPagesCarryTheOwnerHeadingAndOneSheetNumber) {
  Pages pages = read_set_pages(print_whole(4, 2, 1, 3, 1));
  const auto& sheet = pages[0];
  EXPECT_EQ(sheet[1], std::string(34, ' ') + "TEST SCHOOL");
  EXPECT_EQ(sheet[2], std::string(20, ' ') + "MATH WORKSHEET - WHOLE NUMBER DIVISION");
  // The printer code for elite pitch, which the style turns on for division.
  EXPECT_EQ(sheet[12], "\x1bM");
  const auto& key = pages[1];
  EXPECT_EQ(key[2], std::string(22, ' ') + "ANSWER KEY - WHOLE NUMBER DIVISION");
  EXPECT_EQ(sheet[6].substr(0, 9), "SHEET #  ");
  // The key repeats the sheet line in full, so a printed key can be matched to its worksheet.
  EXPECT_EQ(key[4], sheet[6]);
}

TEST(WholePrinting, PausesGrowWithTheProblemCount) {
  struct Case {
    // For 15 problems, addition pauses for 1000 and 200 a problem, division for 1200 and 300.
    int operation;
    std::vector<long> pauses;
  } cases[] = {{1, {15000, 3000}}, {4, {18000, 4500}}};
  for (const Case& c : cases) {
    FakePlatform fake;
    run_whole_with(fake, std::to_string(c.operation) + "2\r1\r15\r ");
    EXPECT_EQ(fake.pauses, c.pauses);
  }
}

TEST(WholePrinting, PrinterFaultIsAnErrorReportKeepingWhatWasPrinted) {
  FakePlatform fake;
  fake.printer_fails_after = 300;
  auto run = run_whole_with(fake, "12\r1\r12\r ");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "WHOLE: Printer fault: device full\n");
  // What was printed before the fault is kept to the byte, the terminal is restored once, and the
  // menu is not started.
  EXPECT_EQ(fake.printed.size(), 300u);
  EXPECT_EQ(fake.restores, 1);
  EXPECT_TRUE(run.stopped_at.empty());
}

TEST(WholePrinting, EveryKeyAnswerSolvesItsPrintedProblem) {
  for (int seed = 1; seed <= 12; ++seed) {
    for (int operation = 1; operation <= 4; ++operation) {
      for (int first_digits = 2; first_digits <= 4; ++first_digits) {
        const int second_digits = 1 + (seed + operation) % first_digits;
        // Gives a multiple of 3 from 3 to 99, as the program asks for: seed 1, operation 1 and two
        // digits give 3 x (1 + 14) = 45.
        const int count = 3 * (1 + (seed * 7 + operation * 5 + first_digits) % 33);
        SCOPED_TRACE(::testing::Message() << "seed " << seed << ", operation " << operation << ", digits "
                                          << first_digits << "/" << second_digits << ", " << count << " problems");
        auto problems =
            testing::read_problems(read_set_pages(print_whole(operation, first_digits, second_digits, count, seed)));
        // Stops here on a wrong count, since the checks after it assume a complete set.
        ASSERT_EQ(static_cast<int>(problems.size()), count);
        testing::check_answers(problems,
                               {*frame::numbered_operation(operation), first_digits, second_digits, 0, count});
        // Starts out empty, which no printed operand matches, so problem 1 passes the comparison.
        std::string previous_first;
        // Columns count from 0 here and groups stand 28 apart: problem 5 of an addition is second
        // in its row, so its sign is expected at 5 + 28 = 33.
        for (const auto& [number, problem] : problems) {
          // The sign at column 6 of its group, the bracket at 15.
          ASSERT_EQ(problem.sign_column, (operation == 4 ? 14 : 5) + 28 * ((number - 1) % 3)) << number;
          ASSERT_NE(problem.first, previous_first) << number;
          previous_first = problem.first;
        }
      }
    }
  }
}

// A front end that differs from the fake only in its pauses: the user breaks off in the first one,
// which follows the worksheet pages. The suite ends by the signal with the terminal restored, and
// the set goes to the journal unfinished, with the worksheet it printed and no key.
TEST(WholeRun, ABreakInThePrintingRunJournalsTheSheetsPrintedSoFar) {
  struct BreakInFirstPause : DisplayWrapper {
    using DisplayWrapper::DisplayWrapper;
    // Thrown from inside the pause, as a break by signal 2 would arrive; the suite's exit status
    // is then 128 + 2 = 130.
    void pause(long /*steps*/) override { throw Interrupted{2}; }
  };
  FakePlatform fake;
  BreakInFirstPause display(fake);
  fake.type("12\r1\r15\r ");
  const ProgramEntry programs[] = {frame::program_entry(description())};
  std::ostringstream errors;
  // The wrapper serves as the display while the fake itself provides the services, so printing and
  // the journal work as usual and the pause alone differs.
  EXPECT_EQ(run_suite(programs, "WHOLE", {display, fake}, errors), 130);
  EXPECT_EQ(errors.str(), "");
  EXPECT_EQ(fake.restores, 1);
  ASSERT_EQ(fake.journaled.size(), 1u);
  const PrintedSet& journaled = fake.journaled[0];
  EXPECT_FALSE(journaled.finished);
  EXPECT_EQ(journaled.fault, "broken off by signal 2");
  EXPECT_EQ(journaled.printed, fake.printed);
  // The key would have begun right where the printing stopped, so its offset equals the length of
  // what was printed.
  EXPECT_EQ(journaled.key_offset, journaled.printed.size());
  EXPECT_EQ(testing::read_problems(read_set_pages(fake.printed)).size(), 15u);
  EXPECT_EQ(fake.printed.find("ANSWER KEY"), std::string::npos);
}

// Headless, the set goes to the given services' printer as it is, and nothing else of them is
// used: no job is ended and nothing is journaled, which is the caller's to do.
TEST(WholeHeadless, TheSetGoesToTheGivenPrinter) {
  testing::FakeServices services;
  // Leaves no owner file to read, so the run has just the owner name passed in.
  services.files.clear();
  const frame::HeadlessSet set =
      frame::print_headless(description(), {frame::Operation::multiply, 3, 2, 0, 12}, "TEST SCHOOL", 417, services);
  EXPECT_EQ(services.printed, set.bytes);
  // The same arguments without services give the same bytes, so the printer passed in has no
  // influence on the set.
  EXPECT_EQ(set.bytes, frame::print_headless(description(), {frame::Operation::multiply, 3, 2, 0, 12}, "TEST SCHOOL", 417).bytes);
  EXPECT_EQ(services.end_jobs, 0);
  EXPECT_TRUE(services.journaled.empty());
  EXPECT_TRUE(services.programs_started.empty());
}

}  // namespace
}  // namespace sumforge::whole
