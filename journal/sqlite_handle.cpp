#include "journal/sqlite_handle.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace sumforge {
namespace {

// Each missing folder up to the file's, made for its owner alone.
void make_folders(const std::filesystem::path& file) {
  std::filesystem::path made;
  for (const auto& part : file.parent_path()) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
      journal_failure(file, "cannot make folder " + made.string() + ": " + std::strerror(errno));
    }
  }
}

// A missing file is made empty under a hidden name (mode 0600), closed, and only then moved to its
// name, never over a file there: no descriptor of it is ever open while SQLite may have it open.
// Of several programs making it at once, one moves its file there and the others find it.
void make_private_file(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) == 0 || errno != ENOENT) return;  // SQLite tells what is wrong
  make_folders(file);
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  std::string hidden = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  const int descriptor = ::mkostemp(hidden.data(), O_CLOEXEC);
  if (descriptor < 0) journal_failure(file, std::string("cannot make the file: ") + std::strerror(errno));
  ::close(descriptor);
  int result = ::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE);
  if (result != 0 && errno == EINVAL) {
    // A file system without the no-replace rename: a link never replaces either.
    result = ::link(hidden.c_str(), file.c_str());
    if (result == 0) ::unlink(hidden.c_str());
  }
  if (result != 0) {
    const int error = errno;
    ::unlink(hidden.c_str());
    if (error != EEXIST) journal_failure(file, std::string("cannot make the file: ") + std::strerror(error));
  }
}

// The file's name inside its folder's own path, with no symbolic link in that path: SQLite's
// no-follow opening then refuses only a link in the file's own place, and a folder that is a link
// (a home moved elsewhere) still works.
std::filesystem::path path_without_links(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  char* real = ::realpath(folder.c_str(), nullptr);
  if (!real) journal_failure(file, std::string("cannot find its folder: ") + std::strerror(errno));
  std::filesystem::path resolved = std::filesystem::path(real) / file.filename();
  std::free(real);
  return resolved;
}

// The file at `path` for its checks, not followed if a link: a path-only descriptor, whose closing
// drops no lock of SQLite's; none when there is no such file.
UniqueFd checked_descriptor(const std::filesystem::path& path, const std::filesystem::path& shown,
                            struct stat& status) {
  UniqueFd descriptor(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!descriptor) {
    if (errno == ENOENT) return descriptor;
    journal_failure(shown, std::strerror(errno));
  }
  if (::fstat(descriptor.get(), &status) != 0) journal_failure(shown, std::strerror(errno));
  if (S_ISLNK(status.st_mode)) {
    journal_failure(shown, "a symbolic link, which is not followed: name the file itself");
  }
  if (!S_ISREG(status.st_mode)) journal_failure(shown, "not a regular file");
  return descriptor;
}

