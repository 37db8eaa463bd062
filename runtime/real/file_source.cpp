#include "runtime/real/file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "runtime/real/signals.h"
#include "runtime/runtime.h"
#include "runtime/unique_fd.h"

namespace sumforge {
namespace {

constexpr auto kReadWait = std::chrono::milliseconds(100);

[[noreturn]] void cannot_read(const std::string& name, int error) {
  throw RuntimeFault("Cannot read " + name + ": " + std::strerror(error));
}

class FileSource : public ByteSource {
 public:
  FileSource(UniqueFd fd, std::string name) : fd_(std::move(fd)), name_(std::move(name)) {}

  std::size_t read(char* buffer, std::size_t size) override {
    // A file that never ends (a link to /dev/zero) is read in bounded memory; the break signals
    // must still end it.
    check_break();
    for (;;) {
      ssize_t count = ::read(fd_.get(), buffer, size);
      if (count >= 0) return static_cast<std::size_t>(count);
      // A FIFO whose writer is slow: wait where Ctrl-C and the other break signals still end it.
      if (errno == EAGAIN) {
        wait_for_input(fd_.get(), kReadWait);
      } else if (errno != EINTR) {
        cannot_read(name_, errno);
      }
    }
  }

 private:
  UniqueFd fd_;
  std::string name_;
};

bool same_ignoring_case(std::string_view left, std::string_view right) {
  auto lower = [](char character) {
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
  };
  return std::ranges::equal(left, right, [&](char a, char b) { return lower(a) == lower(b); });
}

// Opens `path`; nullptr when there is no such file. `name` is what an error report calls it.
std::unique_ptr<ByteSource> open_existing(const std::filesystem::path& path, const std::string& name) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer, maybe for ever and deaf to Ctrl-C; with
  // it, a FIFO that nobody writes reads as an empty file.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) {
    if (errno == ENOENT) return nullptr;
    cannot_read(name, errno);
  }
  // A directory opens like a file; reading it would fail later with a less clear message.
  struct stat status {};
  int error = fstat(fd.get(), &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
  if (error != 0) cannot_read(name, error);
  return std::make_unique<FileSource>(std::move(fd), name);
}

}  // namespace

std::unique_ptr<ByteSource> open_file_ignoring_case(const std::filesystem::path& directory, std::string_view name) {
  std::string wanted(name);
  // A folder of the exact name is passed over, as folders of the name in another case are; it is
  // reported only when no file stands in for it.
  std::optional<RuntimeFault> exact_is_a_folder;
  try {
    if (auto source = open_existing(directory / wanted, wanted)) return source;
  } catch (const RuntimeFault& fault) {
    std::error_code unknown;
    if (!std::filesystem::is_directory(directory / wanted, unknown)) throw;
    exact_is_a_folder = fault;
  }
  // Only files (or links to them) stand in for the exact name, and only one of them: which of
  // several the user meant cannot be known.
  std::vector<std::string> matches;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    std::string candidate = entry->path().filename().string();
    std::error_code unknown;
    if (same_ignoring_case(candidate, wanted) && entry->is_regular_file(unknown)) matches.push_back(candidate);
  }
  if (matches.empty() && exact_is_a_folder) throw *exact_is_a_folder;
  if (matches.empty()) throw FileNotFound(wanted);
  std::sort(matches.begin(), matches.end());
  if (matches.size() > 1) {
    std::string names;
    for (const std::string& match : matches) names += (names.empty() ? "" : ", ") + match;
    throw RuntimeFault("Several files match " + wanted + ": " + names);
  }
  if (auto source = open_existing(directory / matches.front(), matches.front())) return source;
  throw FileNotFound(wanted);
}

}  // namespace sumforge
