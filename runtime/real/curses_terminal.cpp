#include "runtime/real/curses_terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termcap.h>  // tputs, without term.h's macros named like capabilities (columns, ...)
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/cp437.h"
#include "runtime/real/curses_terminal_strings.h"
#include "runtime/real/curses_terminal_type.h"
#include "runtime/real/signals.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

using Pen = CursesTerminal::Pen;

// Text mode numbers its colours with blue as the lowest bit, the terminal (as ANSI) with red.
constexpr std::array<int, 8> kTerminalColours = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kEscapeDelayMilliseconds = 25;
// How long a terminal that does not answer the palette questions holds the start: every terminal
// answers the attributes' request that follows them within a few milliseconds, so this is only
// for one that does not.
constexpr std::chrono::milliseconds kPaletteAnswerWait{200};

// The text-mode palette, as red, green and blue from 0 to 255.
constexpr std::array<std::array<int, 3>, 16> kTextModePalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// DECSCUSR's blinking underline, and the terminal's own shape.
constexpr int kBlinkingUnderline = 3;
constexpr int kTerminalCursor = 0;

const char* capability(const char* name) {
  const char* text = tigetstr(name);
  return text == reinterpret_cast<const char*>(-1) ? nullptr : text;
}

// tputs hands over its output one character at a time.
std::string* captured_output = nullptr;
int capture_character(int character) {
  *captured_output += static_cast<char>(character);
  return character;
}

// Appends a terminal string, padding worked out; nothing when the terminal has none.
void append(std::string& output, const char* text) {
  if (text == nullptr) return;
  captured_output = &output;
  tputs(text, 1, capture_character);
  captured_output = nullptr;
}

int terminal_colour(int number, int colours) {
  int colour = kTerminalColours[static_cast<std::size_t>(number & 7)];
  return number >= 8 && colours >= 16 ? colour + 8 : colour;
}

// How light a text-mode colour looks, for showing colours as normal or reverse video.
int lightness(int colour) {
  int red = colour & 4 ? 30 : 0, green = colour & 2 ? 59 : 0, blue = colour & 1 ? 11 : 0;
  return 2 * (red + green + blue) + (colour >= 8 ? 100 : 0);
}

Pen colour_pen(int foreground, int background, bool blink, int colours) {
  Pen pen;
  pen.foreground = terminal_colour(foreground, colours);
  pen.background = terminal_colour(background, colours);
  pen.blink = blink;
  // With eight colours the bright foregrounds are the bold forms of the dark ones.
  pen.bold = foreground >= 8 && colours < 16;
  return pen;
}

// Without colours, every colour role must still stand out from the text on the screen's blue or
// black: cells on any other background are reversed, as is text darker than its background.
Pen monochrome_pen(const Cell& cell) {
  Pen pen;
  pen.blink = cell.blink;
  bool dark_background = cell.background == 0 || cell.background == 1;
  pen.reverse = !dark_background || lightness(cell.background) > lightness(cell.foreground);
  pen.bold = cell.foreground >= 8;
  return pen;
}

void append_utf8(std::string& output, char32_t glyph) {
  if (glyph < 0x80) {
    output += static_cast<char>(glyph);
  } else if (glyph < 0x800) {
    output += static_cast<char>(0xC0 | (glyph >> 6));
    output += static_cast<char>(0x80 | (glyph & 0x3F));
  } else {
    output += static_cast<char>(0xE0 | (glyph >> 12));
    output += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
    output += static_cast<char>(0x80 | (glyph & 0x3F));
  }
}

void write_out(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A terminal that takes no more output has nobody to show it to.
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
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
  // Curses only reads here: its window is marked as shown, so that reading never draws it.
  wnoutrefresh(stdscr);
  int colours = tigetnum("colors");
  colours_ = capability("setaf") != nullptr && capability("setab") != nullptr && colours >= 8 ? colours : 0;
  palette_changed_ = colours_ >= 16 && tigetflag("ccc") > 0 && capability("initc") != nullptr &&
                     capability("oc") != nullptr;
  cursor_shape_ = capability("Ss");
  const char* line_drawing_set = capability("acsc");
  line_drawing_set_ = line_drawing_set != nullptr ? line_drawing_set : "";
  line_drawing_switch_ = capability("smacs") != nullptr;
  palette_as_xterm_ = palette_changed_ && sets_colours_as_xterm(capability("initc"));
  palette_found_.clear();
  if (palette_as_xterm_) find_own_palette();
  termios program_settings{};
  tcgetattr(STDIN_FILENO, &program_settings);
  std::string enter_strings;
  append(enter_strings, capability("smcup"));
  append(enter_strings, capability("smkx"));
  arm_crash_restore(STDIN_FILENO, settings_before_, program_settings, STDOUT_FILENO, exit_strings(),
                    enter_strings + palette_strings());
  output_ = palette_strings();
  shown_.reset();
  notice_shown_ = false;
  shown_border_ = -1;
  pen_.reset();
  cursor_row_.reset();
  cursor_shown_.reset();
}

