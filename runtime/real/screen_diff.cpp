#include "runtime/real/screen_diff.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "runtime/cp437.h"
#include "runtime/real/curses_terminal_strings.h"

namespace sumforge {
namespace {

// Text mode numbers its colours with blue as the lowest bit, the terminal (as ANSI) with red.
constexpr std::array<int, 8> kTerminalColours = {0, 4, 2, 6, 1, 5, 3, 7};

// How light a text-mode colour looks, for showing colours as normal or reverse video.
int lightness(int colour) {
  int red = colour & 4 ? 30 : 0, green = colour & 2 ? 59 : 0, blue = colour & 1 ? 11 : 0;
  return 2 * (red + green + blue) + (colour >= 8 ? 100 : 0);
}

TerminalPen colour_pen(int foreground, int background, bool blink, int colours) {
  TerminalPen pen;
  pen.foreground = terminal_colour(foreground, colours);
  pen.background = terminal_colour(background, colours);
  pen.blink = blink;
  // With eight colours the bright foregrounds are the bold forms of the dark ones.
  pen.bold = foreground >= 8 && colours < 16;
  return pen;
}

// Without colours, every colour role must still stand out from the text on the screen's blue or
// black: cells on any other background are reversed, as is text darker than its background.
TerminalPen monochrome_pen(const Cell& cell) {
  TerminalPen pen;
  pen.blink = cell.blink;
  bool dark_background = cell.background == 0 || cell.background == 1;
  pen.reverse = !dark_background || lightness(cell.background) > lightness(cell.foreground);
  pen.bold = cell.foreground >= 8;
  return pen;
}

// Whether the terminal would show `a` and `b` alike.
bool same_picture(const ScreenModel& a, const ScreenModel& b) {
  if (a.border() != b.border() || a.cursor_visible() != b.cursor_visible() || a.cursor_row() != b.cursor_row() ||
      std::min(a.cursor_column(), kScreenColumns) != std::min(b.cursor_column(), kScreenColumns)) {
    return false;
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (!(a.cell(row, column) == b.cell(row, column))) return false;
    }
  }
  return true;
}

bool fits(WindowSize size) { return size.rows >= kScreenRows && size.columns >= kScreenColumns; }

// The bytes of one update, and the terminal's state as they leave it.
class Drawing {
 public:
  Drawing(const TerminalState& last, WindowSize size, const TerminalCapabilities& terminal)
      : state_(last), size_(size), terminal_(terminal) {}

