// Scratch folders and whole-file reads and writes for the tests of everything that touches files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sumforge {

// A new empty folder, removed with all it holds when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void write_file(const std::filesystem::path& file, std::string_view bytes);
// Every byte of `file`; empty when it cannot be read.
std::string read_file(const std::filesystem::path& file);

}  // namespace sumforge
