#include "journal/backup.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "journal/journal.h"
#include "journal/teacher_accounts.h"
#include "runtime/testing/scratch_files.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

PrintedSet addition_set(int sheet) {
  PrintedSet set;
  set.time = 1766396280 + sheet;
  set.program = "WHOLE";
  set.parameters = {.operation = Operation::add, .first_digits = 3, .second_digits = 2, .problem_count = 12};
  set.seed = sheet * 31;
  set.sheet = sheet;
  set.owner = "Room 4";
  set.destination = "/tmp/class.pdf";
  set.printed = "SHEET # " + std::to_string(sheet) + "\r\n\x1bM 123 + 45\r\n\f\0KEY\x1bP\r\n\f"s;
  set.key_offset = set.printed.find("KEY");
  return set;
}

class BackupTest : public testing::Test {
 protected:
  fs::path journal_file() const { return scratch_.path() / "state" / "journal.sqlite"; }
  fs::path fresh_file() const { return scratch_.path() / "fresh" / "journal.sqlite"; }

  ScratchDirectory scratch_;
};

TEST_F(BackupTest, ARestoredBackupHoldsTheSetsClassesAndAccountsAsTheyWere) {
  {
    Journal journal(journal_file());
    journal.add_all(std::vector{addition_set(1), addition_set(2)});
    journal.add_class({"4B", {{"Ada", "1", false, "glasses"}}}, false, 1766396280);
    TeacherAccounts(teachers_file_beside(journal_file()), TeacherAccounts::Opening::make_missing);
  }
  const BackupContents backup = take_backup(journal_file());
  EXPECT_TRUE(backup.accounts);
  EXPECT_TRUE(restore_backup(backup.zip, fresh_file()).accounts);

  Journal restored(fresh_file());
  ASSERT_EQ(restored.list().size(), 2u);
  EXPECT_EQ(restored.get(2)->set, Journal(journal_file()).get(2)->set) << "its code too";
  EXPECT_EQ(restored.class_list("4B")->pupils, (std::vector<Pupil>{{"Ada", "1", false, "glasses"}}));
  EXPECT_TRUE(restored.integrity_problems(5).empty());
  EXPECT_TRUE(TeacherAccounts::present(teachers_file_beside(fresh_file())));
}

TEST_F(BackupTest, AJournalWithoutAccountsIsBackedUpAlone) {
  Journal(journal_file()).add(addition_set(7));
  const BackupContents backup = take_backup(journal_file());
  EXPECT_FALSE(backup.accounts);
  EXPECT_FALSE(restore_backup(backup.zip, fresh_file()).accounts);
  EXPECT_FALSE(TeacherAccounts::present(teachers_file_beside(fresh_file())));
  EXPECT_EQ(Journal(fresh_file()).get(1)->set, Journal(journal_file()).get(1)->set);
}

TEST_F(BackupTest, ABackupThatIsNotWholeOrNotSumforgesIsRefusedAndNothingIsWritten) {
  Journal(journal_file()).add(addition_set(1));
  const std::string whole = take_backup(journal_file()).zip;
  // Another program's SQLite database, backed up as though it were a journal.
  const fs::path foreign = scratch_.path() / "other" / "journal.sqlite";
  fs::create_directories(foreign.parent_path());
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(foreign.c_str(), &other), SQLITE_OK);
  sqlite3_exec(other, "CREATE TABLE t (x); INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  fs::permissions(foreign, fs::perms::owner_read | fs::perms::owner_write);
  const struct {
    const char* what;
    std::string zip;
    const char* says;
  } refusals[] = {
      {"no ZIP", "journal.sqlite", "not a whole Sumforge backup"},
      {"cut short", whole.substr(0, whole.size() / 2), "not a whole Sumforge backup"},
      {"another program's database", take_backup(foreign).zip, "is not one of Sumforge's"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    try {
      restore_backup(refusal.zip, fresh_file());
      ADD_FAILURE() << "restored";
    } catch (const BackupRefusal& error) {
      EXPECT_NE(std::string(error.what()).find(refusal.says), std::string::npos) << error.what();
    }
    EXPECT_FALSE(fs::exists(fresh_file()));
  }
}

}  // namespace
}  // namespace sumforge
