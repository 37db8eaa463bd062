// Owners of an SQLite connection and its prepared statements. Values only ever reach SQL bound to
// a statement's parameters, never spliced into its text.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "runtime/unique_fd.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sumforge {

// Every failure of the journal, in one line that names the file. The journal never costs a
// printout: callers print all the same and report this.
class JournalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws the JournalError "journal FILE: WHAT".
[[noreturn]] void journal_failure(const std::filesystem::path& file, const std::string& what);

class SqliteDatabase;

// What SQLite's header marks a database of Sumforge's with (application_id), and the newest format
// (user_version) of it that this version reads.
struct DatabaseFormat {
  std::int64_t application_id = 0;
  std::int64_t newest = 0;
};

// Sleeps for about `step` while another connection holds the file; returns false when the wait
// should end at once (the user broke off), and then the locked file is a JournalError. It must not
// throw.
using BusyWait = std::function<bool(std::chrono::milliseconds step)>;

class SqliteStatement {
 public:
  SqliteStatement(SqliteDatabase& database, std::string_view sql);
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement();

  // Parameters are numbered from 1, as in SQL's ?1, ?2, ...
  SqliteStatement& bind(int index, std::int64_t value);
  SqliteStatement& bind_text(int index, std::string_view value);
  SqliteStatement& bind_blob(int index, std::string_view value);
  // Runs on to the next row: true when there is one, false when done.
  bool step();
  // Back to before the first row, with no parameters bound, to be run again.
  void reset();

  // Columns of the current row, numbered from 0.
  std::int64_t integer(int column) const;
  std::string bytes(int column) const;
  bool is_null(int column) const;

 private:
  void check(int result) const;

  SqliteDatabase& database_;
  sqlite3_stmt* statement_ = nullptr;
};

// Every failure throws JournalError, naming the file, in SQLite's own words.
class SqliteDatabase {
 public:
  enum class Opening {
    existing,  // the file must be there
    // A missing file is made for its owner alone (mode 0600, which SQLite gives its companion
    // files too), and its missing folders 0700.
    private_file,
  };
  // Who may have the file, checked before SQLite opens it.
  enum class Sharing {
    // The running user's own and readable by no one else, as its -wal and -shm beside it: anything
    // else is refused with the reason, and left as it is.
    users_own,
    // Any user's: narrow_to_owner() makes it its owner's alone, once it is known to be the file meant.
    narrowed,
  };
  // Opens the file for reading and writing. A symbolic link in the file's place, or beside it as
  // its -wal or -shm, is refused, never followed; so is anything but a regular file. Nothing but
  // SQLite ever opens or closes the file itself for reading or writing: closing any other such
  // descriptor of it would drop the locks of every connection to it in this process, and another
  // process would then take itself for its only user. A path-only descriptor (O_PATH), which holds
  // no lock, keeps the file that was checked for narrow_to_owner().
  SqliteDatabase(const std::filesystem::path& file, Opening opening, Sharing sharing);
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;
  ~SqliteDatabase();

  // Runs every statement of `sql`, which holds no values from outside.
  void execute(std::string_view sql);
  std::int64_t last_row_id() const;
  // Whether a transaction is open on the connection (SQLite has not rolled it back).
  bool within_transaction() const;
  // While another connection holds the file, waits in short steps for up to `timeout`, by `wait`
  // (by default a plain sleep).
  void set_busy_wait(std::chrono::milliseconds timeout, BusyWait wait = {});
  // One step of that wait: false when the wait should end now.
  bool wait_while_busy(std::chrono::milliseconds step) const;
  // Whether the last failure was another connection holding a lock.
  bool busy() const;
  // Whether the last failure was SQLite finding the file damaged.
  bool damaged() const;

  // Makes the file, and its -wal and -shm when there, readable and writable by its owner alone
  // (the file checked at the opening, through its descriptor, whatever its name has become).
  void narrow_to_owner();

  // From now on every write fails, and its failure is reported as `reason`; reads go on.
  void refuse_writes(const std::string& reason);

  [[noreturn]] void fail(const std::string& what) const;
  // Fails with SQLite's message for the connection's last failure (the reason writes are refused,
  // for a refused write).
  [[noreturn]] void fail_with_last_error() const;
  sqlite3* handle() const { return handle_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  static int on_busy(void* database, int attempt);

  std::filesystem::path file_;
  UniqueFd checked_;  // O_PATH: the file as checked before SQLite opened it
  sqlite3* handle_ = nullptr;
  std::chrono::milliseconds busy_timeout_{0};
  BusyWait busy_wait_;
  std::chrono::steady_clock::time_point busy_since_;
  std::string writes_refused_;  // why, when they are
};

// Runs `change` in one write transaction (BEGIN IMMEDIATE): all of it is kept, or none. Gives what
// `change` gives. Inside a transaction already (Journal::write_together), a savepoint of it.
template <typename Change>
auto in_transaction(SqliteDatabase& database, Change change) -> decltype(change()) {
  const bool nested = database.within_transaction();
  database.execute(nested ? "SAVEPOINT nested_change" : "BEGIN IMMEDIATE");
  const char* const keep = nested ? "RELEASE nested_change" : "COMMIT";
  try {
    if constexpr (std::is_void_v<decltype(change())>) {
      change();
      database.execute(keep);
    } else {
      auto result = change();
      database.execute(keep);
      return result;
    }
  } catch (const JournalError&) {
    // SQLite may have rolled back already (a full disk does); the first fault is the one to tell.
    try {
      database.execute(nested ? "ROLLBACK TO nested_change; RELEASE nested_change" : "ROLLBACK");
    } catch (const JournalError&) {
    }
    throw;
  }
}

}  // namespace sumforge