std::array<int, 16> CursesTerminal::changed_colours() const {
  std::array<int, 16> colours{};
  for (int colour = 0; colour < 16; ++colour) colours[static_cast<std::size_t>(colour)] = terminal_colour(colour, colours_);
  return colours;
}

// Asks the terminal what its colours are, so that they come back as they were: a palette a theme
// set at run time is not the terminal's default, which is all that a reset gives back.
void CursesTerminal::find_own_palette() {
  write_out(palette_questions(changed_colours()));
  const auto deadline = std::chrono::steady_clock::now() + kPaletteAnswerWait;
  std::string received;
  PaletteAnswers answers;
  while (!answers.complete) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd keyboard{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&keyboard, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (keyboard.revents & POLLIN) == 0) break;
    char buffer[512];
    ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    received.append(buffer, static_cast<std::size_t>(count));
    answers = read_palette_answers(received);
  }
  palette_found_ = answers.colours;
  // Keys typed meanwhile go to the program as if curses had read them; its queue gives back the
  // last one put in first.
  for (auto key = answers.other.rbegin(); key != answers.other.rend(); ++key) ungetch(static_cast<unsigned char>(*key));
}

std::string CursesTerminal::palette_strings() const {
  std::string result;
  if (!palette_changed_) return result;
  // The terminal counts a colour's parts in thousandths; rounded up, so that terminals which scale
  // back to 255 by truncating (xterm's initc) get the exact value.
  auto thousandths = [](int part) { return (part * 1000 + 254) / 255; };
  for (int colour = 0; colour < 16; ++colour) {
    const auto& [red, green, blue] = kTextModePalette[static_cast<std::size_t>(colour)];
    append(result, tiparm(capability("initc"), terminal_colour(colour, colours_), thousandths(red), thousandths(green),
                          thousandths(blue)));
  }
  return result;
}

// The strings that give the terminal back as it was: the palette and the cursor's shape first,
// then those for leaving the suite's screen.
std::string CursesTerminal::exit_strings() const {
  std::string result = own_palette_and_cursor();
  for (const char* name : {"sgr0", "op", "cnorm", "rmkx", "rmcup"}) append(result, capability(name));
  return result;
}

std::string CursesTerminal::own_palette_and_cursor() const {
  std::string result;
  if (palette_changed_) {
    std::string reset_all;
    append(reset_all, capability("oc"));
    result += palette_restoring(reset_all, palette_as_xterm_, changed_colours(), palette_found_);
  }
  if (cursor_shape_ != nullptr) append(result, tiparm(cursor_shape_, kTerminalCursor));
  return result;
}

void CursesTerminal::stop() {
  if (!started()) return;
  disarm_crash_restore();
  append(output_, capability("sgr0"));
  output_ += own_palette_and_cursor();
  append(output_, capability("cnorm"));
  flush();
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &settings_before_);
  shown_.reset();
}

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
  flush();
  return true;
}

void CursesTerminal::flush() {
  write_out(output_);
  output_.clear();
}

bool CursesTerminal::fits() const { return LINES >= kScreenRows && COLS >= kScreenColumns; }

void CursesTerminal::draw(const ScreenModel& model, bool everything) {
  if (everything) {
    set_pen(Pen{});
    append(output_, capability("clear"));
    cursor_row_ = 0;
    cursor_column_ = 0;
  }
  if (everything || model.border() != shown_border_) draw_border(model.border());
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = model.cell(row, column);
      if (!everything && shown_->cell(row, column) == cell) continue;
      Pen pen = colours_ ? colour_pen(cell.foreground, cell.background, cell.blink, colours_) : monochrome_pen(cell);
      std::string glyph;
      if (unicode_) {
        append_utf8(glyph, cp437_to_unicode(cell.character));
      } else {
        const NarrowGlyph narrow = narrow_glyph(cell.character, line_drawing_set_, line_drawing_switch_);
        glyph = narrow.character;
        pen.line_drawing = narrow.line_drawing;
      }
      move_to(row - 1, column - 1);
      put(pen, glyph, 1);
    }
  }
  // After a character in column 80 the cursor stands past the line's end; it shows on column 80.
  if (model.cursor_visible()) move_to(model.cursor_row() - 1, std::min(model.cursor_column(), kScreenColumns) - 1);
  show_cursor(model.cursor_visible());
}

