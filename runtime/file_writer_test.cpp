#include "runtime/file_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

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

// What the disk was asked to keep: each flush, with what the destination's name held at the time.
struct Flush {
  ino_t inode = 0;
  bool folder = false;
  std::string destination_held;  // "" while the name was free
};
std::vector<Flush> flushes;
fs::path flushed_destination;

int record_flush(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return -1;
  std::error_code missing;
  flushes.push_back({status.st_ino, S_ISDIR(status.st_mode),
                     fs::exists(flushed_destination, missing) ? read_file(flushed_destination) : ""});
  return fsync(fd);
}

// A power cut after a commit must find the new file whole under its name: its bytes are flushed
// before it takes the name, and the folder's names after.
TEST_F(FileWriterTest, AFileIsOnTheDiskBeforeItsNameAndItsNameAfter) {
  const struct {
    const char* name;
    std::function<void(const WriteFolder&)> write;
  } ways[] = {
      {"replacing an old file",
       [](const WriteFolder& folder) {
         FileWriter file(folder, "out.pdf", ExistingFile::replaced);
         file.write("new");
         file.commit();
       }},
      {"under a name that must be new",
       [](const WriteFolder& folder) {
         fs::remove(folder.path_of("out.pdf"));
         FileWriter file(folder, "taken", ExistingFile::kept);
         file.write("new");
         ASSERT_TRUE(file.commit_as("out.pdf"));
       }},
  };
  flushed_destination = scratch_.path() / "out.pdf";
  struct Recording {
    DiskFlush before = use_disk_flush(&record_flush);
    ~Recording() { use_disk_flush(before); }
  } recording;
  for (const auto& way : ways) {
    write_file(flushed_destination, "old");
    flushes.clear();
    {
      const WriteFolder folder(scratch_.path(), scratch_.path().string());
      way.write(folder);
    }
    ASSERT_EQ(read_file(flushed_destination), "new") << way.name;
    struct stat file {};
    struct stat folder {};
    ASSERT_EQ(stat(flushed_destination.c_str(), &file), 0);
    ASSERT_EQ(stat(scratch_.path().c_str(), &folder), 0);
    auto first = [&](std::function<bool(const Flush&)> matches) {
      return std::find_if(flushes.begin(), flushes.end(), matches) - flushes.begin();
    };
    const auto file_flushed = first([&](const Flush& flush) { return !flush.folder && flush.inode == file.st_ino; });
    const auto names_flushed = first([&](const Flush& flush) {
      return flush.folder && flush.inode == folder.st_ino && flush.destination_held == "new";
    });
    ASSERT_LT(file_flushed, std::ssize(flushes)) << way.name << ": the file was never flushed";
    EXPECT_NE(flushes[static_cast<std::size_t>(file_flushed)].destination_held, "new")
        << way.name << ": named before it was flushed";
    EXPECT_LT(names_flushed, std::ssize(flushes)) << way.name << ": the folder's names were not flushed once it was named";
  }
}

}  // namespace
}  // namespace sumforge
