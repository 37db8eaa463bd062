/*
 * Runs the title program on a fake platform and reads the result back from an 80-column screen
 * model, as whole rows or as single cells. A run gets its keys up front: an empty line lets the
 * program finish and hand over to MENU, while keys that run out stop it at its prompt with the
 * waiting screen still in place. The TitleScreen tests check what is drawn, the TitleWait tests
 * how lines are read. Expected rows are put together from the small helpers at the top, with code
 * page 437 bytes for the double-line frame.
 */
#include "title/title.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/testing/fake_platform.h"

namespace sumforge::title {
namespace {

using testing::FakePlatform;

// TITLEPG is the one program handed to the run, so leaving for the menu shows up as stopped_at
// being MENU; no menu is drawn over the title screen the tests then read.
testing::SuiteRun run_title_with(FakePlatform& fake, std::string_view keys) {
  return testing::run_typed(fake, {"TITLEPG", run_title}, keys);
}

// One digit per column: the row's background colours, or its foreground colours in hex.
std::string backgrounds(const ScreenModel& screen, int row) {
  std::string digits;
  for (int column = 1; column <= kScreenColumns; ++column) {
    // Adding the colour to '0' gives a readable digit for values up to 9, enough for the
    // backgrounds 0, 1 and 7 expected here.
    digits += static_cast<char>('0' + screen.cell(row, column).background);
  }
  return digits;
}

std::string foregrounds(const ScreenModel& screen, int row) {
  std::string digits;
  for (int column = 1; column <= kScreenColumns; ++column) {
    // Foregrounds go up to 15, so they need the hex table: 4 reads as '4', 15 as 'f'.
    digits += "0123456789abcdef"[screen.cell(row, column).foreground];
  }
  return digits;
}

// Parentheses are needed, since braces would select the constructor that takes a list of
// characters.
std::string repeated(int count, char character) { return std::string(static_cast<std::size_t>(count), character); }

// A row inside the title frame, with `text` from `column` on.
std::string frame_row(int column = 1, std::string_view text = "") {
  // The widths add up to a full row, 12 + 1 + 53 + 1 + 13 = 80, which puts the frame's sides at
  // columns 13 and 67.
  std::string row = repeated(12, ' ') + "\xBA" + repeated(53, ' ') + "\xBA" + repeated(13, ' ');
  // As many characters are replaced as are put in, so the row stays 80 wide; long text may
  // overwrite the sides, and empty text changes nothing.
  row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return row;
}

TEST(TitleScreen, PublisherPanelAndItsShadow) {
  FakePlatform fake;
  run_title_with(fake, "\r");
  const ScreenModel& screen = fake.screen;
  const std::string blue = repeated(80, '1');
  // The panel covers columns 14 to 65 and its black shadow lies one column right and one row up.
  // Rows 3 to 6 therefore show the shadow at column 66, row 2 shows it alone from column 15, and
  // row 7 has panel but no shadow.
  const std::string shadowed_row = repeated(13, '1') + repeated(52, '7') + "0" + repeated(14, '1');
  EXPECT_EQ(backgrounds(screen, 1), blue);
  EXPECT_EQ(backgrounds(screen, 2), repeated(14, '1') + repeated(52, '0') + repeated(14, '1'));
  for (int row = 3; row <= 6; ++row) EXPECT_EQ(backgrounds(screen, row), shadowed_row) << "row " << row;
  EXPECT_EQ(backgrounds(screen, 7), repeated(13, '1') + repeated(52, '7') + repeated(15, '1'));
  EXPECT_EQ(backgrounds(screen, 8), blue);
  // The red foreground runs over 53 columns, the shadow's column 66 included, one more than the
  // grey background.
  const std::string red_panel = repeated(13, 'f') + repeated(53, '4') + repeated(14, 'f');
  for (int row = 3; row <= 6; ++row) EXPECT_EQ(foregrounds(screen, row), red_panel) << "row " << row;
  EXPECT_EQ(screen.row_text(2), repeated(80, ' '));
  EXPECT_EQ(screen.row_text(3), repeated(80, ' '));
  EXPECT_EQ(screen.row_text(7), repeated(80, ' '));
  // The publisher lines: text of their own, centred within the panel's 52 columns.
  for (int row = 4; row <= 6; ++row) {
    const std::string text = screen.row_text(row);
    EXPECT_EQ(text.substr(0, 13) + text.substr(65), repeated(28, ' ')) << "row " << row;
    const std::string line = text.substr(13, 52);
    // Must stop the test here: on a blank line the searches below find nothing, and the margins
    // worked out from them would be meaningless.
    ASSERT_NE(line, repeated(52, ' ')) << "row " << row;
    const std::size_t lead = line.find_first_not_of(' ');
    const std::size_t trail = 51 - line.find_last_not_of(' ');
    // The sizes are unsigned, so the smaller is taken from the larger. A difference of 1 is
    // allowed because an odd number of spare columns can't be split evenly: 21 characters leave
    // 31, split 15 and 16.
    EXPECT_LE(lead > trail ? lead - trail : trail - lead, 1u) << line;
  }
}

TEST(TitleScreen, FrameTitleAndCredits) {
  FakePlatform fake;
  // An empty owner file leaves row 17 blank, so it can be compared with an empty frame row below.
  fake.files["CDE.DAT"] = "";
  run_title_with(fake, "\r");
  const ScreenModel& screen = fake.screen;
  const std::string rule = repeated(53, '\xCD');
  EXPECT_EQ(screen.row_text(11), repeated(12, ' ') + "\xC9" + rule + "\xBB" + repeated(13, ' '));
  EXPECT_EQ(screen.row_text(19), repeated(12, ' ') + "\xC8" + rule + "\xBC" + repeated(13, ' '));
  for (int row : {12, 14, 16, 17, 18}) EXPECT_EQ(screen.row_text(row), frame_row()) << "row " << row;
  EXPECT_EQ(screen.row_text(13), frame_row(34, "SUMFORGE 2.1"));
  // The credit is read from the screen and put back into the expected row, so its wording is free;
  // what is checked is that it starts at column 19 and that nothing stands outside its 43 columns.
  const std::string credit = screen.row_text(15).substr(18, 43);
  EXPECT_EQ(screen.row_text(15), frame_row(19, credit));
  EXPECT_NE(credit.front(), ' ');
  for (int row = 8; row <= 25; ++row) {
    EXPECT_EQ(backgrounds(screen, row), repeated(80, '1')) << "row " << row;
  }
  for (int row = 11; row <= 19; ++row) {
    EXPECT_EQ(screen.cell(row, 13).foreground, 14) << "row " << row;
    EXPECT_EQ(screen.cell(row, 67).foreground, 14) << "row " << row;
  }
  EXPECT_EQ(screen.cell(13, 34).foreground, 14);
  EXPECT_EQ(screen.cell(15, 19).foreground, 14);
  EXPECT_EQ(screen.border(), 1);
  EXPECT_FALSE(screen.cell(11, 13).blink);
}

TEST(TitleScreen, OwnerLineIsCentredOnRow17) {
  // 118 characters, of which the first 80 are expected on the row.
  const std::string long_name = "Riverside Primary " + repeated(100, '=');
  struct Case {
    std::string file;
    int column;
    std::string shown;  // code page 437
  } cases[] = {
      {"", 40, ""},
      {"12345678TEST SCHOOL\r\n", 31, "12345678TEST SCHOOL"},  // shown whole, first eight included
      {"12345678Hillcrest Sch\r\n", 30, "12345678Hillcrest Sch"},
      {"first line\nsecond line, 1234567890abcdefghij\n", 30, "1234567890abcdefghij"},  // after the comma
      {"Schule M\xC3\xBCller\n", 34, "Schule M\x81ller"},  // centred by characters, not bytes
      {repeated(79, 'o') + "\n", 1, repeated(79, 'o')},
      {repeated(80, 'o') + "\n", 1, repeated(80, 'o')},
      {long_name + "\n", 1, long_name.substr(0, 80)},
  };
  // The expected columns follow 40 minus half the length, rounded down: 19 characters start at 40
  // - 9 = 31, 13 at 34 and 79 at 1. For 80 this would give 0, and column 1 is expected instead.
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.files["CDE.DAT"] = c.file;
    auto run = run_title_with(fake, "\r");
    const std::string expected = c.shown.size() >= 80 ? c.shown : frame_row(c.column, c.shown);
    EXPECT_EQ(fake.screen.row_text(17), expected) << c.file;
    EXPECT_EQ(fake.screen.row_text(18), frame_row()) << c.file;  // nothing wrapped
    if (!c.shown.empty()) {
      EXPECT_EQ(fake.screen.cell(17, c.column).foreground, 14) << c.file;
    }
    EXPECT_EQ(run.stopped_at, "MENU") << c.file;
  }
}

TEST(TitleWait, PromptWaitsWithTheCursorHiddenAfterIt) {
  FakePlatform fake;
  // With no keys at all the program stops in its first read, which leaves the prompt in columns 28
  // to 51 and the cursor just after it.
  auto run = run_title_with(fake, "");
  EXPECT_EQ(run.errors, "TITLEPG: End of keyboard input\n");
  const ScreenModel& screen = fake.screen;
  EXPECT_EQ(screen.row_text(21), repeated(27, ' ') + "Press RETURN to continue" + repeated(29, ' '));
  EXPECT_EQ(screen.cell(21, 28).foreground, 14);
  EXPECT_EQ(screen.cell(21, 28).background, 1);
  EXPECT_EQ(screen.cursor_row(), 21);
  EXPECT_EQ(screen.cursor_column(), 52);
  EXPECT_FALSE(screen.cursor_visible());
}

TEST(TitleWait, ReturnAloneLeavesForTheMenu) {
  FakePlatform fake;
  auto run = run_title_with(fake, "\r");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.started, (std::vector<std::string>{"TITLEPG", "MENU"}));
  EXPECT_EQ(run.stopped_at, "MENU");
}

