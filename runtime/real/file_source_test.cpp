/*
 * Runs open_file_ignoring_case on real files in a scratch directory, checking which entry a name
 * leads to and the exact text of the faults. A test lays out entries, then reads the result
 * through read_all or takes the message through fault_of. Names differing only in case must be
 * able to stand side by side, so the file system has to tell case apart.
 */
#include "runtime/real/file_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "runtime/runtime.h"
#include "runtime/testing/scratch_files.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;

class FileSourceTest : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& text) {
    std::ofstream(directory_ / name, std::ios::binary) << text;
  }

  // Everything the named file gives, read in small pieces.
  std::string read_all(std::string_view name) {
    std::unique_ptr<ByteSource> source = open_file_ignoring_case(directory_, name);
    std::string text;
    char buffer[3];
    while (std::size_t count = source->read(buffer, sizeof buffer)) text.append(buffer, count);
    return text;
  }

  // Only opens the file, so a fault raised by a later read would not show here. FileNotFound
  // arrives through the same catch.
  std::string fault_of(std::string_view name) {
    try {
      open_file_ignoring_case(directory_, name);
    } catch (const RuntimeFault& fault) {
      return fault.what();
    }
    return "no fault";
  }

  ScratchDirectory scratch_;
  // Refers into scratch_, which therefore has to be declared first.
  const fs::path& directory_ = scratch_.path();
};

TEST_F(FileSourceTest, ReadsTheExactNameFirst) {
  write("CDE.DAT", "exact,\r\nowner\r\n");
  write("cde.dat", "other");
  EXPECT_EQ(read_all("CDE.DAT"), "exact,\r\nowner\r\n");
}

TEST_F(FileSourceTest, FindsANameInAnotherCase) {
  write("Cde.Dat", "owner");
  EXPECT_EQ(read_all("CDE.DAT"), "owner");
  EXPECT_EQ(read_all("cde.dat"), "owner");
}

TEST_F(FileSourceTest, OnlyAFileOrALinkToOneStandsInForTheExactName) {
  fs::create_directory(directory_ / "Cde.dat");
  write("target", "linked owner");
  fs::create_symlink("target", directory_ / "cDE.daT");
  EXPECT_EQ(read_all("CDE.DAT"), "linked owner");
}

// The steps build on one another's files, so their order matters. Matches are listed sorted by
// byte, capitals first, whatever order the directory gives.
TEST_F(FileSourceTest, AMissingFileADirectoryOrSeveralMatchesIsAFault) {
  write("CDE.DA", "shorter name");
  EXPECT_EQ(fault_of("CDE.DAT"), "File not found: CDE.DAT");
  fs::create_directory(directory_ / "cde.dat");
  EXPECT_EQ(fault_of("CDE.DAT"), "File not found: CDE.DAT");
  write("Cde.Dat", "one");
  write("cDe.dAt", "other");
  EXPECT_EQ(fault_of("CDE.DAT"), "Several files match CDE.DAT: Cde.Dat, cDe.dAt");
  // A folder of the exact name is passed over as the others are, and named when nothing stands in.
  fs::create_directory(directory_ / "CDE.DAT");
  EXPECT_EQ(fault_of("CDE.DAT"), "Several files match CDE.DAT: Cde.Dat, cDe.dAt");
  fs::remove(directory_ / "cDe.dAt");
  EXPECT_EQ(read_all("CDE.DAT"), "one");
  fs::remove(directory_ / "Cde.Dat");
  EXPECT_EQ(fault_of("CDE.DAT"), "Cannot read CDE.DAT: Is a directory");
}

// Were the open to wait for a writer, this test would hang.
TEST_F(FileSourceTest, AFifoThatNobodyWritesReadsAsEmptyAtOnce) {
  ASSERT_EQ(mkfifo((directory_ / "CDE.DAT").c_str(), 0600), 0);
  EXPECT_EQ(read_all("CDE.DAT"), "");
}

}  // namespace
}  // namespace sumforge
