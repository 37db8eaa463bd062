// What a terminal is sent to bring it from what it shows to the next screen, as plain data: the
// last screen, the next one and what the terminal type can do go in, the bytes come out, so that
// every case is a test with no terminal. Only the cells that changed are drawn, an unchanged colour
// is not set again, and the terminal is not set back to its normal colours after every change.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "runtime/screen_model.h"

namespace sumforge {

// What a terminal type can do, as far as drawing goes: the strings of its terminal database,
// ready to send; empty where the type has none.
struct TerminalCapabilities {
  int colours = 0;               // how many it has; 0 when it cannot set both colours
  bool unicode = false;          // it takes UTF-8; otherwise one byte a cell, lines from its line-drawing set
  std::string line_drawing_set;  // acsc: pairs of a VT100 line-drawing letter and its own for it
  std::string clear_screen;      // also homes the cursor
  std::string attributes_off;    // sgr0: every attribute, the colours and the line-drawing set
  std::string bold;
  std::string blink;
  std::string reverse;
  std::string line_drawing_on;  // smacs; without it the lines are drawn with + - | : #
  std::string line_drawing_off;
  std::string cursor_shown;   // cnorm
  std::string cursor_hidden;  // civis
  std::string cursor_shape;   // the text-mode cursor (a blinking underline); empty when it has no shapes
  // The strings that take numbers. `move` is always given; the colours where `colours` is not 0.
  std::function<std::string(int row, int column)> move;  // 0-based
  std::function<std::string(int colour)> foreground;
  std::function<std::string(int colour)> background;
};

// The terminal's number for text-mode colour `number` (0-15), on a terminal of `colours` colours:
// with fewer than 16, the bright colours take the numbers of their dark forms.
int terminal_colour(int number, int colours);

struct WindowSize {
  int rows = kScreenRows;
  int columns = kScreenColumns;
};

// What the terminal's state is taken to be: colours as the terminal numbers them (-1 for its
// normal ones), attributes, and the line-drawing set.
struct TerminalPen {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool line_drawing = false;
  bool operator==(const TerminalPen&) const = default;
};

struct CursorPlace {
  int row = 0;  // 0-based
  int column = 0;
  bool operator==(const CursorPlace&) const = default;
};

// The terminal as the bytes sent so far left it; nullopt where that is not known (at the start, and
// after a resize or a stop, when anything may have happened to it).
struct TerminalState {
  std::optional<ScreenModel> screen;  // what it shows, or would but for the window's size
  bool notice_shown = false;          // the window is too small: the size notice stands in for `screen`
  std::optional<TerminalPen> pen;
  std::optional<CursorPlace> cursor;
  std::optional<bool> cursor_shown;
};

struct ScreenUpdate {
  std::string bytes;
  TerminalState after;
  bool changed = false;  // the next screen shows otherwise than the last (also when the notice hides it)
};

// The bytes that bring the terminal from `last` to `next` in a window of `size`: nothing when
// `next` shows as the last screen did; all of it when the last is not known or was hidden by the
// notice; else the cells that changed, the border when it changed, and the cursor. A window smaller
// than 80x25 gets instead one line that gives its size and the size needed, once.
ScreenUpdate screen_update(const TerminalState& last, const ScreenModel& next, WindowSize size,
                           const TerminalCapabilities& terminal);

// The bytes that draw the last screen (or the size notice) again, in a window of `size`, when the
// terminal's state is lost: after a resize, or when the program takes the terminal back after a
// stop. Nothing before the first screen, unless the window is too small for it.
ScreenUpdate screen_repaint(const TerminalState& last, WindowSize size, const TerminalCapabilities& terminal);

}  // namespace sumforge
