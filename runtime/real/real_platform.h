// The real machine behind the Platform seam: the terminal through curses, the keyboard, the break
// signals, the printer destination, the current directory's files, the clock and the environment.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/platform.h"
#include "runtime/real/curses_terminal.h"
#include "runtime/real/key_decoder.h"
#include "runtime/real/printer_destination.h"
#include "runtime/runtime.h"

namespace sumforge {

// The terminal is taken over at the first show or read_key, so that a program that fails before
// drawing leaves it untouched. Expects install_signal_handlers (run_real_suite does it).
class RealPlatform : public Platform {
 public:
  RealPlatform();

  void show(const ScreenModel& screen) override;
  std::optional<std::string> read_key() override;
  void pause(long steps) override;
  void program_started(std::string_view program) override;

  void printer_send(std::string_view bytes) override;
  void printer_end_job() override;
  std::string last_printout() const override;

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
};

// The printer destination the setting SUMFORGE_PRINTER names: a path ending in ".pdf" (any case)
// takes each printed set as a PDF that replaces the one before; "|COMMAND" pipes the raw bytes to
// the command; any other path has the raw bytes appended. Unset or empty, each printed set becomes
// a new PDF in the current directory. `paper` is the setting SUMFORGE_PAPER, for the PDFs.
std::unique_ptr<PrinterDestination> choose_printer(std::optional<std::string> printer,
                                                   std::optional<std::string> paper);

// The main of every executable: runs the suite from `first_program` on the real machine and returns
// its exit status. Standard input must be a terminal. When a signal ended the suite, the process
// ends by that signal, so that the parent sees it. `argv` is not used yet.
int run_real_suite(std::span<const ProgramEntry> programs, std::string_view first_program, int argc, char** argv);

}  // namespace sumforge
