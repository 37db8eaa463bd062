// Owners of an SQLite connection and its prepared statements. Values only ever reach SQL bound to
// a statement's parameters, never spliced into its text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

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

  // Columns of the current row, numbered from 0.
  std::int64_t integer(int column) const;
  std::string bytes(int column) const;

 private:
  void check(int result) const;

  SqliteDatabase& database_;
  sqlite3_stmt* statement_ = nullptr;
};

// Every failure throws JournalError, naming the file, in SQLite's own words.
class SqliteDatabase {
 public:
  // Opens an existing file for reading and writing.
  explicit SqliteDatabase(const std::filesystem::path& file);
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;
  ~SqliteDatabase();

  void execute(std::string_view sql);
  std::int64_t last_row_id() const;
  void set_busy_timeout(int milliseconds);
  // Whether the last failure was another connection holding a lock.
  bool busy() const;

  [[noreturn]] void fail(const std::string& what) const;
  // Fails with SQLite's message for the connection's last failure.
  [[noreturn]] void fail_with_last_error() const;
  sqlite3* handle() const { return handle_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  sqlite3* handle_ = nullptr;
};

}  // namespace sumforge
