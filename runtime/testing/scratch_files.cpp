/*
 * Gives tests a uniquely named folder under the test framework's temporary directory, and moves
 * whole files in and out in binary mode.
 */
#include "runtime/testing/scratch_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace sumforge {

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::path(testing::TempDir()) / "sumforge-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable buffer ending in a null character.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
  path_ = name.data();
}

ScratchDirectory::~ScratchDirectory() {
  // The error-code form reports a failed removal without throwing from the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings out write errors that the stream's destructor would swallow.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace sumforge
