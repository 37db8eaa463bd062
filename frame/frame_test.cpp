#include "frame/frame.h"

#include <gtest/gtest.h>

#include "runtime/testing/fake_platform.h"

namespace sumforge::frame {
namespace {

using testing::FakePlatform;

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
  const std::vector<ProgramEntry> table = {{"TEST", [&](Runtime& runtime) {
                                              set_colours(runtime, ColourRole::normal);
                                              runtime.screen_clear();
                                              body(runtime);
                                              runtime.chain_program("MENU");
                                            }}};
  testing::run_program(fake, table, "TEST");
}

std::string field_text(const FakePlatform& fake, int row) { return fake.screen.row_text(row).substr(58, 14); }

const Question kQuestion{7, "Prompt", "# = "};
const Question kRealQuestion{7, "Prompt", "N = ", InputKind::real};

TEST(Ask, ReadAgainKeepsWhatWasTypedFurtherRight) {
  FakePlatform fake;
  fake.type("12345\r7\r");
  run_body(fake, [](Runtime& runtime) {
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
    ask(runtime, kRealQuestion,
        [](double value) { return value == 7 ? Verdict{Verdict::accept} : Verdict{Verdict::ask_again, 65}; });
  });
  EXPECT_EQ(field_text(fake, 7), " N = 7        ");
  EXPECT_EQ(fake.screen.cell(7, 66).background, 4);  // the field, drawn again
  EXPECT_EQ(fake.screen.cell(7, 67).background, 1);  // wiped in the normal colours
  EXPECT_EQ(fake.screen.cell(7, 72).background, 1);
  EXPECT_EQ(fake.screen.row_text(7).substr(4, 6), "Prompt");
}

// Page structure with stand-in rows: a worksheet row of `worksheet_lines` lines and a key row of
// three, each carrying its first problem's number.
struct PrintedPages {
  std::vector<std::string> pages;  // split at form feeds
  std::vector<long> pauses;
};

PrintedPages print_with_stand_in_rows(int count, const SheetStyle& style, int worksheet_lines) {
  FakePlatform fake;
  fake.type(" ");
  const std::vector<ProgramEntry> table = {{"TEST", [&](Runtime& runtime) {
                                              PrintedSet set{"OWNER", " - CAPTION", 42, count,
                                                             [&](int first) {
                                                               runtime.printer_write("W" + std::to_string(first));
                                                               for (int l = 1; l < worksheet_lines; ++l) runtime.printer_write("");
                                                             },
                                                             [&](int first) {
                                                               runtime.printer_write("K" + std::to_string(first));
                                                               runtime.printer_write("");
                                                               runtime.printer_write("");
                                                             }};
                                              print_set(runtime, style, set);
                                            }}};
  testing::run_program(fake, table, "TEST");
  PrintedPages result;
  std::string::size_type start = 0;
  for (auto at = fake.printed.find('\x0c'); at != std::string::npos; at = fake.printed.find('\x0c', start)) {
    result.pages.push_back(fake.printed.substr(start, at - start));
    start = at + 1;
  }
  EXPECT_EQ(fake.printed.substr(start), "\r\n") << "the stream ends with a form feed and its line end";
  result.pauses = fake.pauses;
  return result;
}

int count_lines(const std::string& page) {
  int lines = 0;
  for (char c : page) lines += c == '\n';
  return lines;
}

TEST(PrintSet, PagesByProblemCount) {
  struct Case {
    int count;
    int worksheet_pages;
    int key_pages;  // the last one ejected by the end of the run
  } cases[] = {{3, 1, 1}, {12, 1, 1}, {15, 2, 1}, {48, 4, 2}, {51, 5, 2}, {99, 9, 3}};
  for (const Case& c : cases) {
    PrintedPages printed = print_with_stand_in_rows(c.count, SheetStyle{}, 11);
    ASSERT_EQ(static_cast<int>(printed.pages.size()), c.worksheet_pages + c.key_pages) << c.count;
    for (int page = 0; page < c.worksheet_pages; ++page) {
      const std::string& text = printed.pages[static_cast<std::size_t>(page)];
      const int rows = std::min(4, (c.count / 3) - 4 * page);
      // First page: 12 header lines; later pages: the empty line after the form feed and 8 more.
      EXPECT_EQ(count_lines(text), (page == 0 ? 12 : 9) + 11 * rows) << c.count << " page " << page;
      EXPECT_EQ(text.find("MATH WORKSHEET - CAPTION    SHEET #  42") != std::string::npos, page > 0);
    }
    const std::string& first_key = printed.pages[static_cast<std::size_t>(c.worksheet_pages)];
    EXPECT_EQ(first_key.find("\r\n" + std::string(29, ' ') + "ANSWER KEY - CAPTION\r\n\r\nSHEET #  42\r\n\r\nK1\r\n"), 2u)
        << c.count;
    if (c.key_pages > 1 && c.count % 48 != 0) {
      EXPECT_EQ(printed.pages[static_cast<std::size_t>(c.worksheet_pages + 1)].find(
                    "\r\nANSWER KEY - CAPTION        SHEET #  42\r\n\r\n\r\nK"),
                0u);
    }
    EXPECT_EQ(printed.pauses, (std::vector<long>{c.count * 1000L, c.count * 200L}));
  }
}

TEST(PrintSet, FirstWorksheetPageHeader) {
  PrintedPages printed = print_with_stand_in_rows(3, SheetStyle{kWholeDateLine}, 11);
  EXPECT_EQ(printed.pages[0].substr(0, printed.pages[0].find("W1")),
            "\r\n" + std::string(37, ' ') + "OWNER\r\n" + std::string(27, ' ') +
                "MATH WORKSHEET - CAPTION\r\n\r\n" + std::string(kWholeDateLine) +
                "\r\n\r\nSHEET #  42\r\n\r\n\r\n\r\n\r\n\r\n");
}

TEST(PrintSet, DivisionSwitchesPitchForTheRowsAndBackTwiceAtTheEnd) {
  SheetStyle style;
  style.elite_pitch = true;
  style.pica_codes_after_return_line = 2;
  PrintedPages printed = print_with_stand_in_rows(3, style, 12);
  EXPECT_NE(printed.pages[0].find("\r\n\r\n\x1bM\r\nW1\r\n"), std::string::npos);
  EXPECT_EQ(printed.pages.back().substr(printed.pages.back().size() - 8), "\x1bP\r\n\x1bP\r\n");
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
       }}};
  testing::run_program(fake, table, "TEST");
  std::string expected = "xxx  " + std::string(75, 'x') + "\r\n";
  EXPECT_EQ(fake.printed.substr(2, expected.size()), expected);
}

TEST(PrintSet, SpaceTypedEarlyStartsPrintingOtherKeysAreDropped) {
  FakePlatform fake;
  fake.type("ab ");
  const std::vector<ProgramEntry> table = {
      {"TEST", [&](Runtime& runtime) { print_set(runtime, SheetStyle{}, {"", "", 0, 3, [](int) {}, [](int) {}}); }}};
  auto run = testing::run_program(fake, table, "TEST");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_FALSE(fake.printed.empty());
}

}  // namespace
}  // namespace sumforge::frame
