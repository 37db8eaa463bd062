// The real display: the terminal through curses, the keyboard and the break signals.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "runtime/platform.h"
#include "runtime/real/curses_terminal.h"
#include "runtime/real/key_decoder.h"

namespace sumforge {

// The terminal is taken over at the first show or read_key, so that a program that fails before
// drawing leaves it untouched. Expects install_signal_handlers (run_real_suite does it).
class TerminalDisplay : public Display {
 public:
  void show(const ScreenModel& screen) override;
  std::optional<std::string> read_key() override;
  void pause(long steps) override;
  void restore_terminal() override;

 private:
  std::optional<std::string> take_key();

  CursesTerminal terminal_;
  KeyDecoder decoder_;
  std::chrono::steady_clock::time_point last_input_;
  bool shown_since_empty_poll_ = true;  // the terminal changed since read_key last found no key
};

}  // namespace sumforge
