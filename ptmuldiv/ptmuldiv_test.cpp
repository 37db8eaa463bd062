/*
 * Drives PTMULDIV on a fake platform and checks what a run leaves behind. A test types its keys
 * ahead, then run() starts a small PTADDSUB that sets the shared block and chains on; afterwards
 * the test reads the fake's screen, printed bytes and pauses, and the returned result. Where the
 * keys end decides how far a run gets: the screen tests stop at the question or prompt they look
 * at, while the printing tests add a last blank that answers the printer prompt. Printed bytes are
 * cut into pages by printed_pages() before lines are compared, and the last test reads the
 * problems back from those pages to hold worksheet against key.
 */
#include "ptmuldiv/ptmuldiv.h"

#include <gtest/gtest.h>

#include <regex>

#include "frame/testing/printed_sheet.h"
#include "frame/testing/set_check.h"
#include "ptmuldiv/generation.h"
#include "runtime/testing/fake_platform.h"

namespace sumforge::ptmuldiv {
namespace {

using testing::FakePlatform;

// The operations as PTADDSUB hands them over in the shared block.
constexpr int kMultiply = 3;
constexpr int kDivide = 4;

// PTMULDIV as PTADDSUB starts it: by name, with the operation in the shared block.
testing::SuiteRun run(FakePlatform& fake, int shared_block) {
  // Two programs are on hand: a PTADDSUB that does nothing but set the operation and chain, and
  // the real PTMULDIV from its own description. The lambda takes shared_block by value, so it does
  // not depend on run()'s parameter.
  const std::vector<ProgramEntry> programs = {{"PTADDSUB",
                                               [shared_block](Runtime& runtime) {
                                                 runtime.shared_block() = static_cast<std::int16_t>(shared_block);
                                                 return runtime.chain_program("PTMULDIV");
                                               }},
                                              frame::program_entry(description())};
  return testing::run_program(fake, programs, "PTADDSUB");
}

// Screen rows are compared over their full 80 columns, so anything left behind to the right of the
// expected text fails the comparison. Text longer than 80 would be cut.
std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

// The printed set as pages, split at the form feeds; a page after a form feed starts with the
// empty line the form feed's line end makes, and the last is that line after the closing one.
std::vector<std::vector<std::string>> printed_pages(const std::string& printed) {
  // The checks are EXPECTs because ASSERT returns without a value and cannot stand in a function
  // that returns one; a badly formed print is reported and its pages are still handed back. The
  // pages are a member of split, so without the move they would be copied.
  testing::PrintedPages split = testing::split_pages(printed);
  EXPECT_EQ(split.unended, "") << "every line ends with CR LF";
  EXPECT_EQ(split.inline_form_feeds, 0) << "every form feed stands on a line of its own";
  return std::move(split.pages);
}

// The keys that answer the four questions.
std::string parameter_keys(int first_digits, int second_digits, int count, int decimal_places) {
  // Each answer ends with Enter, so 3, 2, 12 and 1 give "3\r2\r12\r1\r". The key for the printer
  // prompt is not among them; a caller that wants the set printed adds it.
  return std::to_string(first_digits) + "\r" + std::to_string(second_digits) + "\r" + std::to_string(count) + "\r" +
         std::to_string(decimal_places) + "\r";
}

TEST(PtmuldivStart, WithoutMultiplyOrDivideInTheSharedBlockItFailsBeforeDrawing) {
  // The values lie on both sides of the accepted 3 and 4, with -1 for a negative one.
  for (int shared_block : {0, 1, 2, 5, -1}) {
    FakePlatform fake;
    // Enough keys for a whole run, so that keys_left() below shows the program failed without
    // reading them all.
    fake.type("3\r2\r12\r1\r ");
    auto result = run(fake, shared_block);
    EXPECT_EQ(result.status, 1) << shared_block;
    EXPECT_EQ(result.errors, "PTMULDIV: start it from PTADDSUB (operation 3 or 4)\n");
    EXPECT_EQ(fake.restores, 1);
    EXPECT_EQ(fake.screen.row_text(1), padded(""));
    EXPECT_EQ(fake.screen.cell(1, 1).background, 0);  // not even cleared to blue
    EXPECT_EQ(fake.printed, "");
    EXPECT_TRUE(fake.keys_left());
    // PTMULDIV is in the list, so the status and the message are its own and not those of a chain
    // that failed.
    EXPECT_EQ(result.started, (std::vector<std::string>{"PTADDSUB", "PTMULDIV"}));
  }
}

TEST(PtmuldivScreen, OperationLineAndTheFourQuestions) {
  struct Case {
    int operation;
    std::string operation_line;
    std::string places_prompt;
  } cases[] = {{3, "      3. Multiply Decimals", "Decimal places  (1 - 3)"},
               {4, "      4. Divide Decimals", "Decimal places  (1 - 2)"}};
  for (const Case& c : cases) {
    FakePlatform fake;
    // The keys end after the third answer, which leaves the screen as it stands while the fourth
    // question waits.
    fake.type("3\r2\r12\r");
    run(fake, c.operation);
    const ScreenModel& screen = fake.screen;
    // Rows and columns count from 1 in cell(), but row_text() gives a string that counts from 0:
    // substr(4, 35) begins at column 5.
    EXPECT_EQ(screen.row_text(1), padded(c.operation_line));
    EXPECT_EQ(screen.cell(1, 1).foreground, 15);
    EXPECT_EQ(screen.cell(1, 80).background, 4);
    EXPECT_EQ(screen.row_text(2), padded(""));  // no option bar
    EXPECT_EQ(screen.cell(2, 40).background, 1);
    EXPECT_EQ(screen.row_text(4).substr(4, 35), "Digits of the first number: (2 - 4)");
    EXPECT_EQ(screen.row_text(6).substr(4, 36), "Digits of the second number: (1 - 2)");
    EXPECT_EQ(screen.row_text(8).substr(4, 44), "Problems you want? (Multiples of 3 up to 99)");
    // Four blanks, the 23 characters of the prompt and 31 more blanks fill columns 1 to 58, so " #
    // = " stands at 59 to 63 and the cursor waits at 64. The field's colour runs from 59 to 66,
    // which leaves three columns for the answer.
    EXPECT_EQ(screen.row_text(10), padded("    " + c.places_prompt + std::string(31, ' ') + " # = "));
    EXPECT_EQ(screen.cell(10, 4).background, 1);
    EXPECT_EQ(screen.cell(10, 59).background, 4);
    EXPECT_EQ(screen.cell(10, 66).background, 4);
    EXPECT_EQ(screen.cell(10, 67).background, 1);
    EXPECT_EQ(screen.cursor_row(), 10);
    EXPECT_EQ(screen.cursor_column(), 64);
  }
}

// Each question's answers: accepted (the program goes on), read again in place (what was typed
// stays), or asked again with a fresh field after the wipe the question has.
TEST(PtmuldivScreen, RejectedEntriesAreReadOrAskedAgainWithTheirOwnWiping) {
  // Accepted answers that lead up to a later question, so that the last entry in a case's keys is
  // the one being judged.
  const std::string to_count = "3\r2\r";
  const std::string to_places = "3\r2\r12\r";
  // Many rejected entries are longer than the three columns of the field, because what remains
  // beyond it tells the kinds of wiping apart. "4.500000" fills columns 64 to 71; drawing the
  // field again clears up to 66 and leaves "00000" from 67. "00003" fills 64 to 68; a wipe up to
  // 67 leaves only the 3 at 68.
  struct Case {
    int operation;
    std::string keys;
    int row;
    bool accepted;
    std::string field;  // columns 59-72 when rejected
  } cases[] = {
      {3, "5555\r", 4, false, " # = 5555     "},
      {3, "1\r", 4, false, " # = 1        "},
      {4, "2\r", 4, true, ""},
      {3, "4\r", 4, true, ""},
      {3, "2\r2\r", 6, false, " # = 2        "},  // first digit count 2: only 1 is accepted
      {3, "2\r1\r", 6, true, ""},
      {3, "4\r3\r", 6, true, ""},
      {3, "4\r4444\r", 6, false, " # = 4444     "},
      {3, "4\r0\r", 6, false, " # = 0        "},
      {3, to_count + "0000000\r", 8, false, " N = 0000000  "},
      {3, to_count + "4.500000\r", 8, false, " N =    00000 "},  // field drawn again, no wipe
      {3, to_count + "5.6\r", 8, false, " N =          "},
      {3, to_count + "-3.00000\r", 8, false, " N =    00000 "},
      {3, to_count + "102.0000\r", 8, false, " N =    .0000 "},
      {3, to_count + "10.00000\r", 8, false, " N =          "},  // not a multiple of 3: wiped to column 72
      {3, to_count + "100.0000\r", 8, false, " N =          "},
      {3, to_count + "3\r", 8, true, ""},
      {3, to_count + "99\r", 8, true, ""},
      {3, to_places + "0000000\r", 10, false, " # = 0000000  "},
      {4, to_places + "00003\r", 10, false, " # =     3    "},  // wiped from column 60 to 67
      {3, to_places + "-0001\r", 10, false, " # =     1    "},
      {3, to_places + "00004\r", 10, false, " # =     4    "},
      {3, to_places + "3\r", 10, true, ""},
      {4, to_places + "2\r", 10, true, ""},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.type(c.keys);
    run(fake, c.operation);
    SCOPED_TRACE(c.keys);
    if (c.accepted) {
      // An accepted answer is known by the cursor having left the question's row, wherever the
      // program went next.
      EXPECT_NE(fake.screen.cursor_row(), c.row);
      continue;
    }
    EXPECT_EQ(fake.screen.cursor_row(), c.row);
    EXPECT_EQ(fake.screen.row_text(c.row).substr(58, 14), c.field);
    // Column 66 is the last of the field. It must have the field's colour even after a wipe that
    // ran across it, so the field has to be drawn after the wipe.
    EXPECT_EQ(fake.screen.cell(c.row, 66).background, 4);
    EXPECT_EQ(fake.screen.row_text(c.row + 2), padded(""));  // the next question is not asked
  }
}

TEST(PtmuldivScreen, WipedColumnsAreInTheNormalColours) {
  // Both ends of the wiped range are included. It starts at 67 because the columns before it
  // belong to the field, which is drawn again in its own colours.
  struct Case {
    std::string keys;
    int row, first_wiped, last_wiped;
  } cases[] = {{"3\r2\r10.00000\r", 8, 67, 72}, {"3\r2\r12\r00003\r", 10, 67, 67}};
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.type(c.keys);
    // Division suits both cases: 10 is no multiple of 3 for either operation, but 3 decimal places
    // are refused only here, where the limit is 2.
    run(fake, kDivide);
    for (int column = c.first_wiped; column <= c.last_wiped; ++column) {
      EXPECT_EQ(fake.screen.cell(c.row, column).background, 1) << c.keys << " column " << column;
      EXPECT_EQ(fake.screen.cell(c.row, column).foreground, 14);
    }
  }
}

TEST(PtmuldivScreen, WorkBoxAndPrinterPromptAreThirtyNineColumnsWide) {
  FakePlatform fake;
  // No key follows the fourth answer, so the run gets no further than the printer prompt and its
  // box is still on the screen.
  fake.type("3\r2\r12\r2\r");
  run(fake, kMultiply);
  // Columns 20 to 58 make the 39; 19 and 59 are checked as the first ones outside on either side.
  for (int row = 12; row <= 16; ++row) {
    EXPECT_EQ(fake.screen.cell(row, 19).background, 1) << row;
    EXPECT_EQ(fake.screen.cell(row, 20).background, 4) << row;
    EXPECT_EQ(fake.screen.cell(row, 58).background, 4) << row;
    EXPECT_EQ(fake.screen.cell(row, 59).background, 1) << row;
  }
  EXPECT_EQ(fake.screen.row_text(12).substr(19, 39), std::string(39, ' '));
  EXPECT_EQ(fake.screen.row_text(14).substr(22, 33), " Make sure your printer is on... ");
  // Only the first pause has happened by now. The two that grow with the number of problems come
  // after the prompt is answered.
  EXPECT_EQ(fake.pauses, std::vector<long>{700});
}

TEST(PtmuldivPrint, PagesPausesAndPitchCodes) {
  // A worksheet page takes 12 problems and a key page 48, so multiplying with 99 gives nine
  // worksheet pages and three key pages. The 1 at the end of each list is the empty line after the
  // closing form feed. Dividing with 48 fills its key page exactly, and the closing pitch codes
  // fall on a page of their own: the empty line and two codes make its 3.
  struct Case {
    int operation, count;
    std::vector<std::size_t> page_lines;  // line ends between form feeds
  } cases[] = {
      {kMultiply, 12, {56, 19, 1}},
      {kMultiply, 15, {56, 20, 22, 1}},
      {kDivide, 15, {61, 21, 23, 1}},
      {kDivide, 48, {61, 57, 57, 57, 54, 3, 1}},
      {kMultiply, 99, {56, 53, 53, 53, 53, 53, 53, 53, 20, 54, 53, 9, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "operation " << c.operation << ", " << c.count << " problems");
    FakePlatform fake;
    fake.type("3\r2\r" + std::to_string(c.count) + "\r2\r ");
    auto result = run(fake, c.operation);
    EXPECT_EQ(result.status, 0) << result.errors;
    // MENU is not among the programs run() offers, so the chain ends at its name.
    EXPECT_EQ(result.stopped_at, "MENU");
    auto pages = printed_pages(fake.printed);
    std::vector<std::size_t> page_lines;
    for (const auto& page : pages) page_lines.push_back(page.size());
    EXPECT_EQ(page_lines, c.page_lines);
    // One fixed pause, then two in proportion to the count: 12 problems give 700, 21600 and 4200.
    EXPECT_EQ(fake.pauses, (std::vector<long>{700, c.count * 1800L, c.count * 350L}));

    const bool division = c.operation == kDivide;
    std::vector<std::string> pitch_codes;
    for (const auto& page : pages) {
      for (const auto& line : page) {
        // The whole line is kept, not just the code, so the comparison below also fails when a
        // code shares its line with other text.
        if (line.find('\x1b') != std::string::npos) pitch_codes.push_back(line);
      }
    }
    const std::vector<std::string> expected_pitch_codes =
        division ? std::vector<std::string>{"\x1bM", "\x1bP", "\x1bP"} : std::vector<std::string>{"\x1bP"};
    EXPECT_EQ(pitch_codes, expected_pitch_codes);
    EXPECT_EQ(pages[0][12].starts_with("\x1bM"), division);
    // After the last key row or the form feed that ended its page: one pica code, or two after
    // division.
    const std::string last_key_line_end = c.count % 48 == 0 ? "\x0c\r\n" : "\r\n\r\n";
    const std::string pica_codes = division ? "\x1bP\r\n\x1bP\r\n" : "\x1bP\r\n";
    // With 48 problems the key's form feed comes directly before the codes; with the other counts
    // an empty line does.
    EXPECT_TRUE(fake.printed.ends_with(last_key_line_end + pica_codes + "\x0c\r\n")) << "the end of the run";
  }
}

// 51 problems: five worksheet pages and two key pages, so that both continuation headers show.
TEST(PtmuldivPrint, HeadersOfWorksheetAndKeyPages) {
  struct Case {
    int operation;
    std::string heading;
    int heading_column, key_heading_column, continuation_sheet_column;
    std::string first_row_start;
  } cases[] = {{kMultiply, "MULTIPLICATION OF DECIMALS", 19, 21, 57, "1. "},
               {kDivide, "DIVISION OF DECIMALS", 22, 24, 43, "\x1bM"}};
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.settings["SUMFORGE_SEED"] = "41";
    fake.type("4\r3\r51\r1\r ");
    run(fake, c.operation);
    auto pages = printed_pages(fake.printed);
    // An ASSERT, since the checks below index pages up to 6. The eighth entry is the line after
    // the closing form feed.
    ASSERT_EQ(pages.size(), 8u);
    const std::string worksheet_heading = "MATH WORKSHEET - " + c.heading;
    const std::string key_heading = "ANSWER KEY - " + c.heading;
    const std::string date_line = "DATE ___/___/___ PERIOD ____ UNIT______________  NAME _________________________";
    std::smatch sheet;
    ASSERT_TRUE(std::regex_match(pages[0][6], sheet, std::regex("SHEET #  ([0-9]{1,3})")));
    // The match only points into pages[0][6]; the number is copied out and must then come back on
    // each page checked below.
    const std::string number = sheet[1];

    EXPECT_EQ(testing::first_lines(pages[0], 12),
              (std::vector<std::string>{"", std::string(34, ' ') + "TEST SCHOOL",
                                        std::string(c.heading_column - 1, ' ') + worksheet_heading, "", date_line, "",
                                        "SHEET #  " + number, "", "", "", "", ""}));
    EXPECT_TRUE(pages[0][12].starts_with(c.first_row_start)) << pages[0][12];

    // The heading is filled with blanks up to the column before the sheet number. For division its
    // 37 characters become 42, and "SHEET" begins at column 43.
    const std::string continuation_sheet_line =
        padded(worksheet_heading).substr(0, c.continuation_sheet_column - 1) + "SHEET #  " + number;
    EXPECT_EQ(testing::first_lines(pages[1], 9),
              (std::vector<std::string>{"", continuation_sheet_line, "", date_line, "", "", "", "", ""}));

    // The key's first page starts with the empty line after the worksheet's last form feed.
    EXPECT_EQ(testing::first_lines(pages[5], 6),
              (std::vector<std::string>{"", "", std::string(c.key_heading_column - 1, ' ') + key_heading, "",
                                        "SHEET # " + number, ""}));
    EXPECT_TRUE(pages[5][6].starts_with("1. "));
    // Two blanks follow the # here, as on the worksheet, where the key's first page has one. The
    // key heading is filled to 42 columns for both operations.
    EXPECT_EQ(testing::first_lines(pages[6], 5),
              (std::vector<std::string>{"", padded(key_heading).substr(0, 42) + "SHEET #  " + number, "", "", ""}));
    EXPECT_TRUE(pages[6][5].starts_with("49. "));
  }
}

TEST(PtmuldivPrint, EveryKeyAnswerBelongsToItsPrintedProblemAndNeighboursDiffer) {
  int runs = 0;
  // The parameters come from the seed by arithmetic, so a failing seed repeats its run. Seed 7
  // divides, with 3 and 1 digits, 2 decimal places and 93 problems.
  for (int seed = 1; runs < 60; ++seed) {
    const int operation = seed % 2 == 0 ? kMultiply : kDivide;
    const int first_digits = 2 + seed % 3;
    // Stays between 1 and first_digits - 1, because the program refuses a second number with as
    // many digits as the first.
    const int second_digits = 1 + (seed / 3) % (first_digits - 1);
    const int decimal_places = 1 + (seed / 2) % (operation == kDivide ? 2 : 3);
    // Gives 99, 96, 93, 90 or 87, multiples of 3 as the question demands.
    const int count = 99 - 3 * (seed % 5);
    ++runs;
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    FakePlatform fake;
    fake.settings["SUMFORGE_SEED"] = std::to_string(seed);
    fake.type(parameter_keys(first_digits, second_digits, count, decimal_places) + " ");
    auto result = run(fake, operation);
    ASSERT_EQ(result.status, 0) << result.errors;

    const auto problems = testing::read_problems(printed_pages(fake.printed));
    ASSERT_EQ(problems.size(), static_cast<std::size_t>(count));
    // The decimal places come before the count here, the other way round from parameter_keys().
    // The operation can be dereferenced because it is 3 or 4.
    testing::check_answers(problems,
                           {*frame::numbered_operation(operation), first_digits, second_digits, decimal_places, count});
    // 1.1 times the power of ten: 11 for one decimal place, 110 for two, 1100 for three. With at
    // least one place the division by 10 leaves no remainder.
    const std::int64_t lifted = 11 * frame::power_of_ten(decimal_places) / 10;
    const testing::PrintedProblem* previous = nullptr;
    // Problems stand three to a row in groups 28 columns wide, and the sign's column counts from
    // 0: problem 5 is second in its row, so a multiplication sign is due at 28 + 5 = 33.
    for (const auto& [number, p] : problems) {
      // Each problem once, in the order of the numbers, on the worksheet and in the key.
      ASSERT_EQ(p.worksheet_rows, 1) << "problem " << number;
      ASSERT_EQ(p.key_rows, 1) << "problem " << number;
      ASSERT_EQ(p.worksheet_order, number - 1) << "problem " << number;
      ASSERT_EQ(p.key_order, number - 1) << "problem " << number;
      // The sign at column 6 of its group, the bracket at 15.
      ASSERT_EQ(p.sign_column, 28 * ((number - 1) % 3) + (operation == kDivide ? 14 : 5)) << "problem " << number;
      ASSERT_GE(testing::read_printed_number(p.first)->units, lifted) << p.first;
      if (previous != nullptr) {
        // Each number must differ from its neighbour's by itself; a pair that differs in just one
        // of them fails.
        ASSERT_NE(p.first, previous->first) << "problem " << number;
        ASSERT_NE(p.second, previous->second) << "problem " << number;
      }
      // p refers to the element inside problems, not to a copy, so the pointer still holds in the
      // next round.
      previous = &p;
    }
  }
}

}  // namespace
}  // namespace sumforge::ptmuldiv