  // Draws `model` over the last screen, or on a cleared one when `everything`.
  void draw(const ScreenModel& model, bool everything) {
    if (everything) {
      set_pen(TerminalPen{});
      bytes_ += terminal_.clear_screen;
      state_.cursor = CursorPlace{};
    }
    if (everything || model.border() != state_.screen->border()) draw_border(model.border());
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const Cell& cell = model.cell(row, column);
        if (!everything && state_.screen->cell(row, column) == cell) continue;
        draw_cell(row - 1, column - 1, cell);
      }
    }
    // After a character in column 80 the cursor stands past the line's end; it shows on column 80.
    if (model.cursor_visible()) move_to(model.cursor_row() - 1, std::min(model.cursor_column(), kScreenColumns) - 1);
    show_cursor(model.cursor_visible());
  }

  void size_notice() {
    const std::string notice = "Window " + std::to_string(size_.columns) + "x" + std::to_string(size_.rows) +
                               "; it must be at least " + std::to_string(kScreenColumns) + "x" +
                               std::to_string(kScreenRows);
    set_pen(TerminalPen{});
    bytes_ += terminal_.clear_screen;
    int width = std::min(static_cast<int>(notice.size()), size_.columns);
    state_.cursor.reset();
    move_to(size_.rows / 2, (size_.columns - width) / 2);
    put(TerminalPen{}, std::string_view(notice).substr(0, static_cast<std::size_t>(width)), width);
    state_.cursor.reset();
    show_cursor(false);
  }

  TerminalState& state() { return state_; }
  ScreenUpdate result(bool changed) { return {std::move(bytes_), state_, changed}; }

 private:
  void draw_cell(int row, int column, const Cell& cell) {
    TerminalPen pen = terminal_.colours ? colour_pen(cell.foreground, cell.background, cell.blink, terminal_.colours)
                                        : monochrome_pen(cell);
    std::string glyph;
    if (terminal_.unicode) {
      glyph = cp437_to_utf8(std::string_view(reinterpret_cast<const char*>(&cell.character), 1));
    } else {
      const NarrowGlyph narrow =
          narrow_glyph(cell.character, terminal_.line_drawing_set, !terminal_.line_drawing_on.empty());
      glyph = narrow.character;
      pen.line_drawing = narrow.line_drawing;
    }
    move_to(row, column);
    put(pen, glyph, 1);
  }

  // The window's cells right of the screen and below it, in the border's colour.
  void draw_border(int border) {
    TerminalPen pen = terminal_.colours ? colour_pen(0, border, false, terminal_.colours) : TerminalPen{};
    for (int row = 0; row < size_.rows; ++row) {
      int first = row < kScreenRows ? kScreenColumns : 0;
      if (first >= size_.columns) continue;
      move_to(row, first);
      put(pen, std::string(static_cast<std::size_t>(size_.columns - first), ' '), size_.columns - first);
    }
  }

  void move_to(int row, int column) {
    const CursorPlace place{row, column};
    if (state_.cursor == place) return;
    bytes_ += terminal_.move(row, column);
    state_.cursor = place;
  }

  // Writes `text` at the cursor in `pen`: one cell's glyph, or `cells` characters of one byte each.
  void put(const TerminalPen& pen, std::string_view text, int cells) {
    set_pen(pen);
    bytes_ += text;
    if (!state_.cursor) return;
    state_.cursor->column += cells;
    // At the right margin terminals differ in where the cursor goes next.
    if (state_.cursor->column >= size_.columns) state_.cursor.reset();
  }

  void set_pen(const TerminalPen& pen) {
    std::optional<TerminalPen>& now = state_.pen;
    // Attributes go off only all at once (sgr0), which also resets the colours and the character set.
    if (!now || (now->bold && !pen.bold) || (now->blink && !pen.blink) || (now->reverse && !pen.reverse)) {
      bytes_ += terminal_.attributes_off;
      now = TerminalPen{};
    }
    if (pen.bold && !now->bold) bytes_ += terminal_.bold;
    if (pen.blink && !now->blink) bytes_ += terminal_.blink;
    if (pen.reverse && !now->reverse) bytes_ += terminal_.reverse;
    if (pen.line_drawing != now->line_drawing) {
      bytes_ += pen.line_drawing ? terminal_.line_drawing_on : terminal_.line_drawing_off;
    }
    if (pen.foreground >= 0 && pen.foreground != now->foreground) bytes_ += terminal_.foreground(pen.foreground);
    if (pen.background >= 0 && pen.background != now->background) bytes_ += terminal_.background(pen.background);
    now = pen;
  }

  void show_cursor(bool visible) {
    if (state_.cursor_shown == visible) return;
    state_.cursor_shown = visible;
    bytes_ += visible ? terminal_.cursor_shown : terminal_.cursor_hidden;
    // Showing the cursor resets its blinking on some terminals, so the shape follows each time.
    if (visible) bytes_ += terminal_.cursor_shape;
  }

  TerminalState state_;
  std::string bytes_;
  WindowSize size_;
  const TerminalCapabilities& terminal_;
};

}  // namespace

int terminal_colour(int number, int colours) {
  int colour = kTerminalColours[static_cast<std::size_t>(number & 7)];
  return number >= 8 && colours >= 16 ? colour + 8 : colour;
}

ScreenUpdate screen_update(const TerminalState& last, const ScreenModel& next, WindowSize size,
                           const TerminalCapabilities& terminal) {
  if (last.screen && same_picture(*last.screen, next)) return {"", last, false};
  Drawing drawing(last, size, terminal);
  if (fits(size)) {
    drawing.draw(next, !last.screen || last.notice_shown);
  } else if (!last.notice_shown) {
    drawing.size_notice();
  }
  drawing.state().notice_shown = !fits(size);
  drawing.state().screen = next;
  return drawing.result(true);
}

ScreenUpdate screen_repaint(const TerminalState& last, WindowSize size, const TerminalCapabilities& terminal) {
  TerminalState forgotten;
  forgotten.screen = last.screen;
  forgotten.notice_shown = !fits(size);
  Drawing drawing(forgotten, size, terminal);
  if (forgotten.notice_shown) {
    drawing.size_notice();
  } else if (last.screen) {
    drawing.draw(*last.screen, true);
  }
  return drawing.result(false);
}

}  // namespace sumforge
