#include "runtime/real/raw_printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/runtime.h"

namespace sumforge {

RawPrinter::RawPrinter(std::string path) : path_(std::move(path)) {}

RawPrinter::~RawPrinter() {
  if (fd_ >= 0) close(fd_);
}

void RawPrinter::fail(int error) const { throw RuntimeFault("Printer fault: " + path_ + ": " + std::strerror(error)); }

void RawPrinter::send(std::string_view bytes) {
  if (bytes.empty()) return;
  if (fd_ < 0) {
    fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd_ < 0) fail(errno);
  }
  // A short write is followed by another for the rest, which then reports why the first fell short.
  while (!bytes.empty()) {
    ssize_t written = write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) fail(errno);
    if (written == 0) fail(ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void RawPrinter::end_job() {
  if (fd_ < 0) return;
  last_printout_ = path_;
  int fd = fd_;
  fd_ = -1;
  // Linux releases the descriptor even when close is interrupted.
  if (close(fd) != 0 && errno != EINTR) fail(errno);
}

}  // namespace sumforge
