// The terminal: curses sets it up and reads the keyboard; the screen model is drawn with the
// terminal database's own strings (terminfo), in the bytes that screen_update gives for each change.
// Where the terminal can, it shows the text-mode palette and the text-mode cursor (a blinking
// underline) while it runs, and gets its own back when it stops.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/real/screen_diff.h"
#include "runtime/screen_model.h"

struct screen;  // curses' SCREEN

namespace sumforge {

// One thing the curses keyboard reader returned: a character, or a function-key code (KEY_*).
struct InputCode {
  bool is_key_code = false;
  std::uint32_t value = 0;
};

class CursesTerminal {
 public:
  CursesTerminal() = default;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;
  ~CursesTerminal();

  bool started() const { return screen_ != nullptr; }
  // Takes over the terminal on standard input and output. Throws RuntimeFault when the terminal
  // type is unknown or cannot place the cursor.
  void start();
  // Leaves the terminal as start() found it; nothing when not started.
  void stop();

  // Brings the terminal up to date with `model`, drawing only the cells that changed. Returns
  // whether anything the user sees changed. A window smaller than 80x25 shows instead one line
  // that gives its size and the size needed, until it is resized.
  bool show(const ScreenModel& model);
  // Repaints for a resize, or takes the terminal back after a stop (Ctrl-Z), that came since the
  // last look; nothing when none did.
  void follow_resize();
  // The next code from curses' queue, nullopt when none is waiting. Never waits longer than an
  // escape sequence takes to arrive.
  std::optional<InputCode> read_code();
  // A string the terminal sent after the start stopped waiting for its answers (the decoder's
  // next_answer): a colour's value it had before the suite, to be set back at the end.
  void take_late_answer(std::string_view answer);

 private:
  void take(const ScreenUpdate& update);
  void flush();
  std::array<int, 16> changed_colours() const;
  void find_own_palette();
  std::string palette_strings() const;
  std::string own_palette_and_cursor() const;
  std::string exit_strings() const;

  ::screen* screen_ = nullptr;
  termios settings_before_{};
  TerminalCapabilities capabilities_;
  bool palette_changed_ = false;
  bool palette_as_xterm_ = false;             // it takes OSC 104 for one colour and answers OSC 4 questions
  std::map<int, std::string> palette_found_;  // the colours as the terminal said they were at the start
  const char* cursor_shape_ = nullptr;        // the terminal's string that sets the cursor's shape
  TerminalState state_;                       // as the output so far left the terminal
  std::string output_;                        // what is yet to be written
};

}  // namespace sumforge
