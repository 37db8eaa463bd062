#include "command/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "command/command_support.h"
#include "runtime/runtime.h"
#include "runtime/unique_fd.h"

namespace sumforge {

std::optional<std::string> read_to_end(int fd, const std::string& file, std::uint64_t largest) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw CommandFault(file + ": " + std::strerror(errno));
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (bytes.size() > largest) return std::nullopt;
  }
}

std::string read_regular_file(const std::string& file, std::uint64_t largest, std::string_view what) {
  const std::string larger = printable(file) + ": larger than " + std::string(what) + " can be";
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) throw UsageRefusal{file + ": " + std::strerror(errno), ""};
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) throw CommandFault(file + ": " + std::strerror(errno));
  if (!S_ISREG(status.st_mode)) throw UsageRefusal{file + ": not a regular file", ""};
  if (static_cast<std::uint64_t>(status.st_size) > largest) {
    throw UsageRefusal{larger + " (" + std::to_string(largest >> 20) + " MB)", ""};
  }
  std::optional<std::string> bytes = read_to_end(fd.get(), file, largest);
  if (!bytes) throw UsageRefusal{larger, ""};
  return std::move(*bytes);
}

}  // namespace sumforge
