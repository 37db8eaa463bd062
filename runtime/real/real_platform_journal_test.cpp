// The real machine's journal: the settings choose the file, and a journal that cannot be written
// costs the set nothing but its row. (The runtime's side, the set's bytes and the note on MENU, is
// tested on the in-memory machine.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "journal/journal.h"
#include "runtime/testing/scratch_files.h"
#include "runtime/real/raw_printer.h"
#include "runtime/real/real_platform.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;

class RealServicesJournalTest : public ::testing::Test {
 protected:
  void TearDown() override { ::unsetenv("SUMFORGE_JOURNAL"); }

  fs::path printer_file() const { return scratch_.path() / "PRINTER.PRN"; }

  // One set printed and ended as the suite's driver does it, with the journal at `journal`;
  // whether the journal took it.
  bool print_one_set(const std::string& journal) {
    ::setenv("SUMFORGE_JOURNAL", journal.c_str(), 1);
    RealServices services(std::make_unique<RawPrinter>(printer_file().string()));
    PrintedSet set;
    set.program = "WHOLE";
    set.sheet = 7;
    set.printed = "L1\r\nL2\r\n";
    set.key_offset = set.printed.size();
    services.printer_send(set.printed);
    services.printer_end_job();
    set.destination = services.last_printout();
    const bool journaled = services.journal_set(set);
    EXPECT_EQ(read_file(printer_file()), set.printed) << "the printout is whole";
    return journaled;
  }

  ScratchDirectory scratch_;
};

TEST_F(RealServicesJournalTest, TheSettingsFileTakesTheSet) {
  const fs::path file = scratch_.path() / "state" / "journal.sqlite";
  EXPECT_TRUE(print_one_set(file.string()));
  Journal journal(file);
  const std::vector<JournalEntry> entries = journal.list();
  ASSERT_EQ(entries.size(), 1u);
  const PrintedSet set = journal.get(entries[0].id)->set;
  EXPECT_EQ(set.printed, "L1\r\nL2\r\n");
  EXPECT_EQ(set.sheet, 7);
  EXPECT_EQ(set.destination, printer_file().string());
  EXPECT_GT(set.time, 0);
}

TEST_F(RealServicesJournalTest, OffKeepsNoJournal) {
  EXPECT_TRUE(print_one_set("off"));
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch_.path()), fs::directory_iterator()), 1);
}

TEST_F(RealServicesJournalTest, AJournalThatCannotBeWrittenLeavesThePrintoutWhole) {
  write_file(scratch_.path() / "corrupt.sqlite", std::string(4096, 'x'));
  write_file(scratch_.path() / "plain", "a file, not a folder");
  std::vector<fs::path> journals = {scratch_.path() / "corrupt.sqlite", scratch_.path() / "plain" / "journal.sqlite"};
  // The superuser writes into any folder.
  const fs::path locked = scratch_.path() / "locked";
  if (::geteuid() != 0) {
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    journals.push_back(locked / "journal.sqlite");
  }
  for (const fs::path& journal : journals) {
    fs::remove(printer_file());
    EXPECT_FALSE(print_one_set(journal.string())) << journal;
  }
  if (fs::exists(locked)) fs::permissions(locked, fs::perms::owner_all);
}

}  // namespace
}  // namespace sumforge
