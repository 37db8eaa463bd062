// Signals of the suite. SIGINT, SIGTERM, SIGHUP and every other signal whose default action ends a
// process without a core dump of a fault (SIGUSR1, SIGALRM, SIGXCPU, SIGPWR, the real-time ones,
// ...) only raise a flag, which waits turn into Interrupted, so that the terminal is put back by the
// ordinary way out. Crash signals (and SIGQUIT) put the terminal back by async-signal-safe means and
// then do their default action. SIGWINCH raises a flag that the terminal takes as a resize. SIGTSTP
// (Ctrl-Z) raises a flag too, which the next wait acts on, so that a stop never cuts the terminal's
// output short: it puts the terminal back, stops, and on SIGCONT takes the terminal over again.
#pragma once

#include <signal.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

namespace sumforge {

// Calls `action` with each break signal: those a user or the system sends to end a process (SIGINT,
// SIGTERM, SIGHUP, SIGUSR1, the real-time ones, ...), not the crash signals nor SIGQUIT.
void for_each_break_signal(const std::function<void(int)>& action);

// Installs the handlers; a break signal that was ignored when the suite started stays ignored.
// Must come before curses starts, or curses puts its own handlers in.
void install_signal_handlers();

// Throws Interrupted when a break signal has come.
void check_break();

// Whether a break signal has come, without acting on it: for the steps of the way out itself,
// which must not wait on anything the user has broken off.
bool break_requested();

// Whether the terminal was resized since the last call.
bool take_resize();

// Holds the break signals, SIGWINCH and SIGTSTP from its making to its end and lets them in only inside
// wait(), so that one coming between a look at the keyboard and the wait ends the wait at once
// instead of being missed until the next key. Throws Interrupted when a break signal has come.
class WakeSignalsHeld {
 public:
  WakeSignalsHeld();
  WakeSignalsHeld(const WakeSignalsHeld&) = delete;
  WakeSignalsHeld& operator=(const WakeSignalsHeld&) = delete;
  ~WakeSignalsHeld();

  // Waits until `fd` has `events` (or has hung up; returns poll's events), a signal comes or
  // `timeout` has passed (returns 0); no timeout waits as long as it takes. With `fd` -1 only a
  // signal or the timeout ends it. A break signal throws Interrupted.
  short wait(int fd, short events, std::optional<std::chrono::microseconds> timeout);

 private:
  sigset_t previous_{};
};

// Waits until `fd` is readable or has hung up (returns poll's events) or `timeout` has passed
// (returns 0); with `fd` -1 it just sleeps. A break signal ends the wait at once and throws
// Interrupted; other signals end it early.
short wait_for_input(int fd, std::chrono::microseconds timeout);

// The same wait, for `fd` to take more output.
short wait_for_output(int fd, std::chrono::microseconds timeout);

// What a crash, and a stop (Ctrl-Z), put back: the terminal settings of `terminal_fd` from before
// the suite, and the terminal's strings for leaving the suite's screen, written to `output_fd`.
// When the suite goes on after a stop, `program_settings` and `enter_strings` take the terminal
// over again, and take_resume() says so.
void arm_crash_restore(int terminal_fd, const termios& settings, const termios& program_settings, int output_fd,
                       std::string_view exit_strings, std::string_view enter_strings);
void disarm_crash_restore();
// The strings for leaving the suite's screen, anew, when the restore is armed.
void replace_crash_exit_strings(std::string_view exit_strings);

// Whether the suite went on after a stop since the last call, the terminal taken over again.
bool take_resume();

// Gives `signal` its default action and raises it, so that the parent sees the suite end by it.
void raise_with_default_action(int signal);

}  // namespace sumforge