// Why a file the running user must have to themself is refused; empty when it is theirs alone.
std::string sharing_problem(const struct stat& status) {
  if (status.st_uid != ::geteuid()) {
    return "it belongs to another user (uid " + std::to_string(status.st_uid) + "), not to this one (uid " +
           std::to_string(::geteuid()) + ")";
  }
  if ((status.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return std::string("others may read or write it (mode ") + mode + "): chmod 600 it if it is this user's to keep";
  }
  return {};
}

void narrow_through(const UniqueFd& descriptor, const struct stat& status, const std::filesystem::path& shown) {
  if ((status.st_mode & 077) == 0) return;
  // A path-only descriptor takes no fchmod; its entry in /proc names the file itself.
  const std::string self = "/proc/self/fd/" + std::to_string(descriptor.get());
  if (::chmod(self.c_str(), status.st_mode & 0700) != 0) {
    journal_failure(shown, std::string("cannot make it readable by its owner only: ") + std::strerror(errno));
  }
}

constexpr const char* kCompanions[] = {"-wal", "-shm"};

// The busy wait's steps: short at first, as another program's write takes about a millisecond.
std::chrono::milliseconds busy_step(int attempt) {
  using std::chrono::milliseconds;
  return attempt < 20 ? milliseconds(1) : attempt < 60 ? milliseconds(5) : milliseconds(20);
}

}  // namespace

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file, Opening opening, Sharing sharing) : file_(file) {
  if (opening == Opening::private_file) make_private_file(file);
  const std::filesystem::path path = path_without_links(file);
  struct stat status {};
  checked_ = checked_descriptor(path, file, status);
  if (!checked_) fail(std::strerror(ENOENT));
  if (sharing == Sharing::users_own) {
    if (std::string problem = sharing_problem(status); !problem.empty()) fail(problem);
  }
  for (const char* companion : kCompanions) {
    const std::filesystem::path shown = file.string() + companion;
    struct stat companion_status {};
    if (!checked_descriptor(path.string() + companion, shown, companion_status)) continue;
    if (companion_status.st_uid != status.st_uid) journal_failure(shown, "it belongs to another user than the journal");
    if (sharing == Sharing::users_own) {
      if (std::string problem = sharing_problem(companion_status); !problem.empty()) journal_failure(shown, problem);
    }
  }
  int result = sqlite3_open_v2(path.c_str(), &handle_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (result != SQLITE_OK) {
    std::string what = handle_ ? sqlite3_errmsg(handle_) : sqlite3_errstr(result);
    sqlite3_close(handle_);
    handle_ = nullptr;
    fail(what);
  }
  sqlite3_extended_result_codes(handle_, 1);
  // The file SQLite opened is the one checked, not one put in its place meanwhile.
  struct stat opened {};
  if (::lstat(path.c_str(), &opened) != 0 || opened.st_dev != status.st_dev || opened.st_ino != status.st_ino) {
    sqlite3_close(handle_);
    handle_ = nullptr;
    fail("it was replaced while it was opened");
  }
}

void SqliteDatabase::narrow_to_owner() {
  struct stat status {};
  if (::fstat(checked_.get(), &status) != 0) fail(std::strerror(errno));
  narrow_through(checked_, status, file_);
  const std::filesystem::path path = path_without_links(file_);
  for (const char* companion : kCompanions) {
    const std::filesystem::path shown = file_.string() + companion;
    struct stat companion_status {};
    const UniqueFd descriptor = checked_descriptor(path.string() + companion, shown, companion_status);
    if (descriptor) narrow_through(descriptor, companion_status, shown);
  }
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close(handle_); }

void journal_failure(const std::filesystem::path& file, const std::string& what) {
  throw JournalError("journal " + file.string() + ": " + what);
}

void SqliteDatabase::fail(const std::string& what) const { journal_failure(file_, what); }

void SqliteDatabase::fail_with_last_error() const {
  if (!writes_refused_.empty() && (sqlite3_extended_errcode(handle_) & 0xff) == SQLITE_READONLY) fail(writes_refused_);
  fail(sqlite3_errmsg(handle_));
}

void SqliteDatabase::refuse_writes(const std::string& reason) {
  execute("PRAGMA query_only = 1");
  writes_refused_ = reason;
}

bool SqliteDatabase::within_transaction() const { return sqlite3_get_autocommit(handle_) == 0; }

void SqliteDatabase::execute(std::string_view sql) {
  // Every statement of the text, in turn, not only the first.
  if (sqlite3_exec(handle_, std::string(sql).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail_with_last_error();
}

std::int64_t SqliteDatabase::last_row_id() const { return sqlite3_last_insert_rowid(handle_); }

void SqliteDatabase::set_busy_wait(std::chrono::milliseconds timeout, BusyWait wait) {
  busy_timeout_ = timeout;
  busy_wait_ = std::move(wait);
  sqlite3_busy_handler(handle_, &SqliteDatabase::on_busy, this);
}

bool SqliteDatabase::wait_while_busy(std::chrono::milliseconds step) const {
  if (busy_wait_) return busy_wait_(step);
  std::this_thread::sleep_for(step);
  return true;
}

// SQLite's busy handler: 0 gives up, and the statement fails with SQLITE_BUSY.
int SqliteDatabase::on_busy(void* database, int attempt) {
  auto& self = *static_cast<SqliteDatabase*>(database);
  const auto now = std::chrono::steady_clock::now();
  if (attempt == 0) self.busy_since_ = now;
  const auto left = self.busy_timeout_ - std::chrono::duration_cast<std::chrono::milliseconds>(now - self.busy_since_);
  if (left <= std::chrono::milliseconds(0)) return 0;
  return self.wait_while_busy(std::min(busy_step(attempt), left)) ? 1 : 0;
}

bool SqliteDatabase::busy() const { return (sqlite3_extended_errcode(handle_) & 0xff) == SQLITE_BUSY; }

bool SqliteDatabase::damaged() const { return (sqlite3_extended_errcode(handle_) & 0xff) == SQLITE_CORRUPT; }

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

void SqliteStatement::reset() {
  // sqlite3_reset repeats the last step's failure, which step() has reported already.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

std::int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::string SqliteStatement::bytes(int column) const {
  const void* data = sqlite3_column_blob(statement_, column);
  int size = sqlite3_column_bytes(statement_, column);
  return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
}

bool SqliteStatement::is_null(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

}  // namespace sumforge
