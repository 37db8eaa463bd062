#include "runtime/real/signals.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "runtime/runtime.h"

namespace sumforge {
namespace {

// The signals a user or the system sends to end a process; SIGXCPU (a CPU time limit) is one too,
// though its default action dumps a core.
constexpr std::array kEndingSignals = {SIGINT,  SIGTERM,   SIGHUP,  SIGUSR1,  SIGUSR2, SIGALRM,
                                       SIGXCPU, SIGVTALRM, SIGPROF, SIGSTKFLT, SIGIO,  SIGPWR};
// Signals of a fault in the suite itself (and SIGQUIT, which asks for a core dump).
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL, SIGTRAP, SIGSYS, SIGQUIT};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "signal handlers may only touch lock-free atomics");

std::atomic<int> break_signal{0};
std::atomic<bool> resize_pending{false};

// The crash restore's data is written only while it is disarmed, and read only by the handler
// that disarms it, so a crash puts the terminal back once.
std::atomic<bool> crash_restore_armed{false};
int crash_terminal_fd = -1;
termios crash_settings{};
termios crash_program_settings{};
int crash_output_fd = -1;
std::array<char, 512> crash_exit_strings{};
std::size_t crash_exit_length = 0;
std::array<char, 1024> crash_enter_strings{};
std::size_t crash_enter_length = 0;
std::atomic<bool> resume_pending{false};

void write_all(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    // A failed write cannot be helped in a handler; the settings come back all the same.
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

std::atomic<bool> stop_requested{false};

extern "C" void on_break_signal(int signal) { break_signal.store(signal); }

extern "C" void on_resize_signal(int /*signal*/) { resize_pending.store(true); }

extern "C" void on_stop_signal(int /*signal*/) { stop_requested.store(true); }

void install_stop_handler() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = on_stop_signal;
  sigaction(SIGTSTP, &action, nullptr);
}

// Ctrl-Z, acted on inside a wait, so that it never cuts the terminal's output short: the terminal
// as it was, a stop by the default action until SIGCONT, then the terminal taken over again.
void stop_now(const sigset_t& held) {
  bool armed = crash_restore_armed.load();
  if (armed) {
    write_all(crash_output_fd, crash_exit_strings.data(), crash_exit_length);
    tcsetattr(crash_terminal_fd, TCSADRAIN, &crash_settings);
  }
  raise_with_default_action(SIGTSTP);
  pthread_sigmask(SIG_SETMASK, &held, nullptr);
  install_stop_handler();
  if (armed) {
    tcsetattr(crash_terminal_fd, TCSADRAIN, &crash_program_settings);
    write_all(crash_output_fd, crash_enter_strings.data(), crash_enter_length);
    resume_pending.store(true);
  }
}

extern "C" void on_crash_signal(int signal) {
  if (crash_restore_armed.exchange(false)) {
    write_all(crash_output_fd, crash_exit_strings.data(), crash_exit_length);
    tcsetattr(crash_terminal_fd, TCSANOW, &crash_settings);
  }
  // The handler was reset on entry, so this signal now does its default action.
  raise(signal);
}

sigset_t wake_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for_each_break_signal([&set](int number) { sigaddset(&set, number); });
  sigaddset(&set, SIGWINCH);
  sigaddset(&set, SIGTSTP);
  return set;
}

}  // namespace

void for_each_break_signal(const std::function<void(int)>& action) {
  for (int number : kEndingSignals) action(number);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) action(number);
}

void install_signal_handlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  // Restarted calls keep curses' terminal writes whole; waits (ppoll) end at a signal regardless.
  action.sa_flags = SA_RESTART;
  action.sa_handler = on_break_signal;
  for_each_break_signal([&action](int number) {
    struct sigaction previous {};
    sigaction(number, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) sigaction(number, &action, nullptr);
  });
  // The suite follows resizes itself (curses leaves SIGWINCH alone once it has a handler), so that
  // a resize wakes the same waits as a key.
  action.sa_handler = on_resize_signal;
  sigaction(SIGWINCH, &action, nullptr);
  // Curses would redraw its own idea of the screen after a stop; the suite repaints its own.
  struct sigaction previous_stop {};
  sigaction(SIGTSTP, nullptr, &previous_stop);
  if (previous_stop.sa_handler != SIG_IGN) install_stop_handler();
  action.sa_flags = SA_RESETHAND;
  action.sa_handler = on_crash_signal;
  for (int number : kCrashSignals) sigaction(number, &action, nullptr);
  // A printer destination that stops reading, or a file past the size limit (ulimit -f), gives a
  // printer fault (EPIPE, EFBIG), not a sudden death that leaves the terminal as curses set it.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

void check_break() {
  if (int signal = break_signal.load()) throw Interrupted{signal};
}

bool break_requested() { return break_signal.load() != 0; }

bool take_resize() { return resize_pending.exchange(false); }

WakeSignalsHeld::WakeSignalsHeld() {
  sigset_t held = wake_signal_set();
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
  if (break_signal.load()) {
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    check_break();
  }
}

WakeSignalsHeld::~WakeSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

short WakeSignalsHeld::wait(int fd, short events, std::optional<std::chrono::microseconds> timeout) {
  timespec wait_time{};
  if (timeout) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*timeout);
    wait_time = {seconds.count(), std::chrono::duration_cast<std::chrono::nanoseconds>(*timeout - seconds).count()};
  }
  pollfd watched{fd, events, 0};
  int result = ppoll(fd >= 0 ? &watched : nullptr, fd >= 0 ? 1 : 0, timeout ? &wait_time : nullptr, &previous_);
  // A signal that came with the input (the terminal's Ctrl-C flushes what was typed) counts first.
  sigset_t held;
  pthread_sigmask(SIG_SETMASK, &previous_, &held);
  pthread_sigmask(SIG_SETMASK, &held, nullptr);
  check_break();
  if (stop_requested.exchange(false)) stop_now(held);
  return result > 0 ? watched.revents : 0;
}

short wait_for_input(int fd, std::chrono::microseconds timeout) {
  return WakeSignalsHeld().wait(fd, POLLIN, timeout);
}

short wait_for_output(int fd, std::chrono::microseconds timeout) {
  return WakeSignalsHeld().wait(fd, POLLOUT, timeout);
}

void arm_crash_restore(int terminal_fd, const termios& settings, const termios& program_settings, int output_fd,
                       std::string_view exit_strings, std::string_view enter_strings) {
  crash_restore_armed.store(false);
  crash_terminal_fd = terminal_fd;
  crash_settings = settings;
  crash_program_settings = program_settings;
  crash_output_fd = output_fd;
  crash_exit_length = std::min(exit_strings.size(), crash_exit_strings.size());
  std::memcpy(crash_exit_strings.data(), exit_strings.data(), crash_exit_length);
  crash_enter_length = std::min(enter_strings.size(), crash_enter_strings.size());
  std::memcpy(crash_enter_strings.data(), enter_strings.data(), crash_enter_length);
  resume_pending.store(false);
  crash_restore_armed.store(true);
}

bool take_resume() { return resume_pending.exchange(false); }

void disarm_crash_restore() { crash_restore_armed.store(false); }

void replace_crash_exit_strings(std::string_view exit_strings) {
  if (!crash_restore_armed.exchange(false)) return;
  crash_exit_length = std::min(exit_strings.size(), crash_exit_strings.size());
  std::memcpy(crash_exit_strings.data(), exit_strings.data(), crash_exit_length);
  crash_restore_armed.store(true);
}

void raise_with_default_action(int signal_number) {
  signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
}

}  // namespace sumforge
