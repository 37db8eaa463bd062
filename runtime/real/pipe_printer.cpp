#include "runtime/real/pipe_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "runtime/real/signals.h"
#include "runtime/runtime.h"

extern char** environ;

namespace sumforge {
namespace {

// Enough of the command's output to hold its last line, its error message as a rule.
constexpr std::size_t kOutputTail = 4096;
constexpr std::size_t kLongestReportedLine = 200;

std::string last_line_of(int fd) {
  off_t size = lseek(fd, 0, SEEK_END);
  if (size <= 0) return {};
  off_t start = std::max<off_t>(0, size - static_cast<off_t>(kOutputTail));
  std::string tail(static_cast<std::size_t>(size - start), '\0');
  ssize_t got = pread(fd, tail.data(), tail.size(), start);
  tail.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  std::size_t end = tail.find_last_not_of(" \t\r\n");
  if (end == std::string::npos) return {};
  tail.resize(end + 1);
  std::string line = tail.substr(tail.find_last_of('\n') + 1);
  // The line goes into an error report on the terminal: no control byte of it may act there.
  std::replace_if(
      line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }, ' ');
  return line.substr(0, kLongestReportedLine);
}

// How often finish looks whether the command has taken the rest of the printout, or has ended.
constexpr auto kDrainCheck = std::chrono::milliseconds(2);
// How long a write waits for room in a full pipe before it looks for a break signal again.
constexpr auto kFullPipeWait = std::chrono::milliseconds(100);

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

PipePrinter::PipePrinter(std::string command) : command_(std::move(command)) {}

PipePrinter::~PipePrinter() {
  if (child_ >= 0) finish();
}

void PipePrinter::fail(std::string_view reason) const {
  throw RuntimeFault("Printer fault: |" + command_ + ": " + std::string(reason));
}

void PipePrinter::start() {
  if (command_.find_first_not_of(" \t") == std::string::npos) fail("no command after the \"|\"");
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) fail(std::strerror(errno));
  int output = memfd_create("printer command output", MFD_CLOEXEC);
  if (output < 0) {
    int error = errno;
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    fail(std::strerror(error));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], STDIN_FILENO);
  // The command's messages would land on the suite's screen.
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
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
  int error = posix_spawn(&child, "/bin/sh", &actions, &attributes, const_cast<char* const*>(arguments), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[0]);
  if (error != 0) {
    close(pipe_ends[1]);
    close(output);
    fail(std::string("cannot start /bin/sh: ") + std::strerror(error));
  }
  // Written without blocking, so that a command that stops reading cannot hold off Ctrl-C.
  fcntl(pipe_ends[1], F_SETFL, fcntl(pipe_ends[1], F_GETFL) | O_NONBLOCK);
  child_ = child;
  input_ = pipe_ends[1];
  output_ = output;
}

void PipePrinter::send(std::string_view bytes) {
  if (bytes.empty()) return;
  if (child_ < 0) start();
  while (!bytes.empty()) {
    ssize_t written = write(input_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      wait_for_output(input_, kFullPipeWait);
      continue;
    }
    if (written < 0) {
      int error = errno;
      Ending ending = finish();
      if (error == EPIPE) fail("ended before it took the whole printout, " + ending.description);
      fail(std::strerror(error));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

PipePrinter::Ending PipePrinter::finish() {
  // A command that ends early may find every byte already in the pipe and exit 0 without taking
  // them; only the pipe still knows, so it is asked before it goes.
  int status = 0;
  bool ended = false;
  auto look_for_end = [&] {
    pid_t result = waitpid(child_, &status, WNOHANG);
    ended = result == child_ || (result < 0 && errno != EINTR);
  };
  // When the user has broken off, the printing job goes with the suite rather than keeping it.
  auto stop_if_broken_off = [&] {
    if (!ended && break_requested()) kill(-child_, SIGKILL);
  };
  while (!ended && unread_bytes(input_) > 0) {
    stop_if_broken_off();
    look_for_end();
    if (!ended) std::this_thread::sleep_for(kDrainCheck);
  }
  const bool took_everything = unread_bytes(input_) == 0;
  close(input_);
  while (!ended) {
    stop_if_broken_off();
    look_for_end();
    if (!ended) std::this_thread::sleep_for(kDrainCheck);
  }
  Ending ending{WIFEXITED(status) && WEXITSTATUS(status) == 0, took_everything, describe_status(status)};
  if (std::string line = last_line_of(output_); !line.empty()) ending.description += ": " + line;
  close(output_);
  child_ = -1;
  input_ = -1;
  output_ = -1;
  return ending;
}

void PipePrinter::end_job() {
  if (child_ < 0) return;
  Ending ending = finish();
  if (!ending.took_everything) fail("ended before it took the whole printout, " + ending.description);
  if (!ending.succeeded) fail(ending.description);
  last_printout_ = "|" + command_;
}

}  // namespace sumforge
