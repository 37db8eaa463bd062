// The terminal as curses drives it: draws the 80x25 screen model with its colours, border and
// cursor, and hands over what the keyboard sends.
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>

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
  // type is unknown.
  void start();
  // Leaves the terminal as start() found it; nothing when not started.
  void stop();

  // Brings the terminal up to date with `model`, redrawing only the cells that changed.
  void show(const ScreenModel& model);
  // The next code from curses' queue, nullopt when none is waiting. Never waits longer than an
  // escape sequence takes to arrive. A resize repaints the terminal and is not handed over.
  std::optional<InputCode> read_code();

 private:
  void draw(const ScreenModel& model, bool everything);
  void draw_border(int border);
  void repaint();

  ::screen* screen_ = nullptr;
  termios settings_before_{};
  bool unicode_ = false;
  bool colours_ = false;
  std::optional<ScreenModel> shown_;  // what the terminal shows now
  int shown_border_ = -1;
};

}  // namespace sumforge
