// The terminal: curses sets it up and reads the keyboard; the screen model is drawn with the
// terminal database's own strings (terminfo), so that a change costs only the bytes it needs: an
// unchanged colour is not set again, and the terminal is not set back to its normal colours after
// every change. Where the terminal can, it shows the text-mode palette and the text-mode cursor (a
// blinking underline) while it runs, and gets its own back when it stops.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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

  // What the terminal's state is taken to be: colours as the terminal numbers them (-1 for its
  // normal ones), attributes, and the line-drawing set.
  struct Pen {
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool line_drawing = false;
    bool operator==(const Pen&) const = default;
  };

 private:
  bool fits() const;
  void draw(const ScreenModel& model, bool everything);
  void draw_border(int border);
  void show_size_notice();
  void show_cursor(bool visible);
  void move_to(int row, int column);
  void put(const Pen& pen, std::string_view text, int cells);
  void set_pen(const Pen& pen);
  void repaint();
  void flush();
  std::array<int, 16> changed_colours() const;
  void find_own_palette();
  std::string palette_strings() const;
  std::string own_palette_and_cursor() const;
  std::string exit_strings() const;

  ::screen* screen_ = nullptr;
  termios settings_before_{};
  bool unicode_ = false;
  int colours_ = 0;  // how many the terminal has; 0 without colours
  bool palette_changed_ = false;
  bool palette_as_xterm_ = false;       // it takes OSC 104 for one colour and answers OSC 4 questions
  std::map<int, std::string> palette_found_;  // the colours as the terminal said they were at the start
  const char* cursor_shape_ = nullptr;  // the terminal's string that sets the cursor's shape
  std::string line_drawing_set_;        // terminfo's acsc
  bool line_drawing_switch_ = false;    // the terminal can switch to that set (smacs)
  std::optional<ScreenModel> shown_;    // what the terminal shows now, or would but for its size
  bool notice_shown_ = false;           // the size notice stands in for shown_
  int shown_border_ = -1;

  // The terminal as the output so far left it; nullopt where that is not known.
  std::string output_;
  std::optional<Pen> pen_;
  std::optional<int> cursor_row_;  // 0-based; known only together with the column
  int cursor_column_ = 0;
  std::optional<bool> cursor_shown_;
};

}  // namespace sumforge
