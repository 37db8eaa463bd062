/*
 * Checks the screen model through its public calls: a test places the cursor or sets colours,
 * writes, then reads back cells, row text and cursor position. The fixture gives each test a fresh
 * screen, white on black with the cursor at row 1, column 1. Most cases sit on the edges where
 * behaviour changes: zone starts, column 80 with its pending wrap, the bottom row and the limits
 * of each argument.
 */
#include "runtime/screen_model.h"

#include <gtest/gtest.h>

#include <string>

namespace sumforge {
namespace {

class ScreenModelTest : public ::testing::Test {
 protected:
  std::string text_at(int row, int column, int length) const {
    // Columns count from 1 and string positions from 0, hence the subtraction.
    return screen.row_text(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
  }
  void expect_cursor(int row, int column) const {
    EXPECT_EQ(screen.cursor_row(), row);
    EXPECT_EQ(screen.cursor_column(), column);
  }
  // Each row starts with its own number, so that moved rows can be told apart.
  void number_rows() {
    for (int row = 1; row <= kScreenRows; ++row) {
      screen.locate(row, 1, std::nullopt);
      screen.write("row " + std::to_string(row), LineEnd::stay);
    }
  }

  ScreenModel screen;
};

// Both sides of each zone start are tried, and 81 stands for a full line whose wrap is still
// pending.
TEST(NextZoneColumn, GoesToTheNextZoneStartOrEndsTheLineFrom57On) {
  constexpr struct {
    int column;
    int expected;
  } kCases[] = {{1, 15},  {14, 15}, {15, 29}, {28, 29}, {29, 43}, {42, 43},
                {43, 57}, {56, 57}, {57, 0},  {80, 0},  {81, 0}};
  for (const auto& c : kCases) EXPECT_EQ(next_zone_column(c.column), c.expected) << c.column;
}

// The row 1, length 14 leaves the cursor at 15, itself a zone start, so the move goes on to 29.
// Column 30 with 13 characters ends at 43 and goes to 57 for the same reason. Column 70 with 11
// characters ends at 81, past the last zone, so the line ends once.
TEST_F(ScreenModelTest, ZoneEndMovesToTheNextZoneOrEndsTheLine) {
  constexpr struct {
    int column;
    int length;
    int row_after;
    int column_after;
  } kCases[] = {
      {1, 2, 1, 15},   {1, 14, 1, 29},  {15, 0, 1, 29}, {30, 13, 1, 57},
      {50, 7, 2, 1},   {57, 0, 2, 1},   {70, 11, 2, 1},  {1, 80, 2, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "column " << c.column << ", " << c.length << " characters");
    // Clearing also homes the cursor, so no case depends on where the one before it stopped.
    screen.clear();
    screen.locate(1, c.column, std::nullopt);
    screen.write(std::string(static_cast<std::size_t>(c.length), 'x'), LineEnd::zone);
    expect_cursor(c.row_after, c.column_after);
  }
}

// The text fills columns 1 and 2 and the move blanks 3 to 14. Column 15 is where the cursor lands,
// so it must keep its default colours.
TEST_F(ScreenModelTest, ZoneMovePaintsBlanksInTheCurrentColours) {
  screen.set_colours(0, 3, std::nullopt);
  screen.write("ab", LineEnd::zone);
  EXPECT_EQ(screen.cell(1, 14), (Cell{' ', 0, 3, false}));
  EXPECT_EQ(screen.cell(1, 15), Cell{});
}

// Row 24 is the lowest row whose line end still has a row to move to; a scroll there would push
// "top" off row 1.
TEST_F(ScreenModelTest, FullLineEndsOneRowDownWithoutScrolling) {
  const std::string full_line(kScreenColumns, '=');
  for (int row : {1, 2, 23, 24}) {
    SCOPED_TRACE(::testing::Message() << "row " << row);
    screen.clear();
    screen.write("top", LineEnd::stay);
    screen.locate(row, 1, std::nullopt);
    screen.write(full_line, LineEnd::line);
    expect_cursor(row + 1, 1);
    EXPECT_EQ(screen.row_text(row), full_line);
    EXPECT_EQ(screen.row_text(row + 1), std::string(kScreenColumns, ' '));
    // Starting on row 1, the full line overwrites "top" itself.
    EXPECT_EQ(text_at(1, 1, 3), row == 1 ? "===" : "top");
  }
}

// The wrap waits at column 81, so the separate line end uses it up instead of adding a second row.
TEST_F(ScreenModelTest, FullLineThenSeparateLineEndMovesOneRow) {
  screen.locate(23, 1, std::nullopt);
  screen.write(std::string(kScreenColumns, '-'), LineEnd::stay);
  expect_cursor(23, 81);
  screen.end_line();
  expect_cursor(24, 1);
}

// The pen changes after the rows are numbered, so the yellow on blue of row 25 can only come from
// the scroll filling the new row.
TEST_F(ScreenModelTest, LineEndOnTheBottomRowScrollsInTheCurrentColours) {
  number_rows();
  screen.set_colours(14, 1, std::nullopt);
  screen.locate(25, 10, std::nullopt);
  screen.write("end", LineEnd::line);
  expect_cursor(25, 1);
  // The trailing space tells row 2 from rows 20 to 25.
  EXPECT_EQ(text_at(1, 1, 6), "row 2 ");
  EXPECT_EQ(text_at(24, 1, 6), "row 25");
  EXPECT_EQ(text_at(24, 10, 3), "end");
  for (int column = 1; column <= kScreenColumns; ++column) {
    EXPECT_EQ(screen.cell(25, column), (Cell{' ', 14, 1, false})) << column;
  }
}

// Row 24 arriving on row 23 proves a shift of exactly one; a second scroll would have put the '#'
// line there.
TEST_F(ScreenModelTest, FullBottomRowThenLineEndScrollsOnce) {
  number_rows();
  screen.locate(25, 1, std::nullopt);
  screen.write(std::string(kScreenColumns, '#'), LineEnd::line);
  expect_cursor(25, 1);
  EXPECT_EQ(text_at(23, 1, 6), "row 24");
  EXPECT_EQ(screen.row_text(24), std::string(kScreenColumns, '#'));
}

// Columns 78 to 80 take "abc"; the 'd' triggers the wrap, and 'e' leaves the cursor at column 3.
TEST_F(ScreenModelTest, TextPastColumn80WrapsToTheNextRow) {
  screen.locate(1, 78, std::nullopt);
  screen.write("abcde", LineEnd::stay);
  EXPECT_EQ(text_at(1, 78, 3), "abc");
  EXPECT_EQ(text_at(2, 1, 3), "de ");
  expect_cursor(2, 3);
}

// Here the pending wrap is taken by 'c' on row 25, so "ab" moves up to row 24 before 'c' is
// written.
TEST_F(ScreenModelTest, WrapFromTheBottomRowScrolls) {
  number_rows();
  screen.locate(25, 79, std::nullopt);
  screen.write("abc", LineEnd::stay);
  EXPECT_EQ(text_at(24, 79, 2), "ab");
  EXPECT_EQ(text_at(25, 1, 2), "c ");
  EXPECT_EQ(text_at(1, 1, 6), "row 2 ");
  expect_cursor(25, 2);
}

// The tab writes 15 blanks, columns 5 to 19, and stops without touching the target column.
TEST_F(ScreenModelTest, TabBlanksForwardInTheCurrentColours) {
  screen.set_colours(15, 4, std::nullopt);
  screen.locate(3, 5, std::nullopt);
  ASSERT_TRUE(screen.tab(20));
  expect_cursor(3, 20);
  EXPECT_EQ(screen.cell(3, 5), (Cell{' ', 15, 4, false}));
  EXPECT_EQ(screen.cell(3, 19), (Cell{' ', 15, 4, false}));
  EXPECT_EQ(screen.cell(3, 20), Cell{});
}

TEST_F(ScreenModelTest, TabToTheCursorColumnStays) {
  screen.locate(3, 20, std::nullopt);
  ASSERT_TRUE(screen.tab(20));
  expect_cursor(3, 20);
}

// Column 29 is one left of 30, enough to end the line. After a full line the cursor is at 81, so
// even column 80 counts as left of it and lands on the next row.
TEST_F(ScreenModelTest, TabLeftOfTheCursorEndsTheLineFirst) {
  screen.locate(3, 30, std::nullopt);
  ASSERT_TRUE(screen.tab(29));
  expect_cursor(4, 29);

  screen.locate(5, 1, std::nullopt);
  screen.write(std::string(kScreenColumns, 'x'), LineEnd::stay);
  ASSERT_TRUE(screen.tab(80));
  expect_cursor(6, 80);
}

// The pen is set before the clear, since clear fills with whatever colours are current at that
// moment.
TEST_F(ScreenModelTest, ClearBlanksInTheCurrentBackgroundAndHomesTheCursor) {
  screen.write("some text", LineEnd::line);
  screen.set_colours(14, 1, std::nullopt);
  screen.locate(12, 40, std::nullopt);
  screen.clear();
  expect_cursor(1, 1);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      ASSERT_EQ(screen.cell(row, column), (Cell{' ', 14, 1, false})) << row << "," << column;
    }
  }
}

// Foreground 30 becomes 14 with blink, 31 becomes 15 and 16 becomes 0. The last write, at 15,
// shows that blink is switched off again by a plain colour.
TEST_F(ScreenModelTest, Foregrounds16To31BlinkAsTheColour16Lower) {
  screen.set_colours(30, 4, std::nullopt);
  screen.write("w", LineEnd::stay);
  screen.set_colours(31, 2, std::nullopt);
  screen.write("k", LineEnd::stay);
  screen.set_colours(16, 7, std::nullopt);
  screen.write("b", LineEnd::stay);
  screen.set_colours(15, 4, std::nullopt);
  screen.write("n", LineEnd::stay);
  EXPECT_EQ(screen.cell(1, 1), (Cell{'w', 14, 4, true}));
  EXPECT_EQ(screen.cell(1, 2), (Cell{'k', 15, 2, true}));
  EXPECT_EQ(screen.cell(1, 3), (Cell{'b', 0, 7, true}));
  EXPECT_EQ(screen.cell(1, 4), (Cell{'n', 15, 4, false}));
}

TEST_F(ScreenModelTest, BorderIsKeptWhenOmitted) {
  ASSERT_TRUE(screen.set_colours(14, 1, 1));
  ASSERT_TRUE(screen.set_colours(0, 3, std::nullopt));
  EXPECT_EQ(screen.border(), 1);
}

// Each case breaks one limit by one. In the two border cases the foreground and background are
// valid, so the pen survives only because set_colours checks all three before storing any.
TEST_F(ScreenModelTest, RefusesColoursOutOfRangeAndKeepsThePen) {
  screen.set_colours(14, 1, 1);
  constexpr struct {
    int foreground;
    int background;
    std::optional<int> border;
  } kCases[] = {{-1, 0, std::nullopt}, {32, 0, std::nullopt}, {0, -1, std::nullopt},
                {0, 8, std::nullopt},  {0, 0, -1},            {0, 0, 16}};
  for (const auto& c : kCases) {
    EXPECT_FALSE(screen.set_colours(c.foreground, c.background, c.border))
        << c.foreground << " on " << c.background;
  }
  EXPECT_EQ(screen.current_colours(), (Cell{' ', 14, 1, false}));
  EXPECT_EQ(screen.border(), 1);
}

// The start at 7, 9 differs from each refused place, so a partly applied move would show in the
// final cursor check.
TEST_F(ScreenModelTest, RefusesPlacesOffTheScreenAndKeepsTheCursor) {
  screen.locate(7, 9, std::nullopt);
  constexpr struct {
    int row;
    int column;
  } kCases[] = {{0, 1}, {26, 1}, {1, 0}, {1, 81}};
  for (const auto& c : kCases) EXPECT_FALSE(screen.locate(c.row, c.column, true)) << c.row << "," << c.column;
  EXPECT_FALSE(screen.tab(0));
  EXPECT_FALSE(screen.tab(81));
  expect_cursor(7, 9);
}

TEST_F(ScreenModelTest, LocateShowsAndHidesTheCursorOrKeepsItWhenOmitted) {
  screen.locate(1, 1, false);
  screen.locate(2, 2, std::nullopt);
  EXPECT_FALSE(screen.cursor_visible());
  screen.locate(2, 2, true);
  EXPECT_TRUE(screen.cursor_visible());
}

// The third call finds the cursor at column 1 and does nothing; erasing does not climb to the row
// above.
TEST_F(ScreenModelTest, EraseLeftBlanksTheCharacterBeforeTheCursor) {
  screen.write("ab", LineEnd::stay);
  screen.erase_left();
  expect_cursor(1, 2);
  EXPECT_EQ(text_at(1, 1, 2), "a ");
  screen.erase_left();
  screen.erase_left();
  expect_cursor(1, 1);
}

// The calls build on each other: the order decides which of them are changes.
TEST_F(ScreenModelTest, VersionCountsVisibleChangesOnly) {
  auto changed = [&](auto&& change) {
    std::uint64_t before = screen.version();
    change();
    return screen.version() != before;
  };
  EXPECT_TRUE(changed([&] { screen.write("x", LineEnd::stay); }));
  EXPECT_TRUE(changed([&] { screen.end_line(); }));
  EXPECT_TRUE(changed([&] { screen.locate(5, 5, std::nullopt); }));
  // The place is the same as before, so the hidden cursor alone must raise the version.
  EXPECT_TRUE(changed([&] { screen.locate(5, 5, false); }));
  // 7 on 0 is already the pen; the border going from 0 to 2 is what counts.
  EXPECT_TRUE(changed([&] { screen.set_colours(7, 0, 2); }));
  EXPECT_TRUE(changed([&] { screen.clear(); }));
  // The clear just before left the cursor at 1, 1, so this locate moves nothing.
  EXPECT_FALSE(changed([&] { screen.locate(1, 1, std::nullopt); }));
}

}  // namespace
}  // namespace sumforge
