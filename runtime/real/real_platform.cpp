/*
 * Runs the suite on the real terminal, environment, clock and files. run_real_suite checks both
 * standard streams, installs the signal handlers and settles the settings before it creates the
 * display, so that early errors go to stderr as plain lines. RealServices then passes printing to
 * the chosen destination and opens its journal when the first set arrives.
 */
#include "runtime/real/real_platform.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <iostream>

#include "runtime/real/file_source.h"
#include "runtime/real/signals.h"
#include "runtime/real/terminal_display.h"

namespace sumforge {
namespace {

// The destination the settings name, once every setting has been checked.
std::unique_ptr<PrinterDestination> printer_from_settings(const PrinterChooser& choose_printer) {
  // Comes first, so a fault in the seed is thrown before a printer is chosen.
  seed_from_setting(environment_setting("SUMFORGE_SEED"));
  return choose_printer(environment_setting("SUMFORGE_PRINTER"), environment_setting("SUMFORGE_PAPER"));
}

}  // namespace

std::optional<std::string> environment_setting(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  // A variable that is set but empty comes back as an empty string, not as nullopt.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

int local_seconds_since_midnight() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // For example, 13:05:09 gives 46800 + 300 + 9 = 47109.
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

RealServices::RealServices(std::unique_ptr<PrinterDestination> printer) : printer_(std::move(printer)) {}

bool RealServices::journal_set(const PrintedSet& set) {
  // The set is printed already: whatever goes wrong here costs only its journal row.
  try {
    // Once opened, the journal is kept for later sets; if opening throws, journal_ stays empty and
    // the next set tries again.
    if (!journal_) {
      const std::optional<std::filesystem::path> file =
          journal_path(setting("SUMFORGE_JOURNAL"), setting("XDG_STATE_HOME"), setting("HOME"));
      // Keeping no journal counts as success, not as a lost row.
      if (!file) return true;
      // A break signal ends the wait for a busy journal at once, as it ends the printer's waits.
      journal_.emplace(*file, [](std::chrono::milliseconds step) {
        try {
          // With no descriptor to watch, this only passes the time of one step, unless a break
          // signal cuts it short.
          wait_for_input(-1, step);
        } catch (const Interrupted&) {
          return false;
        }
        return !break_requested();
      });
    }
    // The caller's set is const, so the time goes into a copy.
    PrintedSet stamped = set;
    stamped.time = std::time(nullptr);
    journal_->add(stamped);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::unique_ptr<ByteSource> RealServices::open_file(std::string_view name) {
  return open_file_ignoring_case(".", name);
}

int RealServices::seconds_since_midnight() { return local_seconds_since_midnight(); }

std::optional<std::string> RealServices::setting(std::string_view name) { return environment_setting(name); }

int run_real_suite(std::span<const ProgramEntry> programs, std::string_view first_program,
                   const PrinterChooser& choose_printer, int /*argc*/, char** /*argv*/) {
  if (!isatty(STDIN_FILENO)) {
    std::cerr << first_program << ": Standard input is not a terminal" << std::endl;
    return 1;
  }
  if (!isatty(STDOUT_FILENO)) {
    std::cerr << first_program << ": Standard output is not a terminal" << std::endl;
    return 1;
  }
  install_signal_handlers();
  std::unique_ptr<PrinterDestination> printer;
  try {
    printer = printer_from_settings(choose_printer);
  } catch (const RuntimeFault& fault) {
    std::cerr << first_program << ": " << printable(fault.what()) << std::endl;
    return 1;
  }
  int status = 0;
  {
    // The inner block destroys services, then display, before the signal is raised below; a
    // process ended by a signal runs no destructors.
    TerminalDisplay display;
    RealServices services(std::move(printer));
    status = run_suite(programs, first_program, {display, services}, std::cerr);
  }
  constexpr int kSignalStatusBase = 128;
  // A status of 130 means signal 2 (SIGINT); statuses up to 128 are returned as they are.
  if (status > kSignalStatusBase) raise_with_default_action(status - kSignalStatusBase);
  return status;
}

}  // namespace sumforge
