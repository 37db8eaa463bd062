#include "runtime/real/curses_terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <termcap.h>  // tputs, without term.h's macros named like capabilities (columns, ...)
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/cp437.h"
#include "runtime/real/signals.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

// Text mode numbers its colours with blue as the lowest bit, curses (as ANSI) with red.
constexpr std::array<short, 8> kCursesColours = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
constexpr int kEscapeDelayMilliseconds = 25;

struct Style {
  attr_t attributes = A_NORMAL;
  short pair = 0;
};

short curses_colour(int number) {
  short colour = kCursesColours[static_cast<std::size_t>(number & 7)];
  return number >= 8 && COLORS >= 16 ? static_cast<short>(colour + 8) : colour;
}

Style colour_style(int foreground, int background, bool blink) {
  Style style;
  if (blink) style.attributes |= A_BLINK;
  // With eight colours the bright foregrounds are the bold forms of the dark ones.
  if (foreground >= 8 && COLORS < 16) style.attributes |= A_BOLD;
  int pair = alloc_pair(curses_colour(foreground), curses_colour(background));
  if (pair > 0) style.pair = static_cast<short>(pair);
  return style;
}

// How light a text-mode colour looks, for showing colours as normal or reverse video.
int lightness(int colour) {
  int red = colour & 4 ? 30 : 0, green = colour & 2 ? 59 : 0, blue = colour & 1 ? 11 : 0;
  return 2 * (red + green + blue) + (colour >= 8 ? 100 : 0);
}

// Without colours, text lighter than its background stays normal and darker text is reversed.
Style monochrome_style(const Cell& cell) {
  Style style;
  if (cell.blink) style.attributes |= A_BLINK;
  if (lightness(cell.background) > lightness(cell.foreground)) style.attributes |= A_REVERSE;
  if (cell.foreground >= 8) style.attributes |= A_BOLD;
  return style;
}

// Where the terminal cannot show Unicode: lines as ASCII strokes, anything else unknown.
wchar_t ascii_glyph(char32_t glyph) {
  if (glyph >= 0x20 && glyph < 0x7F) return static_cast<wchar_t>(glyph);
  if (glyph == U'\u2500') return L'-';
  if (glyph == U'\u2550') return L'=';
  if (glyph == U'\u2502' || glyph == U'\u2551') return L'|';
  if (glyph >= U'\u2500' && glyph <= U'\u257F') return L'+';
  return L'?';
}

cchar_t make_cchar(wchar_t glyph, Style style) {
  cchar_t result{};
  const wchar_t text[2] = {glyph, L'\0'};
  setcchar(&result, text, style.attributes, style.pair, nullptr);
  return result;
}

// tputs hands over its output one character at a time.
std::string* captured_output = nullptr;
int capture_character(int character) {
  *captured_output += static_cast<char>(character);
  return character;
}

// The terminal's strings for leaving curses' screen, padding worked out, for a crash to write.
std::string exit_strings() {
  std::string result;
  captured_output = &result;
  for (const char* capability : {"sgr0", "op", "cnorm", "rmkx", "rmcup"}) {
    const char* text = tigetstr(capability);
    if (text != nullptr && text != reinterpret_cast<const char*>(-1)) tputs(text, 1, capture_character);
  }
  captured_output = nullptr;
  return result;
}

}  // namespace

CursesTerminal::~CursesTerminal() { stop(); }

void CursesTerminal::start() {
  if (started()) return;
  std::setlocale(LC_ALL, "");
  // Numbers are read and written in their C form whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  unicode_ = std::string_view(nl_langinfo(CODESET)) == "UTF-8";
  if (tcgetattr(STDIN_FILENO, &settings_before_) != 0) {
    throw RuntimeFault(std::string("Cannot use the terminal: ") + std::strerror(errno));
  }
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    const char* type = std::getenv("TERM");
    throw RuntimeFault(std::string("Unknown terminal type: ") + (type ? type : ""));
  }
  set_term(screen_);
  // cbreak, not raw: Ctrl-C stays the terminal's break key and raises SIGINT.
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(kEscapeDelayMilliseconds);
  colours_ = has_colors() && start_color() == OK;
  arm_crash_restore(STDIN_FILENO, settings_before_, STDOUT_FILENO, exit_strings());
  shown_.reset();
  shown_border_ = -1;
}

void CursesTerminal::stop() {
  if (!started()) return;
  disarm_crash_restore();
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &settings_before_);
  shown_.reset();
}

void CursesTerminal::show(const ScreenModel& model) {
  draw(model, !shown_);
  shown_ = model;
  wrefresh(stdscr);
}

void CursesTerminal::draw(const ScreenModel& model, bool everything) {
  if (everything || model.border() != shown_border_) draw_border(model.border());
  int shown_rows = std::min(LINES, kScreenRows);
  int shown_columns = std::min(COLS, kScreenColumns);
  for (int row = 1; row <= shown_rows; ++row) {
    for (int column = 1; column <= shown_columns; ++column) {
      const Cell& cell = model.cell(row, column);
      if (!everything && shown_->cell(row, column) == cell) continue;
      char32_t glyph = cp437_to_unicode(cell.character);
      Style style = colours_ ? colour_style(cell.foreground, cell.background, cell.blink) : monochrome_style(cell);
      cchar_t character = make_cchar(unicode_ ? static_cast<wchar_t>(glyph) : ascii_glyph(glyph), style);
      mvwadd_wch(stdscr, row - 1, column - 1, &character);
    }
  }
  // After a character in column 80 the cursor stands past the line's end; it shows on column 80.
  int cursor_row = model.cursor_row() - 1;
  int cursor_column = std::min(model.cursor_column(), kScreenColumns) - 1;
  bool on_terminal = cursor_row < LINES && cursor_column < COLS;
  curs_set(model.cursor_visible() && on_terminal ? 1 : 0);
  if (on_terminal) wmove(stdscr, cursor_row, cursor_column);
}

void CursesTerminal::draw_border(int border) {
  shown_border_ = border;
  cchar_t blank = make_cchar(L' ', colours_ ? colour_style(0, border, false) : Style{});
  for (int row = 0; row < LINES; ++row) {
    int first = row < kScreenRows ? kScreenColumns : 0;
    if (first < COLS) mvwhline_set(stdscr, row, first, &blank, COLS - first);
  }
}

void CursesTerminal::repaint() {
  clearok(curscr, TRUE);
  if (shown_) draw(*shown_, true);
  wrefresh(stdscr);
}

std::optional<InputCode> CursesTerminal::read_code() {
  for (;;) {
    wint_t value = 0;
    int result = wget_wch(stdscr, &value);
    if (result == ERR) return std::nullopt;
    if (result == KEY_CODE_YES && value == KEY_RESIZE) {
      repaint();
      continue;
    }
    return InputCode{result == KEY_CODE_YES, static_cast<std::uint32_t>(value)};
  }
}

}  // namespace sumforge
