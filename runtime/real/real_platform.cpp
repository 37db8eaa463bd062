#include "runtime/real/real_platform.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "runtime/real/file_source.h"
#include "runtime/real/signals.h"

namespace sumforge {
namespace {

using Clock = std::chrono::steady_clock;

// The rest of an escape sequence that has not come in this long is taken as never coming.
constexpr auto kSequenceWait = std::chrono::milliseconds(25);
// One step of a counting-loop pause.
constexpr auto kPauseStep = std::chrono::microseconds(5);
// A day of steps: a longer pause is surely a mistake, and the clock's arithmetic stays in range.
constexpr long kLongestPause = 24L * 60 * 60 * 1000 * 1000 / 5;

bool keyboard_input_ended(short events) {
  if (events & (POLLHUP | POLLERR | POLLNVAL)) return true;
  // Readable with nothing to read is the end of the input.
  int waiting = 0;
  return (events & POLLIN) && ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting == 0;
}

// The destination the settings name, once every setting has been checked.
std::unique_ptr<PrinterDestination> printer_from_settings(const PrinterChooser& choose_printer) {
  seed_from_setting(environment_setting("SUMFORGE_SEED"));
  return choose_printer(environment_setting("SUMFORGE_PRINTER"), environment_setting("SUMFORGE_PAPER"));
}

}  // namespace

std::optional<std::string> environment_setting(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

int local_seconds_since_midnight() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

RealPlatform::RealPlatform(std::unique_ptr<PrinterDestination> printer) : printer_(std::move(printer)) {}

void RealPlatform::show(const ScreenModel& screen) {
  terminal_.start();
  if (terminal_.show(screen)) shown_since_empty_poll_ = true;
}

std::optional<std::string> RealPlatform::read_key() {
  check_break();
  terminal_.start();
  // Held from the look at the keyboard to the wait, so that a break or a resize in between wakes
  // the wait instead of waiting for the next key.
  WakeSignalsHeld held;
  if (auto key = take_key()) return key;
  // A program polls in a loop that changes the screen between polls; once a poll has found no key
  // with the screen as it stands, the next can wait for whatever comes, as nothing else will change.
  std::optional<std::chrono::microseconds> wait;
  if (shown_since_empty_poll_) {
    wait = std::chrono::microseconds(0);
  } else if (decoder_.inside_sequence()) {
    wait = std::chrono::ceil<std::chrono::microseconds>(std::max(kSequenceWait - (Clock::now() - last_input_),
                                                                 Clock::duration::zero()));
  }
  if (keyboard_input_ended(held.wait(STDIN_FILENO, POLLIN, wait))) throw RuntimeFault("End of keyboard input");
  std::optional<std::string> key = take_key();
  if (!key) shown_since_empty_poll_ = false;
  return key;
}

std::optional<std::string> RealPlatform::take_key() {
  terminal_.follow_resize();
  for (;;) {
    if (auto key = decoder_.next_key()) return key;
    std::optional<InputCode> code = terminal_.read_code();
    if (!code) break;
    last_input_ = Clock::now();
    if (code->is_key_code) {
      decoder_.feed_key_code(static_cast<int>(code->value));
    } else {
      decoder_.feed_character(static_cast<char32_t>(code->value));
    }
  }
  // Curses hands over an Escape only once it has waited for what might follow; only the rest of a
  // sequence it did not know can still be on its way.
  if (decoder_.pending() && (!decoder_.inside_sequence() || Clock::now() - last_input_ >= kSequenceWait)) {
    decoder_.finish();
  }
  return decoder_.next_key();
}

void RealPlatform::pause(long steps) {
  check_break();
  Clock::time_point deadline = Clock::now() + kPauseStep * std::min(steps, kLongestPause);
  WakeSignalsHeld held;
  for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
    held.wait(-1, 0, std::chrono::ceil<std::chrono::microseconds>(deadline - now));
    if (terminal_.started()) terminal_.follow_resize();
  }
}

void RealPlatform::program_started(std::string_view program) { printer_->program_started(program); }

void RealPlatform::printer_send(std::string_view bytes) { printer_->send(bytes); }

void RealPlatform::printer_end_job() { printer_->end_job(); }

std::string RealPlatform::last_printout() const { return printer_->last_printout(); }

bool RealPlatform::journal_set(const PrintedSet& set) {
  // The set is printed already: whatever goes wrong here costs only its journal row.
  try {
    if (!journal_) {
      const std::optional<std::filesystem::path> file =
          journal_path(setting("SUMFORGE_JOURNAL"), setting("XDG_STATE_HOME"), setting("HOME"));
      if (!file) return true;
      // A break signal ends the wait for a busy journal at once, as it ends the printer's waits.
      journal_.emplace(*file, [](std::chrono::milliseconds step) {
        try {
          wait_for_input(-1, step);
        } catch (const Interrupted&) {
          return false;
        }
        return !break_requested();
      });
    }
    PrintedSet stamped = set;
    stamped.time = std::time(nullptr);
    journal_->add(stamped);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::unique_ptr<ByteSource> RealPlatform::open_file(std::string_view name) {
  return open_file_ignoring_case(".", name);
}

int RealPlatform::seconds_since_midnight() { return local_seconds_since_midnight(); }

std::optional<std::string> RealPlatform::setting(std::string_view name) { return environment_setting(name); }

void RealPlatform::restore_terminal() { terminal_.stop(); }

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
    RealPlatform platform(std::move(printer));
    status = run_suite(programs, first_program, platform, std::cerr);
  }
  constexpr int kSignalStatusBase = 128;
  if (status > kSignalStatusBase) raise_with_default_action(status - kSignalStatusBase);
  return status;
}

}  // namespace sumforge
