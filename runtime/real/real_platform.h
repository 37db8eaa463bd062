// The real machine behind the seam: its services (the printer destination, the journal, the
// current directory's files, the clock and the environment) and, for the suite's executables, the
// terminal as its display (terminal_display.h). The services stand behind any display.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "journal/journal.h"
#include "runtime/platform.h"
#include "runtime/printer_destination.h"
#include "runtime/runtime.h"

namespace sumforge {

class RealServices : public Services {
 public:
  explicit RealServices(std::unique_ptr<PrinterDestination> printer);

  void program_started(std::string_view program) override { printer_->program_started(program); }
  void printer_title(std::string_view title) override { printer_->set_title(title); }
  void printer_send(std::string_view bytes) override { printer_->send(bytes); }
  void printer_end_job() override { printer_->end_job(); }
  std::string last_printout() const override { return printer_->last_printout(); }
  // The journal the settings name (SUMFORGE_JOURNAL, XDG_STATE_HOME, HOME), opened at the first
  // set. A break signal ends a wait for a busy journal.
  bool journal_set(const PrintedSet& set) override;

  std::unique_ptr<ByteSource> open_file(std::string_view name) override;

  int seconds_since_midnight() override;
  std::optional<std::string> setting(std::string_view name) override;

 private:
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
