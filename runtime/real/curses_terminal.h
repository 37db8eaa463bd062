// The terminal as curses drives it: draws the 80x25 screen model with its colours, border and
// cursor, and hands over what the keyboard sends. Where the terminal can, it shows the text-mode
// palette and the text-mode cursor (a blinking underline) while it runs, and gives the terminal's
// own back when it stops.
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>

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

  // Brings the terminal up to date with `model`, redrawing only the cells that changed. Returns
  // whether anything the user sees changed. A window smaller than 80x25 shows instead one line
  // that gives its size and the size needed, until it is resized.
  bool show(const ScreenModel& model);
  // Repaints for a resize that came since the last look; nothing when none did.
  void follow_resize();
  // The next code from curses' queue, nullopt when none is waiting. Never waits longer than an
  // escape sequence takes to arrive.
  std::optional<InputCode> read_code();

 private:
  bool fits() const;
  void draw(const ScreenModel& model, bool everything);
  void draw_border(int border);
  void show_size_notice();
  void show_cursor(bool visible);
  void repaint();
  void refresh();
  std::string own_palette_and_cursor() const;
  std::string exit_strings() const;
  static void write_out(const std::string& bytes);

  ::screen* screen_ = nullptr;
  termios settings_before_{};
  bool unicode_ = false;
  bool colours_ = false;
  bool palette_changed_ = false;
  const char* cursor_shape_ = nullptr;  // the terminal's string that sets the cursor's shape
  std::optional<bool> cursor_shown_;
  std::string cursor_output_;  // the cursor's shape, for after curses' next output
  std::optional<ScreenModel> shown_;  // what the terminal shows now, or would but for its size
  bool notice_shown_ = false;         // the size notice stands in for shown_
  int shown_border_ = -1;
};

}  // namespace sumforge
