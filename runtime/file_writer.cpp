#include "runtime/file_writer.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

namespace sumforge {
namespace {

namespace fs = std::filesystem;

std::string error_text(int error) { return std::strerror(error); }

// A hidden random name beside `name` that is never longer than it where it can help, so that a
// name the file system takes for the destination it takes for this too.
std::string hidden_name_for(std::string_view name) {
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[8] = {};
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // Without the kernel's randomness, the clock and the process still make O_EXCL's retries rare.
    const auto seed = static_cast<unsigned long long>(getpid()) * 1000003ULL + static_cast<unsigned long long>(std::clock());
    std::memcpy(random, &seed, sizeof random);
  }
  std::string suffix = "~";
  for (unsigned char byte : random) suffix += kLetters[byte % kLetters.size()];
  const std::size_t kept = name.size() > suffix.size() + 1 ? name.size() - suffix.size() - 1 : 0;
  return "." + std::string(name.substr(0, kept)) + suffix;
}

DiskFlush disk_flush = &::fsync;

bool plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace

DiskFlush use_disk_flush(DiskFlush flush) { return std::exchange(disk_flush, flush); }

WriteFolder::WriteFolder(const fs::path& folder, const std::string& report_as)
    : path_(folder), fd_(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  // A folder that may be searched and written but not read still takes files; it cannot be flushed.
  if (!fd_ && errno == EACCES) fd_ = UniqueFd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd_) throw FileFault(report_as, "cannot write in its folder: " + error_text(errno));
}

fs::path WriteFolder::path_of(std::string_view name) const { return path_ / name; }

std::string destination_problem(const WriteFolder& folder, std::string_view name, ExistingFile existing) {
  if (!plain_name(name)) return error_text(EISDIR);
  const std::string file(name);
  struct stat status {};
  // Not followed, and not opened: a link is a name to replace, and a FIFO cannot keep us waiting.
  if (fstatat(folder.fd(), file.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? std::string() : error_text(errno);
  }
  if (existing == ExistingFile::kept) return error_text(EEXIST);
  if (S_ISLNK(status.st_mode)) return {};
  if (S_ISDIR(status.st_mode)) return error_text(EISDIR);
  if (!S_ISREG(status.st_mode)) return "not a regular file";
  // As cp sees it: this user may write it, and somebody may (a file nobody may write stays).
  const bool writable = (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
                        faccessat(folder.fd(), file.c_str(), W_OK, AT_EACCESS) == 0;
  return writable ? std::string() : error_text(EACCES);
}

FileWriter::FileWriter(const WriteFolder& folder, std::string name, ExistingFile existing)
    : folder_(folder), name_(std::move(name)), existing_(existing) {
  // A name taken is found when the file is named, where the caller may try another.
  if (existing_ == ExistingFile::replaced) {
    if (std::string problem = destination_problem(folder_, name_, existing_); !problem.empty()) {
      throw FileFault(path().string(), problem);
    }
  }
  file_ = UniqueFd(openat(folder_.fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
  // A file system without nameless files gives EOPNOTSUPP; a kernel that predates them, EISDIR.
  while (!file_ && (errno == EOPNOTSUPP || errno == EISDIR || errno == EEXIST)) {
    hidden_name_ = hidden_name_for(name_);
    file_ = UniqueFd(openat(folder_.fd(), hidden_name_.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
  }
  if (!file_) {
    const int error = errno;
    hidden_name_.clear();
    throw FileFault(path().string(), "cannot write in its folder: " + error_text(error));
  }
}

FileWriter::~FileWriter() {
  if (!committed_) drop_hidden_name();
}

void FileWriter::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(file_.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw FileFault(path().string(), error_text(written < 0 ? errno : ENOSPC));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void FileWriter::flush() {
  if (flushed_) return;
  if (disk_flush(file_.get()) != 0 && errno != EINVAL) throw FileFault(path().string(), error_text(errno));
  flushed_ = true;
}

namespace {

// Links the open file `fd` as `name` in `folder`: 0, or the error.
int link_open_file(int fd, const WriteFolder& folder, const std::string& name) {
  // The descriptor's own entry in /proc names the file itself, whatever its name has since become.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), folder.fd(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  // Without /proc, only a privileged process can link a descriptor.
  return linkat(fd, "", folder.fd(), name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

}  // namespace

void FileWriter::stage() {
  flush();
  if (existing_ == ExistingFile::kept || !hidden_name_.empty()) return;
  for (;;) {
    std::string hidden = hidden_name_for(name_);
    const int error = link_open_file(file_.get(), folder_, hidden);
    if (error == EEXIST) continue;
    if (error != 0) throw FileFault(path().string(), error_text(error));
    hidden_name_ = std::move(hidden);
    return;
  }
}

void FileWriter::commit() {
  if (existing_ == ExistingFile::kept) {
    if (!commit_as(name_)) throw FileFault(path().string(), error_text(EEXIST));
    return;
  }
  stage();
  if (std::string problem = destination_problem(folder_, name_, existing_); !problem.empty()) {
    throw FileFault(path().string(), problem);
  }
  if (renameat(folder_.fd(), hidden_name_.c_str(), folder_.fd(), name_.c_str()) != 0) {
    throw FileFault(path().string(), error_text(errno));
  }
  committed_ = true;
  hidden_name_.clear();
  static_cast<void>(disk_flush(folder_.fd()));  // the name on the disk too, where the folder could be opened for it
  file_.close();
}

bool FileWriter::commit_as(std::string_view name) {
  const std::string wanted(name);
  const std::string shown = folder_.path_of(wanted).string();
  if (!plain_name(wanted)) throw FileFault(shown, error_text(EISDIR));
  flush();
  int error = 0;
  if (hidden_name_.empty()) {
    error = link_open_file(file_.get(), folder_, wanted);
  } else if (renameat2(folder_.fd(), hidden_name_.c_str(), folder_.fd(), wanted.c_str(), RENAME_NOREPLACE) != 0) {
    error = errno;
    // A file system that cannot rename without replacing can still link, which never replaces.
    if (error == EINVAL) {
      error = linkat(folder_.fd(), hidden_name_.c_str(), folder_.fd(), wanted.c_str(), 0) == 0 ? 0 : errno;
      if (error == 0) unlinkat(folder_.fd(), hidden_name_.c_str(), 0);
    }
  }
  if (error == EEXIST) return false;
  if (error != 0) throw FileFault(shown, error_text(error));
  committed_ = true;
  hidden_name_.clear();
  static_cast<void>(disk_flush(folder_.fd()));
  file_.close();
  return true;
}

void FileWriter::drop_hidden_name() {
  // Only a name this writer made is taken back: O_EXCL and linkat never take anyone else's.
  if (!hidden_name_.empty()) unlinkat(folder_.fd(), hidden_name_.c_str(), 0);
  hidden_name_.clear();
}

void write_file_whole(const fs::path& path, std::string_view bytes, ExistingFile existing) {
  const WriteFolder folder(path.parent_path(), path.string());
  FileWriter file(folder, path.filename().string(), existing);
  file.write(bytes);
  file.commit();
}

}  // namespace sumforge
