/*
 * Drives the menu through a fake platform: keys are queued first, a program runs until the suite
 * ends or reaches one of the names in kStarted, and the test then looks at where it stopped or at
 * the cells on the screen. The worksheet programs themselves are not run; their names are enough
 * to show which one was chosen. The tests of row 23 start in a small printing program that chains
 * to MENU, so that there is a printout to report. Tests that only look at the screen queue a "q",
 * since the menu polls until it gets a choice.
 */
#include "menu/menu.h"

#include <gtest/gtest.h>

#include "runtime/testing/fake_platform.h"

namespace sumforge::menu {
namespace {

using testing::FakePlatform;

const std::vector<ProgramEntry> kPrograms = {{"MENU", run_menu}};
// MENU after a program that printed one set.
const std::vector<ProgramEntry> kAfterPrinting = {{"PRINT",
                                                   [](Runtime& runtime) {
                                                     runtime.begin_printed_set({});
                                                     runtime.printer_write("1");
                                                     return runtime.chain_program("MENU");
                                                   }},
                                                  {"MENU", run_menu}};
const std::vector<std::string> kStarted = {"WHOLE", "PTADDSUB", "TITLEPG"};

TEST(Menu, KeysStartTheirPrograms) {
  struct Case {
    // Keys that are no choice are passed over: in "x52" the x and the 5 do nothing and the 2
    // starts PTADDSUB.
    std::string keys;
    std::string started;
  } cases[] = {{"1", "WHOLE"}, {"x52", "PTADDSUB"}, {"3", "TITLEPG"}};
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.type(c.keys);
    auto run = testing::run_program(fake, kPrograms, "MENU", kStarted);
    EXPECT_EQ(run.stopped_at, c.started) << c.keys;
  }
}

TEST(Menu, QuitKeysEndTheSuite) {
  for (const std::string& key : {std::string("q"), std::string("Q"), testing::kEscape}) {
    FakePlatform fake;
    fake.press(testing::kF5);
    fake.type("9");
    fake.press(key);
    auto run = testing::run_program(fake, kPrograms, "MENU", kStarted);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.stopped_at.empty());
    EXPECT_EQ(fake.restores, 1);
  }
}

TEST(Menu, LooksLikeTheSuite) {
  FakePlatform fake;
  fake.type("q");
  testing::run_program(fake, kPrograms, "MENU", kStarted);
  // The title is 11 characters long, so its background 7 ends at column 11 and column 12 already
  // has the normal background, 1.
  EXPECT_EQ(fake.screen.row_text(1).substr(0, 12), " MAIN MENU  ");
  EXPECT_EQ(fake.screen.cell(1, 1).foreground, 4);
  EXPECT_EQ(fake.screen.cell(1, 11).background, 7);
  EXPECT_EQ(fake.screen.cell(1, 12).background, 1);
  EXPECT_NE(fake.screen.row_text(2).find("1. Whole Numbers"), std::string::npos);
  EXPECT_EQ(fake.screen.cell(2, 1).background, 3);
}

TEST(Menu, Row23SaysWhereTheLastPrintoutWent) {
  // Row 23 holds 79 cells from column 2; the label takes 15, so a path of 64 fits exactly.
  const std::string fits = "/home/teacher/" + std::string(46, 'x') + ".pdf";
  const std::string one_too_long = "/" + fits;
  const std::string very_long = "/home/teacher/" + std::string(300, 'd') + "/sumforge-20261222-093800-WHOLE.pdf";
  const std::string note = " (not in the journal)";
  // A path of 65 is cut to "..." and its last 61 characters, so 4 are dropped. In the very long
  // path those 61 are 26 of the d's and the 35 characters from the last slash on. The note takes
  // 21 cells and leaves 43 for the path: "..." and its last 40.
  struct Case {
    std::string last_printout;
    std::string row_23;  // from column 2, before the blanks that fill the row
    bool journal_fails = false;
  } cases[] = {
      {"sumforge-20261222-093800-WHOLE.pdf", "Last printout: sumforge-20261222-093800-WHOLE.pdf"},
      {"|lp -o raw", "Last printout: |lp -o raw"},
      {fits, "Last printout: " + fits},
      {one_too_long, "Last printout: ..." + one_too_long.substr(4)},
      {very_long, "Last printout: ..." + std::string(26, 'd') + "/sumforge-20261222-093800-WHOLE.pdf"},
      {"\xc3\x9c" "bung-\xc3\x84.pdf", "Last printout: \x9a" "bung-\x8e.pdf"},
      {"tab\there\n.pdf", "Last printout: tab\there\n.pdf"},
      {"|lp -o raw", "Last printout: |lp -o raw" + note, true},
      // The note keeps its place; the path gives up room for it.
      {fits, "Last printout: ..." + fits.substr(fits.size() - 40) + note, true},
      {very_long, "Last printout: ..." + very_long.substr(very_long.size() - 40) + note, true},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.printer_name = c.last_printout;
    fake.journal_fails = c.journal_fails;
    fake.type("q");
    testing::run_program(fake, kAfterPrinting, "PRINT", kStarted);
    // Column 1 stays blank because the line starts at column 2; the resize fills the row to its 80
    // cells.
    std::string expected = " " + c.row_23;
    expected.resize(80, ' ');
    EXPECT_EQ(fake.screen.row_text(23), expected) << c.last_printout;
    // A line that fills row 23 to its last cell must not run over into the next row.
    EXPECT_EQ(fake.screen.row_text(24), std::string(80, ' ')) << c.last_printout;
    EXPECT_EQ(fake.screen.cell(23, 2).foreground, 14);
    EXPECT_EQ(fake.screen.cell(23, 2).background, 1);
  }
}

TEST(Menu, Row23IsBlankBeforeAnythingWasPrinted) {
  FakePlatform fake;
  fake.type("q");
  testing::run_program(fake, kPrograms, "MENU", kStarted);
  EXPECT_EQ(fake.screen.row_text(23), std::string(80, ' '));
}

}  // namespace
}  // namespace sumforge::menu
