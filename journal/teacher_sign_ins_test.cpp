// What the accounts keep for the page: its sessions and its counts of failed sign-ins.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>
#include <vector>

#include "journal/teacher_accounts.h"
#include "runtime/testing/scratch_files.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;

class TeacherSignInsTest : public testing::Test {
 protected:
  fs::path file() const { return scratch_.path() / kTeachersFileName; }
  TeacherAccounts open() { return TeacherAccounts(file(), TeacherAccounts::Opening::make_missing); }
  // The file's tables and indexes as SQLite keeps their text, and its format.
  std::string schema_of(const fs::path& accounts) {
    SqliteDatabase database(accounts, SqliteDatabase::Opening::existing, SqliteDatabase::Sharing::narrowed);
    SqliteStatement select(database, "SELECT type, name, sql FROM sqlite_schema ORDER BY name");
    std::string schema;
    while (select.step()) schema += select.bytes(0) + " " + select.bytes(1) + ": " + select.bytes(2) + "\n";
    SqliteStatement version(database, "PRAGMA user_version");
    version.step();
    return schema + "format " + std::to_string(version.integer(0));
  }

  ScratchDirectory scratch_;
};

TEST_F(TeacherSignInsTest, SessionsOutlastTheConnectionAndTheEndedAndLeastUsedGo) {
  const std::string token_hash(32, '\x01');
  open().add_session(token_hash, {"ms.khan", "stamp 1", 1000, 1000}, 0, 0, 3);
  EXPECT_EQ(open().session(token_hash)->teacher, "ms.khan");
  open().session_used(token_hash, 5000);
  open().session_used(token_hash, 4000);
  EXPECT_EQ(open().session(token_hash)->used_at, 5000) << "a use never goes back in time";

  TeacherAccounts accounts = open();
  accounts.add_session(std::string(32, '\x02'), {"mr.lee", "stamp 2", 2000, 2000}, 0, 0, 3);
  accounts.add_session(std::string(32, '\x03'), {"ms.ng", "stamp 3", 3000, 3000}, 0, 0, 3);
  accounts.add_session(std::string(32, '\x04'), {"mr.lee", "stamp 2", 6000, 6000}, 0, 0, 3);
  EXPECT_FALSE(accounts.session(std::string(32, '\x02'))) << "the least recently used, at the bound";
  EXPECT_TRUE(accounts.session(token_hash));
  EXPECT_TRUE(accounts.session(std::string(32, '\x03')));
  accounts.add_session(std::string(32, '\x05'), {"ms.ng", "stamp 3", 7000, 7000}, 4000, 0, 3);
  EXPECT_FALSE(accounts.session(std::string(32, '\x03'))) << "unused since before 4000";
  accounts.add_session(std::string(32, '\x06'), {"ms.ng", "stamp 3", 8000, 8000}, 0, 6000, 3);
  EXPECT_FALSE(accounts.session(token_hash)) << "started before 6000, however used";
  EXPECT_TRUE(accounts.session(std::string(32, '\x04')));
  accounts.end_session(std::string(32, '\x04'));
  EXPECT_FALSE(accounts.session(std::string(32, '\x04')));
}

