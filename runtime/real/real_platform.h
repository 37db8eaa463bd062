// The real machine behind the Platform seam: the terminal through curses, the keyboard, the break
// signals, the printer destination, the current directory's files, the clock and the environment.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "journal/journal.h"
#include "runtime/platform.h"
#include "runtime/printer_destination.h"
#include "runtime/real/curses_terminal.h"
#include "runtime/real/key_decoder.h"
#include "runtime/runtime.h"

namespace sumforge {

// The terminal is taken over at the first show or read_key, so that a program that fails before
// drawing leaves it untouched. Expects install_signal_handlers (run_real_suite does it).
class RealPlatform : public Platform {
 public:
  explicit RealPlatform(std::unique_ptr<PrinterDestination> printer);

  void show(const ScreenModel& screen) override;
  std::optional<std::string> read_key() override;
  void pause(long steps) override;
  void program_started(std::string_view program) override;

  void printer_title(std::string_view title) override { printer_->set_title(title); }
  void printer_send(std::string_view bytes) override;
  void printer_end_job() override;
  std::string last_printout() const override;
  // The journal the settings name (SUMFORGE_JOURNAL, XDG_STATE_HOME, HOME), opened at the first set.
  bool journal_set(const PrintedSet& set) override;

  std::unique_ptr<ByteSource> open_file(std::string_view name) override;

  int seconds_since_midnight() override;
  std::optional<std::string> setting(std::string_view name) override;

  void restore_terminal() override;

 private:
  std::optional<std::string> take_key();

  CursesTerminal terminal_;
  KeyDecoder decoder_;
  std::chrono::steady_clock::time_point last_input_;
  bool shown_since_empty_poll_ = true;  // the terminal changed since read_key last found no key
  std::unique_ptr<PrinterDestination> printer_;
  std::optional<Journal> journal_;
};

// The printer destination for the settings SUMFORGE_PRINTER and SUMFORGE_PAPER; throws the
// RuntimeFault of a setting that cannot work.
using PrinterChooser = std::function<std::unique_ptr<PrinterDestination>(std::optional<std::string> printer,
                                                                         std::optional<std::string> paper)>;

// The environment variable `name`: the real machine's settings. None when it is unset.
std::optional<std::string> environment_setting(std::string_view name);
// The local clock's seconds since midnight, the seed the programs draw from when no seed is set.
int local_seconds_since_midnight();

// The main of every executable: runs the suite from `first_program` on the real machine and returns
// its exit status. Standard input must be a terminal. Every setting is checked before the screen
// is drawn; a bad one is a one-line report. When a signal ended the suite, the process ends by
// that signal, so that the parent sees it. `argv` is not used yet.
int run_real_suite(std::span<const ProgramEntry> programs, std::string_view first_program,
                   const PrinterChooser& choose_printer, int argc, char** argv);

}  // namespace sumforge
