#include "runtime/file_writer.h"

#include <gtest/gtest.h>

#include <set>

#include "runtime/testing/scratch_files.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class FileWriterTest : public ::testing::Test {
 protected:
  ScratchDirectory scratch_;
};

// The folder is opened once: swapped for a link while the file is written, it cannot send the
// file to the link's target.
TEST_F(FileWriterTest, AFolderSwappedForALinkKeepsTheFileWhereItWasMade) {
  const fs::path folder = scratch_.path() / "sets";
  const fs::path elsewhere = scratch_.path() / "elsewhere";
  fs::create_directory(folder);
  fs::create_directory(elsewhere);
  {
    const WriteFolder opened(folder, (folder / "out.pdf").string());
    FileWriter file(opened, "out.pdf", ExistingFile::replaced);
    file.write("first half, ");
    fs::rename(folder, scratch_.path() / "moved");
    fs::create_directory_symlink(elsewhere, folder);
    file.write("second half");
    file.commit();
  }
  EXPECT_TRUE(names_in(elsewhere).empty());
  EXPECT_EQ(read_file(scratch_.path() / "moved" / "out.pdf"), "first half, second half");
}

TEST_F(FileWriterTest, AFileThatMustBeNewNeverReplacesOne) {
  write_file(scratch_.path() / "taken", "someone's");
  const WriteFolder folder(scratch_.path(), scratch_.path().string());
  {
    FileWriter file(folder, "taken", ExistingFile::kept);
    file.write("mine");
    EXPECT_FALSE(file.commit_as("taken"));
    EXPECT_TRUE(file.commit_as("free"));
  }
  EXPECT_EQ(read_file(scratch_.path() / "taken"), "someone's");
  EXPECT_EQ(read_file(scratch_.path() / "free"), "mine");
  FileWriter again(folder, "taken", ExistingFile::kept);
  try {
    again.commit();
    ADD_FAILURE() << "a file was replaced";
  } catch (const FileFault& fault) {
    EXPECT_EQ(fault.what(), (scratch_.path() / "taken").string() + ": File exists");
  }
}

// Until it is committed the file has no name; one never committed leaves nothing, also when the
// destination turned into something that may not be replaced meanwhile.
TEST_F(FileWriterTest, AFileNotCommittedLeavesNothing) {
  const WriteFolder folder(scratch_.path(), scratch_.path().string());
  {
    FileWriter file(folder, "out.pdf", ExistingFile::replaced);
    file.write("unfinished");
    EXPECT_TRUE(names_in(scratch_.path()).empty());
  }
  EXPECT_TRUE(names_in(scratch_.path()).empty());
  {
    FileWriter file(folder, "out.pdf", ExistingFile::replaced);
    file.write("whole");
    fs::create_directory(scratch_.path() / "out.pdf");
    EXPECT_THROW(file.commit(), FileFault);
  }
  EXPECT_EQ(names_in(scratch_.path()), std::set<std::string>{"out.pdf"});
  EXPECT_TRUE(fs::is_directory(scratch_.path() / "out.pdf"));
}

}  // namespace
}  // namespace sumforge
