#include "runtime/real/curses_terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <termcap.h>  // tputs, without term.h's macros named like capabilities (columns, ...)
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/cp437.h"
#include "runtime/real/curses_terminal_type.h"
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

// Without colours, every colour role must still stand out from the text on the screen's blue or
// black: cells on any other background are reversed, as is text darker than its background.
Style monochrome_style(const Cell& cell) {
  Style style;
  if (cell.blink) style.attributes |= A_BLINK;
  bool dark_background = cell.background == 0 || cell.background == 1;
  if (!dark_background || lightness(cell.background) > lightness(cell.foreground)) style.attributes |= A_REVERSE;
  if (cell.foreground >= 8) style.attributes |= A_BOLD;
  return style;
}

// The line-drawing letter (of the VT100 set that terminfo's acsc maps) for a box-drawing or block
// character of code page 437; 0 for any other character. Double lines become single ones, the only
// kind that set has.
char line_drawing_letter(std::uint8_t character) {
  enum : unsigned { up = 1, down = 2, left = 4, right = 8 };
  // The arms of 0xB3 to 0xDA, in code page order.
  static constexpr std::array<unsigned, 40> kArms = {
      up | down,          up | down | left,   up | down | left,  up | down | left,   down | left,
      down | left,        up | down | left,   up | down,         down | left,        up | left,
      up | left,          up | left,          down | left,       up | right,         up | left | right,
      down | left | right, up | down | right, left | right,      up | down | left | right, up | down | right,
      up | down | right,  up | right,         down | right,      up | left | right,  down | left | right,
      up | down | right,  left | right,       up | down | left | right, up | left | right, up | left | right,
      down | left | right, down | left | right, up | right,      up | right,         down | right,
      down | right,       up | down | left | right, up | down | left | right, up | left, down | right,
  };
  if (character == 0xB0 || character == 0xB1 || character == 0xB2) return 'a';  // shades
  if (character == 0xDB) return '0';                                              // full block
  if (character < 0xB3 || character > 0xDA) return 0;
  switch (kArms[character - 0xB3]) {
    case left | right:
      return 'q';
    case up | down:
      return 'x';
    case down | right:
      return 'l';
    case down | left:
      return 'k';
    case up | right:
      return 'm';
    case up | left:
      return 'j';
    case up | down | right:
      return 't';
    case up | down | left:
      return 'u';
    case up | left | right:
      return 'v';
    case down | left | right:
      return 'w';
    default:
      return 'n';
  }
}

// Where the terminal cannot show Unicode: lines and blocks from its line-drawing set (curses puts
// ASCII in for a terminal without one), printable ASCII as it is, anything else unknown.
std::pair<wchar_t, attr_t> narrow_glyph(std::uint8_t character) {
  if (char letter = line_drawing_letter(character)) {
    chtype drawn = acs_map[static_cast<unsigned char>(letter)];
    return {static_cast<wchar_t>(drawn & A_CHARTEXT), drawn & A_ATTRIBUTES};
  }
  if (character >= 0x20 && character < 0x7F) return {static_cast<wchar_t>(character), A_NORMAL};
  return {L'?', A_NORMAL};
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

const char* capability(const char* name) {
  const char* text = tigetstr(name);
  return text == reinterpret_cast<const char*>(-1) ? nullptr : text;
}

// The text-mode palette, as red, green and blue from 0 to 255.
constexpr std::array<std::array<int, 3>, 16> kTextModePalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// Curses counts a colour's parts in thousandths; rounded up, so that terminals which scale back
// to 255 by truncating (xterm's initc) get the exact value.
short thousandths(int part) { return static_cast<short>((part * 1000 + 254) / 255); }

// The terminal can take the text-mode palette and give its own back (terminfo's oc).
bool can_change_palette() { return can_change_color() && COLORS >= 16 && capability("oc") != nullptr; }

// DECSCUSR's blinking underline, and the terminal's own shape.
constexpr int kBlinkingUnderline = 3;
constexpr int kTerminalCursor = 0;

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
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') throw RuntimeFault("TERM is not set: it names the type of the terminal");
  switch (look_up_terminal_type(type)) {
    case TerminalTypeFit::unknown:
      throw RuntimeFault(std::string("Unknown terminal type: ") + type);
    case TerminalTypeFit::cannot_place_cursor:
      throw RuntimeFault(std::string("Terminal type ") + type + " cannot place the cursor");
    case TerminalTypeFit::usable:
      break;
  }
  // The size comes from the terminal itself; LINES and COLUMNS in the environment do not count.
  use_env(TRUE);
  use_tioctl(TRUE);
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) throw RuntimeFault(std::string("Unknown terminal type: ") + type);
  set_term(screen_);
  // cbreak, not raw: Ctrl-C stays the terminal's break key and raises SIGINT.
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(kEscapeDelayMilliseconds);
  colours_ = has_colors() && start_color() == OK;
  // Every cell has colours of its own; curses sets the terminal back to its normal ones after each
  // refresh, and the terminal's default colours are the shortest to set.
  if (colours_) use_default_colors();
  palette_changed_ = colours_ && can_change_palette();
  if (palette_changed_) {
    for (int colour = 0; colour < 16; ++colour) {
      const auto& [red, green, blue] = kTextModePalette[static_cast<std::size_t>(colour)];
      init_color(curses_colour(colour), thousandths(red), thousandths(green), thousandths(blue));
    }
  }
  cursor_shape_ = capability("Ss");
  arm_crash_restore(STDIN_FILENO, settings_before_, STDOUT_FILENO, exit_strings());
  shown_.reset();
  notice_shown_ = false;
  cursor_shown_.reset();
  shown_border_ = -1;
}

