#include "runtime/real/pipe_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "runtime/real/signals.h"

extern char** environ;

namespace sumforge {
namespace {

// Enough of the command's output to hold its last line, its error message as a rule.
constexpr std::size_t kOutputTail = 4096;
constexpr std::size_t kLongestReportedLine = 200;
// At most this much is read at one look, so that a command that writes without end cannot hold
// the suite in the reading.
constexpr std::size_t kOutputPerLook = 1 << 20;

std::string last_line_of(std::string tail) {
  std::size_t end = tail.find_last_not_of(" \t\r\n");
  if (end == std::string::npos) return {};
  tail.resize(end + 1);
  return tail.substr(tail.find_last_of('\n') + 1).substr(0, kLongestReportedLine);
}

// How often finish looks whether the command has taken the rest of the printout, or has ended,
// when it writes nothing meanwhile.
constexpr auto kDrainCheck = std::chrono::milliseconds(2);
// How long a write waits for room in a full pipe before it takes the command's output and looks
// for a break signal again.
constexpr auto kFullPipeWait = std::chrono::milliseconds(10);

// The commands running now, by their process group's ID (the command's own), for the signal
// handler; 0 is a free place. make runs one command at a time for each of its two destinations.
constexpr std::size_t kMostRunningCommands = 8;
static_assert(std::atomic<pid_t>::is_always_lock_free, "signal handlers may only touch lock-free atomics");
std::array<std::atomic<pid_t>, kMostRunningCommands> running_commands{};

void note_running(pid_t group) {
  for (std::atomic<pid_t>& place : running_commands) {
    pid_t free = 0;
    if (place.compare_exchange_strong(free, group)) return;
  }
}

void forget_running(pid_t group) {
  for (std::atomic<pid_t>& place : running_commands) {
    pid_t noted = group;
    place.compare_exchange_strong(noted, 0);
  }
}

extern "C" void end_commands_then_program(int signal_number) {
  const int saved_errno = errno;
  for (std::atomic<pid_t>& place : running_commands) {
    const pid_t group = place.exchange(0);
    if (group <= 0) continue;
    kill(-group, SIGKILL);
    while (waitpid(group, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  errno = saved_errno;
  raise_with_default_action(signal_number);
}

// The signals that end the program, held while a command starts and is noted, so that none comes
// between the two and leaves it running.
sigset_t ending_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for_each_break_signal([&set](int number) { sigaddset(&set, number); });
  sigaddset(&set, SIGQUIT);
  return set;
}

int unread_bytes(int pipe_input) {
  int count = 0;
  return ioctl(pipe_input, FIONREAD, &count) == 0 ? count : 0;
}

std::string describe_status(int status) {
  if (WIFSIGNALED(status)) {
    return "ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  }
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

PipePrinter::PipePrinter(std::string command) : command_(std::move(command)) {
  if (command_.find_first_not_of(" \t") == std::string::npos) printer_fault("|" + command_, "no command after the \"|\"");
}

PipePrinter::~PipePrinter() {
  if (child_ >= 0) finish();
}

void PipePrinter::fail(const Ending& ending, std::string_view reason) const {
  if (ending.stopped_by_break) check_break();
  printer_fault("|" + command_, reason);
}

void PipePrinter::start() {
  const std::string destination = "|" + command_;
  int input_ends[2];
  if (pipe2(input_ends, O_CLOEXEC) != 0) printer_fault(destination, std::strerror(errno));
  UniqueFd command_input(input_ends[0]);
  UniqueFd input(input_ends[1]);
  int output_ends[2];
  if (pipe2(output_ends, O_CLOEXEC) != 0) printer_fault(destination, std::strerror(errno));
  UniqueFd output(output_ends[0]);
  UniqueFd command_output(output_ends[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, command_input.get(), STDIN_FILENO);
  // The command's messages would land on the suite's screen.
  posix_spawn_file_actions_adddup2(&actions, command_output.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, command_output.get(), STDERR_FILENO);
  // The suite ignores SIGPIPE for itself; the command gets the usual behaviour.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // A group of its own, so that a break can stop the command and everything it started.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  const char* arguments[] = {"sh", "-c", command_.c_str(), nullptr};
  pid_t child = -1;
  const sigset_t ending = ending_signal_set();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &ending, &before);
  int error = posix_spawn(&child, "/bin/sh", &actions, &attributes, const_cast<char* const*>(arguments), environ);
  if (error == 0) note_running(child);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) printer_fault(destination, std::string("cannot start /bin/sh: ") + std::strerror(error));
  // Neither end waits: a command that stops reading, or that writes without end, cannot hold off
  // Ctrl-C.
  for (int fd : {input.get(), output.get()}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  child_ = child;
  input_ = std::move(input);
  output_ = std::move(output);
  output_tail_.clear();
}

void PipePrinter::take_output() {
  std::array<char, 65536> buffer;
  for (std::size_t taken = 0; output_ && taken < kOutputPerLook;) {
    ssize_t got = read(output_.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    // At the end of the output its pipe is done with; the tail stays.
    if (got == 0 || (got < 0 && errno != EAGAIN)) output_.close();
    if (got <= 0) return;
    output_tail_.append(buffer.data(), static_cast<std::size_t>(got));
    if (output_tail_.size() > kOutputTail) output_tail_.erase(0, output_tail_.size() - kOutputTail);
    taken += static_cast<std::size_t>(got);
  }
}

void PipePrinter::send(std::string_view bytes) {
  if (bytes.empty()) return;
  if (child_ < 0) start();
  while (!bytes.empty()) {
    ssize_t written = write(input_.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      take_output();
      wait_for_output(input_.get(), kFullPipeWait);
      continue;
    }
    if (written < 0) {
      int error = errno;
      Ending ending = finish();
      if (error == EPIPE) fail(ending, "ended before it took the whole printout, " + ending.description);
      fail(ending, std::strerror(error));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

PipePrinter::Ending PipePrinter::finish() {
  // A command that ends early may find every byte already in the pipe and exit 0 without taking
  // them; only the pipe still knows, so it is asked before it goes.
  int status = 0;
  bool ended = false;
  bool stopped = false;
  // Waits a little, or until the command writes, which it may not be able to stop doing.
  auto look_for_end = [&] {
    pollfd output{output_.get(), POLLIN, 0};
    if (output_ && poll(&output, 1, static_cast<int>(kDrainCheck.count())) > 0) {
      take_output();
    } else if (!output_) {
      std::this_thread::sleep_for(kDrainCheck);
    }
    pid_t result = waitpid(child_, &status, WNOHANG);
    ended = result == child_ || (result < 0 && errno != EINTR);
    if (ended) forget_running(child_);
  };
  // When the user has broken off, the printing job goes with the suite rather than keeping it.
  auto stop_if_broken_off = [&] {
    if (!ended && !stopped && break_requested()) stopped = kill(-child_, SIGKILL) == 0;
  };
  while (!ended && unread_bytes(input_.get()) > 0) {
    stop_if_broken_off();
    look_for_end();
  }
  const bool took_everything = unread_bytes(input_.get()) == 0;
  input_.close();
  while (!ended) {
    stop_if_broken_off();
    look_for_end();
  }
  take_output();
  Ending ending{WIFEXITED(status) && WEXITSTATUS(status) == 0, stopped, took_everything, describe_status(status)};
  if (std::string line = last_line_of(std::move(output_tail_)); !line.empty()) ending.description += ": " + line;
  output_tail_.clear();
  output_.close();
  child_ = -1;
  return ending;
}

void PipePrinter::end_job() {
  if (child_ < 0) return;
  Ending ending = finish();
  if (ending.stopped_by_break) check_break();
  if (!ending.took_everything) fail(ending, "ended before it took the whole printout, " + ending.description);
  if (!ending.succeeded) fail(ending, ending.description);
  last_printout_ = "|" + command_;
}

void end_print_commands_with_the_program() {
  struct sigaction action {};
  action.sa_mask = ending_signal_set();
  action.sa_handler = end_commands_then_program;
  auto install = [&action](int number) {
    struct sigaction previous {};
    sigaction(number, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) sigaction(number, &action, nullptr);
  };
  for_each_break_signal(install);
  install(SIGQUIT);
}

}  // namespace sumforge
