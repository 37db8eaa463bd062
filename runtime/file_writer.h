// The one way the commands and the suite write a file (a PDF, a page picture, CDE.DAT): made new
// beside its destination and named only once it is whole, so that a reader, a fault or a kill never
// finds half of it, and an old file stays whole until the new one takes its name.
//
// The destination's folder is opened once, and everything after is done relative to it, so that a
// folder swapped for a link while a long job prints cannot move the file. The new file has no name
// (O_TMPFILE) or, where the file system has no nameless files, a hidden random one made with
// O_EXCL and O_NOFOLLOW; it is written through its descriptor and flushed to the disk before it is
// named. A destination that is a symbolic link is replaced as a name, never followed. A directory,
// a FIFO or a device there is refused without being opened, so nothing waits on it, and so is a
// regular file that nobody may write (read-only on purpose: it stays even for the superuser).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/runtime.h"
#include "runtime/unique_fd.h"

namespace sumforge {

// A file that could not be written: what() is "FILE: REASON".
class FileFault : public RuntimeFault {
 public:
  FileFault(std::string file, std::string reason)
      : RuntimeFault(file + ": " + reason), file_(std::move(file)), reason_(std::move(reason)) {}

  const std::string& file() const { return file_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string file_;
  std::string reason_;
};

// Puts a file's bytes, or a folder's names, on the disk: fsync(2), 0 or -1 with errno set. Tests put
// one of their own in its place to see what is flushed, and when. Gives the one before.
using DiskFlush = int (*)(int fd);
DiskFlush use_disk_flush(DiskFlush flush);

// A folder that files are made in, opened once.
class WriteFolder {
 public:
  // `folder` empty is the current directory. `report_as` is the file a fault names; the reason then
  // starts "cannot write in its folder: ".
  WriteFolder(const std::filesystem::path& folder, const std::string& report_as);

  int fd() const { return fd_.get(); }
  // `name` inside the folder, as the user would write it.
  std::filesystem::path path_of(std::string_view name) const;

 private:
  std::filesystem::path path_;
  UniqueFd fd_;
};

// What a file already under the destination's name may be.
enum class ExistingFile {
  kept,      // nothing may be there: the name is taken
  replaced,  // a regular file this user may write, or a link, is replaced
};

// The reason a destination cannot be written under `name` in `folder`, or empty when it can.
// `existing` kept makes any file there "File exists".
std::string destination_problem(const WriteFolder& folder, std::string_view name, ExistingFile existing);

// One new file in a folder, unnamed until commit. A file that is never committed goes with the
// object, leaving nothing behind.
class FileWriter {
 public:
  // Makes the new file, for `name` (which, with `existing` replaced, is checked first: a FileFault
  // names it when it may not be replaced).
  FileWriter(const WriteFolder& folder, std::string name, ExistingFile existing);
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  ~FileWriter();

  int fd() const { return file_.get(); }
  // The destination as a fault names it.
  std::filesystem::path path() const { return folder_.path_of(name_); }

  // Writes all of `bytes` at the end. Throws FileFault: a full disk leaves the old file as it was.
  void write(std::string_view bytes);
  // Flushes the file to the disk, where a disk that fills as blocks are allocated says so at the
  // latest. Throws FileFault.
  void flush();
  // Gives the file its name. Throws FileFault, also when
  // the destination has become something that may not be written since the file was made.
  void commit();
  // With `existing` kept: commits the file under `name` instead, or returns false when that name
  // is taken, for the caller to try another.
  bool commit_as(std::string_view name);

 private:
  // Flushes the file and, when it replaces, links it under a hidden name beside its destination,
  // so that naming it is then a single rename. Until then a process killed leaves that name
  // behind, so it is done right before.
  void stage();
  // Takes back the hidden name, when there is one.
  void drop_hidden_name();

  const WriteFolder& folder_;
  std::string name_;
  ExistingFile existing_;
  UniqueFd file_;
  std::string hidden_name_;  // the name the file has until commit; empty while it has none
  bool flushed_ = false;
  bool committed_ = false;
};

// `bytes` as the file `path`, by a FileWriter.
void write_file_whole(const std::filesystem::path& path, std::string_view bytes, ExistingFile existing);

}  // namespace sumforge
