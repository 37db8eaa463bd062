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

#include "runtime/real/curses_terminal_strings.h"
#include "runtime/real/curses_terminal_type.h"
#include "runtime/real/signals.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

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

void write_out(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A terminal that takes no more output has nobody to show it to.
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// A terminal string with its padding worked out; empty when the terminal has none.
std::string terminal_string(const char* text) {
  std::string result;
  append(result, text);
  return result;
}

WindowSize window_size() { return {LINES, COLS}; }

// What the terminal type that curses set up can do, for drawing the screen on it.
TerminalCapabilities read_capabilities(bool unicode) {
  TerminalCapabilities terminal;
  int colours = tigetnum("colors");
  terminal.colours = capability("setaf") != nullptr && capability("setab") != nullptr && colours >= 8 ? colours : 0;
  terminal.unicode = unicode;
  const char* line_drawing_set = capability("acsc");
  terminal.line_drawing_set = line_drawing_set != nullptr ? line_drawing_set : "";
  terminal.clear_screen = terminal_string(capability("clear"));
  terminal.attributes_off = terminal_string(capability("sgr0"));
  terminal.bold = terminal_string(capability("bold"));
  terminal.blink = terminal_string(capability("blink"));
  terminal.reverse = terminal_string(capability("rev"));
  terminal.line_drawing_on = terminal_string(capability("smacs"));
  terminal.line_drawing_off = terminal_string(capability("rmacs"));
  terminal.cursor_shown = terminal_string(capability("cnorm"));
  terminal.cursor_hidden = terminal_string(capability("civis"));
  if (const char* shape = capability("Ss")) terminal.cursor_shape = terminal_string(tiparm(shape, kBlinkingUnderline));
  // Each call expands its string anew: tiparm's result lasts only until its next call.
  terminal.move = [cup = std::string(capability("cup"))](int row, int column) {
    return terminal_string(tiparm(cup.c_str(), row, column));
  };
  if (terminal.colours != 0) {
    terminal.foreground = [setaf = std::string(capability("setaf"))](int colour) {
      return terminal_string(tiparm(setaf.c_str(), colour));
    };
    terminal.background = [setab = std::string(capability("setab"))](int colour) {
      return terminal_string(tiparm(setab.c_str(), colour));
    };
  }
  return terminal;
}

}  // namespace

CursesTerminal::~CursesTerminal() { stop(); }

void CursesTerminal::start() {
  if (started()) return;
  std::setlocale(LC_ALL, "");
  // Numbers are read and written in their C form whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  const bool unicode = std::string_view(nl_langinfo(CODESET)) == "UTF-8";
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
  capabilities_ = read_capabilities(unicode);
  palette_changed_ = capabilities_.colours >= 16 && tigetflag("ccc") > 0 && capability("initc") != nullptr &&
                     capability("oc") != nullptr;
  cursor_shape_ = capability("Ss");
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
  state_ = TerminalState{};
}

std::array<int, 16> CursesTerminal::changed_colours() const {
  std::array<int, 16> colours{};
  for (int colour = 0; colour < 16; ++colour)
    colours[static_cast<std::size_t>(colour)] = terminal_colour(colour, capabilities_.colours);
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
    append(result, tiparm(capability("initc"), terminal_colour(colour, capabilities_.colours), thousandths(red),
                          thousandths(green), thousandths(blue)));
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
  state_ = TerminalState{};
}

bool CursesTerminal::show(const ScreenModel& model) {
  follow_resize();
  const ScreenUpdate update = screen_update(state_, model, window_size(), capabilities_);
  take(update);
  return update.changed;
}

void CursesTerminal::take(const ScreenUpdate& update) {
  output_ += update.bytes;
  state_ = update.after;
  flush();
}

void CursesTerminal::flush() {
  write_out(output_);
  output_.clear();
}

void CursesTerminal::follow_resize() {
  bool resumed = take_resume();
  if (!take_resize() && !resumed) return;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
    wnoutrefresh(stdscr);
  }
  take(screen_repaint(state_, window_size(), capabilities_));
}

void CursesTerminal::take_late_answer(std::string_view answer) {
  if (!started() || !palette_changed_ || !palette_as_xterm_) return;
  // The terminal answers its questions in turn, before the suite's colours that followed them: a
  // late answer is still the colour as it was. One found already is kept.
  const PaletteAnswers answers = read_palette_answers("\x1b]" + std::string(answer) + "\a");
  const std::array<int, 16> changed = changed_colours();
  bool found_more = false;
  for (const auto& [colour, value] : answers.colours) {
    if (std::find(changed.begin(), changed.end(), colour) == changed.end()) continue;
    found_more = palette_found_.emplace(colour, value).second || found_more;
  }
  if (found_more) replace_crash_exit_strings(exit_strings());
}

std::optional<InputCode> CursesTerminal::read_code() {
  wint_t value = 0;
  int result = wget_wch(stdscr, &value);
  if (result == ERR) return std::nullopt;
  return InputCode{result == KEY_CODE_YES, static_cast<std::uint32_t>(value)};
}

}  // namespace sumforge