TEST(TitleWait, TypedLinesAreIgnoredAndReadAgainOnTheNextRow) {
  FakePlatform fake;
  // The echo of "go" follows the prompt on row 21. The single blank is read on row 22, and its
  // return moves the cursor on to row 23, still waiting.
  auto staying = run_title_with(fake, "go\r \r");
  EXPECT_TRUE(staying.stopped_at.empty());
  EXPECT_EQ(staying.errors, "TITLEPG: End of keyboard input\n");
  EXPECT_EQ(fake.screen.row_text(21).substr(27, 27), "Press RETURN to continuego ");
  EXPECT_EQ(fake.screen.row_text(22), repeated(80, ' '));  // a blank is not an empty line
  EXPECT_EQ(fake.screen.cursor_row(), 23);
  EXPECT_EQ(fake.screen.cursor_column(), 1);

  FakePlatform leaving;
  auto run = run_title_with(leaving, "go\r\r");
  EXPECT_EQ(run.stopped_at, "MENU");
  EXPECT_EQ(leaving.screen.cursor_row(), 23);
}

TEST(TitleWait, ManyTypedLinesScrollTheScreenAndStillLeave) {
  FakePlatform fake;
  std::string keys;
  for (int line = 1; line <= 30; ++line) keys += "line " + std::to_string(line) + "\r";
  keys += repeated(100, 'w') + "\r";  // input stops at column 80
  // The 32 returns start from row 21: four bring the cursor to row 25 and the other 28 scroll. The
  // last typed line thus ends on row 23, above the empty line on row 24.
  auto run = run_title_with(fake, keys + "\r");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.stopped_at, "MENU");
  EXPECT_EQ(fake.screen.row_text(22), "line 30" + repeated(73, ' '));
  EXPECT_EQ(fake.screen.row_text(23), repeated(80, 'w'));
  EXPECT_EQ(fake.screen.row_text(24), repeated(80, ' '));
  EXPECT_EQ(fake.screen.row_text(25), repeated(80, ' '));
}

}  // namespace
}  // namespace sumforge::title