// The strings that give the terminal back as it was, padding worked out: the palette and the
// cursor's shape first, then curses' own for leaving its screen.
std::string CursesTerminal::exit_strings() const {
  std::string result = own_palette_and_cursor();
  captured_output = &result;
  for (const char* name : {"sgr0", "op", "cnorm", "rmkx", "rmcup"}) {
    if (const char* text = capability(name)) tputs(text, 1, capture_character);
  }
  captured_output = nullptr;
  return result;
}

std::string CursesTerminal::own_palette_and_cursor() const {
  std::string result;
  captured_output = &result;
  if (palette_changed_) tputs(capability("oc"), 1, capture_character);
  if (cursor_shape_ != nullptr) tputs(tiparm(cursor_shape_, kTerminalCursor), 1, capture_character);
  captured_output = nullptr;
  return result;
}

void CursesTerminal::write_out(const std::string& bytes) {
  std::string_view rest = bytes;
  while (!rest.empty()) {
    ssize_t written = write(STDOUT_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    // A terminal that takes no more output has nobody to show it to.
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

void CursesTerminal::stop() {
  if (!started()) return;
  disarm_crash_restore();
  write_out(own_palette_and_cursor());
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &settings_before_);
  shown_.reset();
}

namespace {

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

}  // namespace

bool CursesTerminal::show(const ScreenModel& model) {
  follow_resize();
  if (shown_ && same_picture(*shown_, model)) return false;
  if (fits()) {
    draw(model, !shown_ || notice_shown_);
  } else if (!notice_shown_) {
    show_size_notice();
  }
  notice_shown_ = !fits();
  shown_ = model;
  refresh();
  return true;
}

// Curses writes the strings it knows itself; the cursor's shape follows once its output is out.
void CursesTerminal::refresh() {
  wrefresh(stdscr);
  write_out(cursor_output_);
  cursor_output_.clear();
}

bool CursesTerminal::fits() const { return LINES >= kScreenRows && COLS >= kScreenColumns; }

void CursesTerminal::draw(const ScreenModel& model, bool everything) {
  if (everything || model.border() != shown_border_) draw_border(model.border());
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = model.cell(row, column);
      if (!everything && shown_->cell(row, column) == cell) continue;
      Style style = colours_ ? colour_style(cell.foreground, cell.background, cell.blink) : monochrome_style(cell);
      wchar_t glyph = static_cast<wchar_t>(cp437_to_unicode(cell.character));
      if (!unicode_) {
        auto [narrow, attributes] = narrow_glyph(cell.character);
        glyph = narrow;
        style.attributes |= attributes;
      }
      cchar_t character = make_cchar(glyph, style);
      mvwadd_wch(stdscr, row - 1, column - 1, &character);
    }
  }
  // After a character in column 80 the cursor stands past the line's end; it shows on column 80.
  wmove(stdscr, model.cursor_row() - 1, std::min(model.cursor_column(), kScreenColumns) - 1);
  show_cursor(model.cursor_visible());
}

void CursesTerminal::draw_border(int border) {
  shown_border_ = border;
  cchar_t blank = make_cchar(L' ', colours_ ? colour_style(0, border, false) : Style{});
  for (int row = 0; row < LINES; ++row) {
    int first = row < kScreenRows ? kScreenColumns : 0;
    if (first < COLS) mvwhline_set(stdscr, row, first, &blank, COLS - first);
  }
}

void CursesTerminal::show_size_notice() {
  const std::string notice = "Window " + std::to_string(COLS) + "x" + std::to_string(LINES) +
                             "; it must be at least " + std::to_string(kScreenColumns) + "x" +
                             std::to_string(kScreenRows);
  werase(stdscr);
  int width = std::min(static_cast<int>(notice.size()), COLS);
  mvwaddnstr(stdscr, LINES / 2, (COLS - width) / 2, notice.c_str(), width);
  show_cursor(false);
  shown_border_ = -1;
}

void CursesTerminal::show_cursor(bool visible) {
  if (cursor_shown_ == visible) return;
  cursor_shown_ = visible;
  curs_set(visible ? 1 : 0);
  // Showing the cursor resets its blinking on some terminals, so the shape follows each time.
  if (visible && cursor_shape_ != nullptr) {
    captured_output = &cursor_output_;
    tputs(tiparm(cursor_shape_, kBlinkingUnderline), 1, capture_character);
    captured_output = nullptr;
  }
}

void CursesTerminal::follow_resize() {
  if (!take_resize()) return;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  repaint();
}

void CursesTerminal::repaint() {
  clearok(curscr, TRUE);
  notice_shown_ = !fits();
  if (notice_shown_) {
    show_size_notice();
  } else if (shown_) {
    draw(*shown_, true);
  }
  refresh();
}

std::optional<InputCode> CursesTerminal::read_code() {
  wint_t value = 0;
  int result = wget_wch(stdscr, &value);
  if (result == ERR) return std::nullopt;
  return InputCode{result == KEY_CODE_YES, static_cast<std::uint32_t>(value)};
}

}  // namespace sumforge