TEST_F(TeacherSignInsTest, CountsChangeInOneStepAndOnlyTheirKeysHashesAreKept) {
  const std::vector<std::string> keys = {"name:ms.khan", "address:192.0.2.7"};
  const auto count_one_more = [](std::vector<StoredSignInCount>& counts) {
    for (StoredSignInCount& count : counts) {
      ++count.failures;
      count.next_try_at = 100 * count.failures;
      count.last_failure_at = 10 * count.failures;
    }
  };
  for (int time = 0; time < 3; ++time) open().change_sign_in_counts(keys, count_one_more);
  open().change_sign_in_counts({"name:mr.lee"}, count_one_more);
  std::vector<StoredSignInCount> seen;
  open().change_sign_in_counts({"address:192.0.2.7", "name:nobody"}, [&](std::vector<StoredSignInCount>& counts) {
    seen = counts;
    counts[0].failures = 0;  // a success clears it
  });
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].failures, 3);
  EXPECT_EQ(seen[0].next_try_at, 300);
  EXPECT_EQ(seen[0].last_failure_at, 30);
  EXPECT_EQ(seen[1].failures, 0) << "never counted";
  open().change_sign_in_counts(keys, [&](std::vector<StoredSignInCount>& counts) { seen = counts; });
  EXPECT_EQ(seen[0].failures, 3);
  EXPECT_EQ(seen[1].failures, 0) << "cleared";
  const std::string bytes = read_file(file());
  for (const char* kept : {"ms.khan", "192.0.2.7", "mr.lee"}) EXPECT_EQ(bytes.find(kept), std::string::npos) << kept;

  // Quiet since before 20 and no longer waiting at 150: mr.lee's one failure, at 10.
  open().forget_sign_in_counts(150, 20, 10);
  open().change_sign_in_counts({"name:mr.lee", "name:ms.khan"},
                               [&](std::vector<StoredSignInCount>& counts) { seen = counts; });
  EXPECT_EQ(seen[0].failures, 0);
  EXPECT_EQ(seen[1].failures, 3);
  open().forget_sign_in_counts(0, 0, 0);
  open().change_sign_in_counts({"name:ms.khan"}, [&](std::vector<StoredSignInCount>& counts) { seen = counts; });
  EXPECT_EQ(seen[0].failures, 0) << "past the bound, the oldest go";
}

// Two servers on one accounts file, or the many threads of one, each on a connection of its own.
TEST_F(TeacherSignInsTest, CountsChangedAtOnceOnManyConnectionsAreAllCounted) {
  open();
  std::vector<std::thread> counters;
  for (int connection = 0; connection < 8; ++connection) {
    counters.emplace_back([this] {
      TeacherAccounts accounts = open();
      for (int failure = 0; failure < 20; ++failure) {
        accounts.change_sign_in_counts({"name:ms.khan"},
                                       [](std::vector<StoredSignInCount>& counts) { ++counts[0].failures; });
      }
    });
  }
  for (std::thread& counter : counters) counter.join();
  int failures = 0;
  open().change_sign_in_counts({"name:ms.khan"},
                               [&](std::vector<StoredSignInCount>& counts) { failures = counts[0].failures; });
  EXPECT_EQ(failures, 160);
}

// The accounts as the first format kept them: teachers alone.
TEST_F(TeacherSignInsTest, AFileOfTheFirstFormatGainsTheTablesOfAFreshOne) {
  const fs::path older = scratch_.path() / "older" / kTeachersFileName;
  {
    SqliteDatabase database(older, SqliteDatabase::Opening::private_file, SqliteDatabase::Sharing::users_own);
    database.execute(R"sql(
CREATE TABLE teacher (
  name TEXT PRIMARY KEY,
  password_hash TEXT NOT NULL,  -- crypto_pwhash_str, Argon2id
  stamp TEXT NOT NULL,          -- new at every password
  added_at INTEGER NOT NULL,
  password_set_at INTEGER NOT NULL
);
INSERT INTO teacher VALUES ('ms.khan', 'hash', 'stamp 1', 1, 1);
PRAGMA application_id = 1397118001;
PRAGMA user_version = 1;
)sql");
  }
  TeacherAccounts migrated(older, TeacherAccounts::Opening::existing);
  EXPECT_EQ(migrated.stamp("ms.khan"), "stamp 1");
  migrated.add_session(std::string(32, 'k'), {"ms.khan", "stamp 1", 1, 1}, 0, 0, 10);
  EXPECT_TRUE(migrated.session(std::string(32, 'k')));
  open();
  EXPECT_EQ(schema_of(older), schema_of(file()));
  EXPECT_TRUE(schema_of(older).ends_with("format 2")) << schema_of(older);
}

}  // namespace
}  // namespace sumforge