void CursesTerminal::draw_border(int border) {
  shown_border_ = border;
  Pen pen = colours_ ? colour_pen(0, border, false, colours_) : Pen{};
  for (int row = 0; row < LINES; ++row) {
    int first = row < kScreenRows ? kScreenColumns : 0;
    if (first >= COLS) continue;
    move_to(row, first);
    put(pen, std::string(static_cast<std::size_t>(COLS - first), ' '), COLS - first);
  }
}

void CursesTerminal::move_to(int row, int column) {
  if (cursor_row_ == row && cursor_column_ == column) return;
  append(output_, tiparm(capability("cup"), row, column));
  cursor_row_ = row;
  cursor_column_ = column;
}

// Writes `text` at the cursor in `pen`: one cell's glyph, or `cells` characters of one byte each.
void CursesTerminal::put(const Pen& pen, std::string_view text, int cells) {
  set_pen(pen);
  output_ += text;
  cursor_column_ += cells;
  // At the right margin terminals differ in where the cursor goes next.
  if (cursor_column_ >= COLS) cursor_row_.reset();
}

void CursesTerminal::set_pen(const Pen& pen) {
  // Attributes go off only all at once (sgr0), which also resets the colours and the character set.
  if (!pen_ || (pen_->bold && !pen.bold) || (pen_->blink && !pen.blink) || (pen_->reverse && !pen.reverse)) {
    append(output_, capability("sgr0"));
    pen_ = Pen{};
  }
  if (pen.bold && !pen_->bold) append(output_, capability("bold"));
  if (pen.blink && !pen_->blink) append(output_, capability("blink"));
  if (pen.reverse && !pen_->reverse) append(output_, capability("rev"));
  if (pen.line_drawing != pen_->line_drawing) append(output_, capability(pen.line_drawing ? "smacs" : "rmacs"));
  if (pen.foreground >= 0 && pen.foreground != pen_->foreground) {
    append(output_, tiparm(capability("setaf"), pen.foreground));
  }
  if (pen.background >= 0 && pen.background != pen_->background) {
    append(output_, tiparm(capability("setab"), pen.background));
  }
  *pen_ = pen;
}

void CursesTerminal::show_size_notice() {
  const std::string notice = "Window " + std::to_string(COLS) + "x" + std::to_string(LINES) +
                             "; it must be at least " + std::to_string(kScreenColumns) + "x" +
                             std::to_string(kScreenRows);
  set_pen(Pen{});
  append(output_, capability("clear"));
  int width = std::min(static_cast<int>(notice.size()), COLS);
  cursor_row_.reset();
  move_to(LINES / 2, (COLS - width) / 2);
  put(Pen{}, std::string_view(notice).substr(0, static_cast<std::size_t>(width)), width);
  cursor_row_.reset();
  show_cursor(false);
  shown_border_ = -1;
}

void CursesTerminal::show_cursor(bool visible) {
  if (cursor_shown_ == visible) return;
  cursor_shown_ = visible;
  append(output_, capability(visible ? "cnorm" : "civis"));
  // Showing the cursor resets its blinking on some terminals, so the shape follows each time.
  if (visible && cursor_shape_ != nullptr) append(output_, tiparm(cursor_shape_, kBlinkingUnderline));
}

void CursesTerminal::follow_resize() {
  bool resumed = take_resume();
  if (!take_resize() && !resumed) return;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
    wnoutrefresh(stdscr);
  }
  repaint();
}

void CursesTerminal::repaint() {
  pen_.reset();
  cursor_row_.reset();
  cursor_shown_.reset();
  notice_shown_ = !fits();
  if (notice_shown_) {
    show_size_notice();
  } else if (shown_) {
    draw(*shown_, true);
  }
  flush();
}

std::optional<InputCode> CursesTerminal::read_code() {
  wint_t value = 0;
  int result = wget_wch(stdscr, &value);
  if (result == ERR) return std::nullopt;
  return InputCode{result == KEY_CODE_YES, static_cast<std::uint32_t>(value)};
}

}  // namespace sumforge
