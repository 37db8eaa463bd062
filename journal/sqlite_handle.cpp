#include "journal/sqlite_handle.h"

#include <sqlite3.h>

namespace sumforge {

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file) : file_(file) {
  int result = sqlite3_open_v2(file.c_str(), &handle_, SQLITE_OPEN_READWRITE, nullptr);
  if (result != SQLITE_OK) {
    std::string what = handle_ ? sqlite3_errmsg(handle_) : sqlite3_errstr(result);
    sqlite3_close(handle_);
    handle_ = nullptr;
    fail(what);
  }
  sqlite3_extended_result_codes(handle_, 1);
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close(handle_); }

void journal_failure(const std::filesystem::path& file, const std::string& what) {
  throw JournalError("journal " + file.string() + ": " + what);
}

void SqliteDatabase::fail(const std::string& what) const { journal_failure(file_, what); }

void SqliteDatabase::fail_with_last_error() const { fail(sqlite3_errmsg(handle_)); }

void SqliteDatabase::execute(std::string_view sql) {
  SqliteStatement statement(*this, sql);
  while (statement.step()) {
  }
}

std::int64_t SqliteDatabase::last_row_id() const { return sqlite3_last_insert_rowid(handle_); }

void SqliteDatabase::set_busy_timeout(int milliseconds) { sqlite3_busy_timeout(handle_, milliseconds); }

bool SqliteDatabase::busy() const { return (sqlite3_extended_errcode(handle_) & 0xff) == SQLITE_BUSY; }

SqliteStatement::SqliteStatement(SqliteDatabase& database, std::string_view sql) : database_(database) {
  check(sqlite3_prepare_v2(database.handle(), sql.data(), static_cast<int>(sql.size()), &statement_, nullptr));
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

void SqliteStatement::check(int result) const {
  if (result != SQLITE_OK) database_.fail_with_last_error();
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
  check(sqlite3_bind_int64(statement_, index, value));
  return *this;
}

SqliteStatement& SqliteStatement::bind_text(int index, std::string_view value) {
  check(sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

SqliteStatement& SqliteStatement::bind_blob(int index, std::string_view value) {
  // An empty view may have no data; SQLite would bind NULL for it, not an empty blob.
  static constexpr char kNothing = 0;
  check(
      sqlite3_bind_blob64(statement_, index, value.empty() ? &kNothing : value.data(), value.size(), SQLITE_TRANSIENT));
  return *this;
}

bool SqliteStatement::step() {
  int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  database_.fail_with_last_error();
}

std::int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::string SqliteStatement::bytes(int column) const {
  const void* data = sqlite3_column_blob(statement_, column);
  int size = sqlite3_column_bytes(statement_, column);
  return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
}

}  // namespace sumforge
