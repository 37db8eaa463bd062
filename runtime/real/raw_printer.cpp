#include "runtime/real/raw_printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "runtime/real/signals.h"

namespace sumforge {
namespace {

// How often a FIFO without a reader is tried again, and how long a write waits for a stalled
// reader before it looks again; a break signal ends either wait at once.
constexpr auto kReaderWait = std::chrono::milliseconds(50);

}  // namespace

RawPrinter::RawPrinter(std::string path) : path_(std::move(path)) {}

void RawPrinter::open_destination() {
  for (;;) {
    // Without O_NONBLOCK, opening a FIFO waits for a reader inside open, where no signal of ours
    // can end it; with it, the open fails at once (ENXIO) until a reader is there.
    int fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd >= 0) {
      fd_ = UniqueFd(fd);
      return;
    }
    if (errno == ENXIO) {
      wait_for_output(-1, kReaderWait);
    } else if (errno != EINTR) {
      printer_fault(path_, std::strerror(errno));
    }
  }
}

void RawPrinter::send(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!fd_) open_destination();
  // A short write is followed by another for the rest, which then reports why the first fell short.
  while (!bytes.empty()) {
    ssize_t written = write(fd_.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EAGAIN) {
      wait_for_output(fd_.get(), kReaderWait);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) printer_fault(path_, std::strerror(errno));
    if (written == 0) printer_fault(path_, std::strerror(ENOSPC));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void RawPrinter::end_job() {
  if (!fd_) return;
  last_printout_ = path_;
  if (int error = fd_.close()) printer_fault(path_, std::strerror(error));
}

}  // namespace sumforge
