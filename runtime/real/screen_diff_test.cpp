#include "runtime/real/screen_diff.h"

#include <gtest/gtest.h>

#include <string>

namespace sumforge {
namespace {

// A terminal type whose strings name themselves, so that the bytes read as what they do.
enum class Kind { colours16, colours8, monochrome, narrow, narrow_no_switch, no_cursor_shape };

TerminalCapabilities marked(Kind kind) {
  TerminalCapabilities terminal;
  terminal.colours = kind == Kind::colours8 ? 8 : kind == Kind::monochrome ? 0 : 16;
  terminal.unicode = kind != Kind::narrow && kind != Kind::narrow_no_switch;
  terminal.line_drawing_set = "qQ";  // only the horizontal line
  terminal.clear_screen = "{clear}";
  terminal.attributes_off = "{off}";
  terminal.bold = "{bold}";
  terminal.blink = "{blink}";
  terminal.reverse = "{rev}";
  if (kind != Kind::narrow_no_switch) terminal.line_drawing_on = "{acs}";
  terminal.line_drawing_off = "{/acs}";
  terminal.cursor_shown = "{cursor}";
  terminal.cursor_hidden = "{/cursor}";
  if (kind != Kind::no_cursor_shape) terminal.cursor_shape = "{underline}";
  terminal.move = [](int row, int column) { return "{" + std::to_string(row) + "," + std::to_string(column) + "}"; };
  terminal.foreground = [](int colour) { return "{f" + std::to_string(colour) + "}"; };
  terminal.background = [](int colour) { return "{b" + std::to_string(colour) + "}"; };
  return terminal;
}

std::string spaces(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// A terminal that shows `model` in `size`, drawn from nothing.
TerminalState showing(const ScreenModel& model, const TerminalCapabilities& terminal, WindowSize size = {}) {
  return screen_update({}, model, size, terminal).after;
}

TEST(ScreenDiffTest, DrawsAllOfTheFirstScreenFromACleanedOne) {
  std::string rows = spaces(80);
  for (int row = 1; row < 25; ++row) rows += "{" + std::to_string(row) + ",0}" + spaces(80);
  const ScreenUpdate update = screen_update({}, ScreenModel(), {}, marked(Kind::colours16));
  EXPECT_EQ(update.bytes, "{off}{clear}{f7}{b0}" + rows + "{0,0}{cursor}{underline}");
  EXPECT_TRUE(update.changed);
  // Without colours a blank screen needs no pen at all.
  EXPECT_EQ(screen_update({}, ScreenModel(), {}, marked(Kind::monochrome)).bytes,
            "{off}{clear}" + rows + "{0,0}{cursor}{underline}");
}

// One change to a blank screen: text written at a place in colours, and where the cursor ends.
struct ChangeCase {
  const char* name;
  Kind kind;
  int row, column, foreground, background;
  std::string text;  // code page 437
  bool cursor_visible;
  std::string bytes;
};

TEST(ScreenDiffTest, SendsOnlyWhatChanged) {
  const ChangeCase cases[] = {
      {"where the cursor stands",       Kind::colours16, 1, 1, 7, 0, "A", true, "A"},
      {"elsewhere, in new colours",     Kind::colours16, 3, 5, 14, 1, "B", true, "{2,4}{f11}{b4}B"},
      {"unchanged colours kept",        Kind::colours16, 3, 5, 14, 1, "BC", true, "{2,4}{f11}{b4}BC"},
      {"a blank where one was",         Kind::colours16, 2, 1, 7, 0, " X", true, "{1,1}X"},
      {"bright as bold with 8 colours", Kind::colours8, 3, 5, 14, 1, "B", true, "{2,4}{bold}{f3}{b4}B"},
      {"blinking",                      Kind::colours16, 1, 1, 20, 1, "X", true, "{blink}{f1}{b4}X"},
      {"light background reversed",     Kind::monochrome, 1, 1, 0, 7, "X", true, "{rev}X"},
      {"dark text reversed",            Kind::monochrome, 1, 1, 0, 1, "X", true, "{rev}X"},
      {"bright text bold",              Kind::monochrome, 1, 1, 14, 1, "X", true, "{bold}X"},
      {"a line in UTF-8",               Kind::colours16, 1, 1, 7, 0, "\xC4\xDB", true, "\xE2\x94\x80\xE2\x96\x88"},
      {"a line from the set",           Kind::narrow, 1, 1, 7, 0, "\xC4\xC4" "A", true, "{acs}QQ{/acs}A"},
      {"a line the set lacks",          Kind::narrow, 1, 1, 7, 0, "\xB3\xDA", true, "|+"},
      {"no way to the set",             Kind::narrow_no_switch, 1, 1, 7, 0, "\xC4\xB0\xDB", true, "-:#"},
      {"no narrow form",                Kind::narrow, 1, 1, 7, 0, "\x81", true, "?"},
      {"column 80, cursor shown on it", Kind::colours16, 1, 80, 7, 0, "Z", true, "{0,79}Z{0,79}"},
      {"the cursor moved",              Kind::colours16, 10, 20, 7, 0, "", true, "{9,19}"},
      {"the cursor hidden",             Kind::colours16, 10, 20, 7, 0, "", false, "{/cursor}"},
  };
  for (const ChangeCase& test : cases) {
    SCOPED_TRACE(test.name);
    const TerminalCapabilities terminal = marked(test.kind);
    ScreenModel next;
    const TerminalState last = showing(next, terminal);
    next.locate(test.row, test.column, test.cursor_visible);
    next.set_colours(test.foreground, test.background, std::nullopt);
    next.write(test.text, LineEnd::stay);
    const ScreenUpdate update = screen_update(last, next, {}, terminal);
    EXPECT_EQ(update.bytes, test.bytes);
    EXPECT_TRUE(update.changed);
    // The state it leaves is the one the next update starts from: the same screen again costs nothing.
    EXPECT_EQ(screen_update(update.after, next, {}, terminal).bytes, "");
  }
}

TEST(ScreenDiffTest, TakesEveryAttributeOffAtOnceAndSetsTheColoursAgain) {
  const TerminalCapabilities terminal = marked(Kind::colours8);
  ScreenModel next;
  const TerminalState last = showing(next, terminal);
  next.set_colours(15, 0, std::nullopt);
  next.write("B", LineEnd::stay);
  next.set_colours(7, 0, std::nullopt);
  next.write("C", LineEnd::stay);
  EXPECT_EQ(screen_update(last, next, {}, terminal).bytes, "{bold}B{off}{f7}{b0}C");
}

TEST(ScreenDiffTest, SendsNothingForAScreenThatShowsAlike) {
  const TerminalCapabilities terminal = marked(Kind::colours16);
  ScreenModel last;
  last.locate(1, 80, std::nullopt);
  last.write("Z", LineEnd::stay);  // the cursor stands past column 80, and shows on it
  ScreenModel next = last;
  next.locate(1, 80, std::nullopt);
  const ScreenUpdate update = screen_update(showing(last, terminal), next, {}, terminal);
  EXPECT_EQ(update.bytes, "");
  EXPECT_FALSE(update.changed);
}

TEST(ScreenDiffTest, ShowsTheCursorShapeEachTimeTheCursorComesBack) {
  for (Kind kind : {Kind::colours16, Kind::no_cursor_shape}) {
    const TerminalCapabilities terminal = marked(kind);
    ScreenModel screen;
    TerminalState state = showing(screen, terminal);
    screen.locate(1, 1, false);
    state = screen_update(state, screen, {}, terminal).after;
    screen.locate(1, 1, true);
    EXPECT_EQ(screen_update(state, screen, {}, terminal).bytes,
              kind == Kind::colours16 ? "{cursor}{underline}" : "{cursor}");
  }
}

TEST(ScreenDiffTest, DrawsTheBorderRightOfAndBelowTheScreen) {
  const TerminalCapabilities terminal = marked(Kind::colours16);
  const WindowSize window{27, 82};
  ScreenModel next;
  const TerminalState last = showing(next, terminal, window);
  next.set_colours(7, 0, 1);
  std::string border = "{0,80}{f0}{b4}  ";
  for (int row = 1; row < 25; ++row) border += "{" + std::to_string(row) + ",80}  ";
  border += "{25,0}" + spaces(82) + "{26,0}" + spaces(82);
  // The cursor is lost at the right margin, so it is placed again.
  EXPECT_EQ(screen_update(last, next, window, terminal).bytes, border + "{0,0}");
}

TEST(ScreenDiffTest, AWindowTooSmallShowsItsSizeOnceAndTheScreenWhenLargeEnough) {
  const TerminalCapabilities terminal = marked(Kind::colours16);
  ScreenModel screen;
  ScreenUpdate update = screen_update({}, screen, {20, 60}, terminal);
  EXPECT_EQ(update.bytes, "{off}{clear}{10,10}Window 60x20; it must be at least 80x25{/cursor}");
  EXPECT_TRUE(update.after.notice_shown);

  screen.write("A", LineEnd::stay);
  update = screen_update(update.after, screen, {20, 60}, terminal);
  EXPECT_EQ(update.bytes, "");
  EXPECT_TRUE(update.changed);

  // Narrower than the line: as much of it as fits.
  EXPECT_EQ(screen_repaint(update.after, {10, 10}, terminal).bytes, "{off}{clear}{5,0}Window 10x{/cursor}");

  // Large enough again: the latest screen, all of it, and the cursor shown.
  update = screen_repaint(update.after, {}, terminal);
  EXPECT_TRUE(update.bytes.starts_with("{off}{clear}{f7}{b0}A "));
  EXPECT_TRUE(update.bytes.ends_with("{0,1}{cursor}{underline}"));
  EXPECT_FALSE(update.after.notice_shown);
  EXPECT_EQ(update.bytes, screen_update({}, screen, {}, terminal).bytes);
}

TEST(ScreenDiffTest, RepaintsAllOfTheLastScreenAsIfNothingWereKnown) {
  const TerminalCapabilities terminal = marked(Kind::colours16);
  ScreenModel screen;
  screen.set_colours(14, 1, std::nullopt);
  screen.write("A", LineEnd::stay);
  const ScreenUpdate repaint = screen_repaint(showing(screen, terminal), {}, terminal);
  EXPECT_EQ(repaint.bytes, screen_update({}, screen, {}, terminal).bytes);
  // What it drew is known again: the same screen next costs nothing.
  EXPECT_EQ(screen_update(repaint.after, screen, {}, terminal).bytes, "");
  // Before the first screen there is nothing to repaint.
  EXPECT_EQ(screen_repaint({}, {}, terminal).bytes, "");
}

TEST(ScreenDiffTest, NumbersColoursAsTheTerminalDoes) {
  // Text mode's blue is the terminal's 4; the bright ones keep their own numbers only from 16 on.
  EXPECT_EQ(terminal_colour(1, 16), 4);
  EXPECT_EQ(terminal_colour(6, 8), 3);
  EXPECT_EQ(terminal_colour(9, 16), 12);
  EXPECT_EQ(terminal_colour(9, 8), 4);
}

}  // namespace
}  // namespace sumforge
