#include "frame/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ranges>

#include "frame/rows.h"
#include "frame/testing/printed_sheet.h"
#include "runtime/testing/fake_platform.h"

namespace sumforge::frame {
namespace {

using testing::FakePlatform;

// Eight characters are dropped, so an owner line of exactly eight gives an empty heading. The
// four-character and empty lines must give the same result rather than fail on a start position
// past their end.
TEST(OwnerHeading, IsTheOwnerLineFromItsNinthCharacter) {
  struct Case {
    std::string_view owner_line;
    std::string_view heading;
  } cases[] = {{"12345678Lincoln School", "Lincoln School"}, {"12345678", ""}, {"1234", ""}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(owner_heading(c.owner_line), c.heading) << c.owner_line;
}

// Runs `body` as a program against the fake and stops when the scripted keys run out.
template <typename Body>
void run_body(FakePlatform& fake, Body body) {
  // The colours are set before the clear so that cells the body never touches hold the normal
  // background, 1, which the tests compare against. The result of run_program is dropped here;
  // tests that look at the status or the errors call run_program themselves.
  const std::vector<ProgramEntry> table = {{"TEST", [&](Runtime& runtime) {
                                              set_colours(runtime, ColourRole::normal);
                                              runtime.screen_clear();
                                              body(runtime);
                                              return runtime.chain_program("MENU");
                                            }}};
  testing::run_program(fake, table, "TEST");
}

// Exactly 80 characters, trailing blanks included, because it is compared with a whole screen row.
// A change to the bar's wording must keep that length.
const std::string kOptionBar = "             1. Add     2. Subtract     3. Multiply     4. Divide               ";

TEST(FirstScreen, TitleOnRowOneAndTheOptionBarBelowIt) {
  FakePlatform fake;
  run_body(fake, [](Runtime& runtime) { show_first_screen(runtime, " TITLE "); });
  EXPECT_EQ(fake.screen.row_text(1), " TITLE " + std::string(73, ' '));
  // " TITLE " is 7 characters long, so column 7 is the last cell in the title's colours and column
  // 8 is already back to the normal background. The option bar differs: its colours run through to
  // column 80.
  EXPECT_EQ(fake.screen.cell(1, 7).foreground, 4);
  EXPECT_EQ(fake.screen.cell(1, 7).background, 7);
  EXPECT_EQ(fake.screen.cell(1, 8).background, 1);
  EXPECT_EQ(fake.screen.row_text(2), kOptionBar);
  EXPECT_EQ(fake.screen.cell(2, 80).foreground, 0);
  EXPECT_EQ(fake.screen.cell(2, 80).background, 3);
  EXPECT_EQ(fake.screen.cell(25, 80).background, 1);
  EXPECT_EQ(fake.screen.border(), 1);
}

TEST(FirstScreen, WithoutATitleOnlyClears) {
  FakePlatform fake;
  run_body(fake, [](Runtime& runtime) {
    // Text is put on the screen first so that blank rows show that the call itself cleared them.
    // Background 1 on row 2 shows that no option bar was drawn, since the bar's background is 3.
    runtime.screen_write("old text");
    show_first_screen(runtime, "");
  });
  for (int row : {1, 2, 25}) EXPECT_EQ(fake.screen.row_text(row), std::string(80, ' ')) << row;
  EXPECT_EQ(fake.screen.cell(2, 1).background, 1);
}

TEST(ChooseOperation, OnlyTheKeysOneToFourChooseAndShowTheirLine) {
  const OperationTexts lines = {"1. Add", "2. Subtract", "", "4. Divide"};
  struct Case {
    const char* keys;
    Operation chosen;
    std::string row_one;  // as shown once chosen
  } cases[] = {
      {"1", Operation::add, "      1. Add"},
      {"05a.\r2", Operation::subtract, "      2. Subtract"},
      {"4", Operation::divide, "      4. Divide"},
      {"3", Operation::multiply, ""},  // no line of its own: row 1 stays as it was
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.type(c.keys);
    std::optional<Operation> chosen;
    run_body(fake, [&](Runtime& runtime) { chosen = choose_operation(runtime, lines); });
    EXPECT_EQ(chosen, c.chosen) << c.keys;
    std::string row_one = c.row_one;
    // The expected text is padded to the full row. An operation with a line colours row 1 as far
    // as column 80, hence background 4 there; multiply has an empty line here, so the row stays
    // blank on background 1.
    row_one.resize(80, ' ');
    EXPECT_EQ(fake.screen.row_text(1), row_one) << c.keys;
    EXPECT_EQ(fake.screen.cell(1, 80).background, c.row_one.empty() ? 1 : 4) << c.keys;
    EXPECT_FALSE(fake.keys_left()) << c.keys;
  }
}

TEST(ChooseOperation, KeepsPollingPastOtherKeys) {
  // None of these keys may choose an operation: 0 and 9 lie just outside 1 to 4, and F5 is not a
  // character key. Had one been accepted, the program would have returned done and the error
  // expected below would be absent.
  FakePlatform fake;
  fake.type("09");
  fake.press(testing::kF5);
  fake.no_key();
  auto run = testing::run_program(fake,
                                  std::vector<ProgramEntry>{{"TEST",
                                                             [](Runtime& runtime) {
                                                               choose_operation(runtime, {"1", "2", "3", "4"});
                                                               return Next::done();
                                                             }}},
                                  "TEST");
  EXPECT_EQ(run.errors, "TEST: End of keyboard input\n");
}

// One row's lines by shape, with short stand-in texts.
TEST(RowShapes, ProblemAndKeyRowsByShape) {
  // The remainder texts end in a blank. In the last case it is visible only after R3, at the end
  // of the line; after R1 and R2 it merges into the gap before the next problem.
  const std::vector<ProblemTexts> problems = {
      {"11", "22", "33", "R1 "}, {"44", "55", "66", "R2 "}, {"77", "88", "99", "R3 "}};
  RowShapes stacked;
  stacked.sign = "+";
  stacked.rule = "___";
  RowShapes brackets;
  brackets.problems = RowShapes::Problems::division_brackets;
  brackets.rule = "___";
  RowShapes quotients;
  quotients.answers = RowShapes::Answers::quotient_and_remainder;
  struct Case {
    const char* what;
    const RowShapes& shapes;
    testing::Row row;
    std::vector<std::string> lines;  // the rest are empty
    std::size_t line_count;
  } cases[] = {
      {"stacked",
       stacked,
       testing::Row::worksheet,
       {"1.    11" + std::string(20, ' ') + "2.    44" + std::string(20, ' ') + "3.    77",
        "     +22" + std::string(25, ' ') + "+55" + std::string(25, ' ') + "+88",
        "     ___" + std::string(25, ' ') + "___" + std::string(25, ' ') + "___"},
       11},
      {"division brackets",
       brackets,
       testing::Row::worksheet,
       {" 1.           ___" + std::string(12, ' ') + "2.           ___" + std::string(12, ' ') + "3.           ___",
        "           22 )11" + std::string(22, ' ') + "55 )44" + std::string(22, ' ') + "88 )77"},
       12},
      {"answer line",
       stacked,
       testing::Row::key,
       {"1.    33" + std::string(20, ' ') + "2.    66" + std::string(20, ' ') + "3.    99"},
       3},
      {"quotient and remainder",
       quotients,
       testing::Row::key,
       {" 1 .  33; R =R1" + std::string(13, ' ') + " 2 .  66; R =R2" + std::string(13, ' ') + " 3 .  99; R =R3 "},
       3},
  };
  for (const Case& c : cases) {
    testing::PrintedLines printed = testing::row_printed(c.shapes, problems, 1, c.row);
    EXPECT_EQ(printed.unended, "") << c.what;
    std::vector<std::string> expected = c.lines;
    expected.resize(c.line_count);
    EXPECT_EQ(printed.lines, expected) << c.what;
  }
}

// Offset 58 is column 59, so the 14 characters are the input field, columns 59 to 66, and the six
// columns right of it. That makes leftovers beyond the field visible.
std::string field_text(const FakePlatform& fake, int row) { return fake.screen.row_text(row).substr(58, 14); }

constexpr std::string_view kDateLine = "DATE __/__/__";

const Question kQuestion{7, "Prompt", "# = "};
const Question kRealQuestion{7, "Prompt", "N = ", InputKind::real};

TEST(Ask, ReadAgainKeepsWhatWasTypedFurtherRight) {
  FakePlatform fake;
  fake.type("12345\r7\r");
  run_body(fake, [](Runtime& runtime) {
    // The input prompt takes columns 60 to 63, so typing starts at column 64 and "12345" reaches
    // column 68. The second reading overwrites column 64 alone, which leaves 2 to 5 in columns 65
    // to 68.
    ask(runtime, kQuestion, [](double value) { return Verdict{value == 7 ? Verdict::accept : Verdict::read_again}; });
  });
  // "# = 7" is written over "# = 12345"; the old "2345" right of it stays.
  EXPECT_EQ(field_text(fake, 7), " # = 72345    ");
}

TEST(Ask, ClearFieldRedrawsTheFieldBeforeReadingAgain) {
  FakePlatform fake;
  fake.type("12345\r7\r");
  run_body(fake, [](Runtime& runtime) {
    ask(runtime, kQuestion, [](double value) { return Verdict{value == 7 ? Verdict::accept : Verdict::clear_field}; });
  });
  // Columns 67 and on lie outside the field: what was typed there stays.
  EXPECT_EQ(field_text(fake, 7), " # = 7  45    ");
}

TEST(Ask, AskAgainWipesInNormalColoursAndShowsTheQuestionAgain) {
  FakePlatform fake;
  fake.type("123456789\r7\r");
  run_body(fake, [](Runtime& runtime) {
    ask(runtime, kRealQuestion, [](double value) {
      // The nine digits fill columns 64 to 72. Wiping 8 blanks from column 65 clears 65 to 72 in
      // the normal colours, and asking again then redraws the field over 59 to 66. Column 66
      // therefore ends up in the field's colour, while 67 to 72 keep the wipe's.
      return value == 7 ? Verdict{Verdict::accept} : Verdict{Verdict::ask_again, 65};
    });
  });
  EXPECT_EQ(field_text(fake, 7), " N = 7        ");
  EXPECT_EQ(fake.screen.cell(7, 66).background, 4);  // the field, drawn again
  EXPECT_EQ(fake.screen.cell(7, 67).background, 1);  // wiped in the normal colours
  EXPECT_EQ(fake.screen.cell(7, 72).background, 1);
  EXPECT_EQ(fake.screen.row_text(7).substr(4, 6), "Prompt");
}

using Page = std::vector<std::string>;

// Page structure with stand-in rows: a worksheet row of `worksheet_lines` lines and a key row of
// three, each carrying its first problem's number.
struct StandInPrintout {
  std::vector<Page> pages;  // without the empty line after the closing form feed
  std::vector<long> pauses;
};

StandInPrintout print_with_stand_in_rows(int count, const SheetStyle& style, int worksheet_lines) {
  FakePlatform fake;
  // The space answers the printer prompt; without it the run would end waiting for a key and print
  // nothing.
  fake.type(" ");
  const std::vector<ProgramEntry> table = {{"TEST", [&](Runtime& runtime) {
                                              SheetRows set{"OWNER",
                                                             " - CAPTION",
                                                             42,
                                                             count,
                                                             [&](int first) {
                                                               runtime.printer_write("W" + std::to_string(first));
                                                               // Counting starts at 1 because the numbered line
                                                               // above is already the row's first: 11 lines means
                                                               // "W1" and ten empty ones.
                                                               for (int l = 1; l < worksheet_lines; ++l)
                                                                 runtime.printer_write("");
                                                             },
                                                             [&](int first) {
                                                               runtime.printer_write("K" + std::to_string(first));
                                                               runtime.printer_write("");
                                                               runtime.printer_write("");
                                                             }};
                                              print_set(runtime, style, set);
                                              return Next::done();
                                            }}};
  testing::run_program(fake, table, "TEST");
  testing::PrintedPages split = testing::split_pages(fake.printed);
  EXPECT_EQ(split.unended, "") << "every line ends with CR LF";
  EXPECT_EQ(split.inline_form_feeds, 0) << "every form feed stands on a line of its own";
  // The closing form feed has a line end after it, which the split turns into one more page
  // holding a single empty line. It is checked and then removed, so that callers can count and
  // index real pages.
  EXPECT_EQ(split.pages.back(), Page{""}) << "the stream ends with a form feed and its line end";
  split.pages.pop_back();
  return {std::move(split.pages), fake.pauses};
}

bool holds(const Page& page, std::string_view text) {
  return std::ranges::any_of(page, [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

TEST(PrintSet, PagesByProblemCount) {
  struct Case {
    int count;
    int worksheet_pages;
    int key_pages;  // the last one ejected by the end of the run
  } cases[] = {{3, 1, 1}, {12, 1, 1}, {15, 2, 1}, {48, 4, 2}, {51, 5, 2}, {99, 9, 3}};
  for (const Case& c : cases) {
    StandInPrintout printed = print_with_stand_in_rows(c.count, SheetStyle{}, 11);
    ASSERT_EQ(static_cast<int>(printed.pages.size()), c.worksheet_pages + c.key_pages) << c.count;
    for (int page = 0; page < c.worksheet_pages; ++page) {
      const Page& lines = printed.pages[static_cast<std::size_t>(page)];
      // For 15 problems there are 5 rows: page 0 takes min(4, 5) = 4 and page 1 takes min(4, 5 -
      // 4) = 1. The expected lengths are then 12 + 44 = 56 and 9 + 11 = 20 lines.
      const int rows = std::min(4, (c.count / 3) - 4 * page);
      // First page: 12 header lines; later pages: the empty line after the form feed and 8 more.
      EXPECT_EQ(static_cast<int>(lines.size()), (page == 0 ? 12 : 9) + 11 * rows) << c.count << " page " << page;
      EXPECT_EQ(holds(lines, "MATH WORKSHEET - CAPTION    SHEET #  42"), page > 0);
    }
    const Page& first_key = printed.pages[static_cast<std::size_t>(c.worksheet_pages)];
    EXPECT_EQ(testing::first_lines(first_key, 7),
              (Page{"", "", std::string(29, ' ') + "ANSWER KEY - CAPTION", "", "SHEET #  42", "", "K1"}))
        << c.count;
    // The check needs a key row right after the continuation heading, so it is left out when the
    // count is a multiple of 48 and the second key page has no rows.
    if (c.key_pages > 1 && c.count % 48 != 0) {
      const Page& continued_key = printed.pages[static_cast<std::size_t>(c.worksheet_pages + 1)];
      EXPECT_EQ(testing::first_lines(continued_key, 4), (Page{"", "ANSWER KEY - CAPTION        SHEET #  42", "", ""}))
          << c.count;
      EXPECT_TRUE(continued_key.size() > 4 && continued_key[4].starts_with("K")) << c.count;
    }
    // Every key page but the last holds 48 problems, as does the last when the count is 48 or 96.
    for (int page = 0; page < c.key_pages; ++page) {
      const Page& lines = printed.pages[static_cast<std::size_t>(c.worksheet_pages + page)];
      const auto rows = std::ranges::count_if(lines, [](const std::string& line) { return line.starts_with("K"); });
      // 99 problems make 33 key rows, shared out as 16, 16 and 1. With 48 problems the second page
      // gives 16 - 16 = 0 rows.
      EXPECT_EQ(rows, std::max(0, std::min(16, c.count / 3 - 16 * page))) << c.count << " key page " << page;
    }
    // Exactly two pauses are expected, worksheet before key, for example 3000 and 600 for 3
    // problems. The default style's other two pauses are 0 and must leave no entry.
    EXPECT_EQ(printed.pauses, (std::vector<long>{c.count * 1000L, c.count * 200L}));
  }
}

TEST(PrintSet, FirstWorksheetPageHeader) {
  StandInPrintout printed = print_with_stand_in_rows(3, SheetStyle{kDateLine}, 11);
  // Twelve header lines come before the first row: seven down to the sheet line, then the default
  // five blank ones. Changing blank_lines_after_sheet_line moves the row and the page lengths
  // expected in PagesByProblemCount.
  EXPECT_EQ(testing::first_lines(printed.pages[0], 13),
            (Page{"", std::string(37, ' ') + "OWNER", std::string(27, ' ') + "MATH WORKSHEET - CAPTION", "",
                  std::string(kDateLine), "", "SHEET #  42", "", "", "", "", "", "W1"}));
}

TEST(PrintSet, DivisionSwitchesPitchForTheRowsAndBackTwiceAtTheEnd) {
  SheetStyle style;
  style.elite_pitch = true;
  style.pica_codes_after_return_line = 2;
  StandInPrintout printed = print_with_stand_in_rows(3, style, 12);
  // Below the header's first line: an empty line, the elite code on a line of its own, the first row.
  EXPECT_FALSE(std::ranges::search(printed.pages[0] | std::views::drop(1), Page{"", "\x1bM", "W1"}).empty());
  const Page& last = printed.pages.back();
  ASSERT_GE(last.size(), 2u);
  // The default style sends no pica code before the return line, so both codes come from
  // pica_codes_after_return_line = 2. They must stand ahead of the final form feed, because they
  // are the last lines of the last page.
  EXPECT_EQ(Page(last.end() - 2, last.end()), (Page{"\x1bP", "\x1bP"}));
}

TEST(PrintSet, OwnerHeadingReachesThePrinterAsTextOnly) {
  FakePlatform fake;
  fake.type(" ");
  std::string long_heading(100, 'x');
  long_heading[3] = '\x1b';
  long_heading[4] = '\x0c';
  const std::vector<ProgramEntry> table = {
      {"TEST", [&](Runtime& runtime) {
         print_set(runtime, SheetStyle{}, {long_heading, "", 0, 3, [](int) {}, [](int) {}});
         return Next::done();
       }}};
  testing::run_program(fake, table, "TEST");
  // The escape and form feed characters each become a blank and the text is cut at 80 columns: 3 +
  // 2 + 75. Passed through, they would act as printer commands. Reading starts at offset 2 to skip
  // the CR LF of the page's empty first line.
  std::string expected = "xxx  " + std::string(75, 'x') + "\r\n";
  EXPECT_EQ(fake.printed.substr(2, expected.size()), expected);
}

TEST(PrintSet, OnlyTheSpaceBarStartsPrinting) {
  for (const char* keys : {"a", "\r", "1", "x\r\x1b"}) {
    FakePlatform fake;
    fake.type(keys);
    const std::vector<ProgramEntry> table = {
        {"TEST", [&](Runtime& runtime) {
           print_set(runtime, SheetStyle{}, {"", "", 0, 3, [](int) {}, [](int) {}});
           return Next::done();
         }}};
    auto run = testing::run_program(fake, table, "TEST");
    EXPECT_EQ(run.errors, "TEST: End of keyboard input\n") << keys;
    // Nothing at all may reach the printer before the space bar, not even a control code. The
    // prompt still standing in columns 28 to 49 of row 15 shows where the run was waiting.
    EXPECT_EQ(fake.printed, "") << keys;
    EXPECT_EQ(fake.screen.row_text(15).substr(27, 22), " then press SPACE BAR ") << keys;
  }
}

TEST(PrintSet, SpaceTypedEarlyStartsPrintingOtherKeysAreDropped) {
  FakePlatform fake;
  fake.type("ab ");
  const std::vector<ProgramEntry> table = {{"TEST", [&](Runtime& runtime) {
                                              print_set(runtime, SheetStyle{}, {"", "", 0, 3, [](int) {}, [](int) {}});
                                              return Next::done();
                                            }}};
  auto run = testing::run_program(fake, table, "TEST");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_FALSE(fake.printed.empty());
}

}  // namespace
}  // namespace sumforge::frame
