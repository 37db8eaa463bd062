#include "journal/backup.h"

#include <sqlite3.h>
#include <zip.h>

#include <cstring>
#include <memory>
#include <optional>

#include "journal/journal.h"
#include "journal/teacher_accounts.h"

namespace sumforge {
namespace {

// As long as the journal waits for another writer.
constexpr std::chrono::seconds kBusyTimeout{10};
// The problems of an integrity check told, at most.
constexpr int kProblemsTold = 5;

struct SqliteClose {
  void operator()(sqlite3* database) const { sqlite3_close(database); }
};
using MemoryDatabase = std::unique_ptr<sqlite3, SqliteClose>;

MemoryDatabase open_memory() {
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    sqlite3_close(handle);
    throw JournalError("cannot open a database in memory");
  }
  return MemoryDatabase(handle);
}

// Copies all of `from` into `to` by the online backup API, as it is at one moment, waiting by
// `busy` while another connection holds a lock that the copy needs. Gives SQLite's message on
// failure, none when done.
std::optional<std::string> copy_database(sqlite3* from, sqlite3* to, const std::function<bool()>& busy) {
  sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
  if (!backup) return std::string(sqlite3_errmsg(to));
  int result = SQLITE_OK;
  do {
    result = sqlite3_backup_step(backup, -1);
  } while ((result == SQLITE_BUSY || result == SQLITE_LOCKED) && busy());
  sqlite3_backup_finish(backup);
  if (result == SQLITE_DONE) return std::nullopt;
  return std::string(sqlite3_errstr(result)) + " (" + sqlite3_errmsg(to) + ")";
}

// SQLite's full check of every page, row and index: its first problems, none when whole.
std::vector<std::string> integrity_problems(sqlite3* database) {
  std::vector<std::string> problems;
  sqlite3_stmt* statement = nullptr;
  const std::string sql = "PRAGMA integrity_check(" + std::to_string(kProblemsTold) + ")";
  if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    problems.emplace_back(sqlite3_errmsg(database));
    sqlite3_finalize(statement);
    return problems;
  }
  int result = SQLITE_OK;
  while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    const std::string line = text ? text : "";
    if (line != "ok") problems.push_back(line);
  }
  if (result != SQLITE_DONE) problems.emplace_back(sqlite3_errmsg(database));
  sqlite3_finalize(statement);
  return problems;
}

std::string joined(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) text += (text.empty() ? "" : "; ") + problem;
  return text;
}

std::int64_t pragma_value(sqlite3* database, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  std::int64_t value = -1;
  if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
    value = sqlite3_column_int64(statement, 0);
  }
  sqlite3_finalize(statement);
  return value;
}

// SQLite's header marks a database in write-ahead-log mode (bytes 18 and 19, its file format
// versions, at 2), and a database in memory in that mode cannot be opened at all. A backup's
// databases are marked as plain files, so that any copy opens as it is; the journal goes back to
// its log when it is next opened.
void mark_without_log(unsigned char* header, std::size_t size) {
  constexpr std::size_t kWriteVersion = 18;
  constexpr std::size_t kReadVersion = 19;
  if (size > kReadVersion && header[kWriteVersion] == 2 && header[kReadVersion] == 2) {
    header[kWriteVersion] = 1;
    header[kReadVersion] = 1;
  }
}

// The database `file` as it is at one moment, in memory and checked whole.
std::string serialized_copy(const std::filesystem::path& file, const BusyWait& wait) {
  SqliteDatabase source(file, SqliteDatabase::Opening::existing, SqliteDatabase::Sharing::users_own);
  source.set_busy_wait(kBusyTimeout, wait);
  MemoryDatabase copy = open_memory();
  const auto busy = [&source] { return source.wait_while_busy(std::chrono::milliseconds(100)); };
  if (std::optional<std::string> failure = copy_database(source.handle(), copy.get(), busy)) {
    source.fail("cannot copy it: " + *failure);
  }
  if (std::vector<std::string> problems = integrity_problems(copy.get()); !problems.empty()) {
    source.fail("damaged, so no backup was made (its integrity check: " + joined(problems) + ")");
  }
  sqlite3_int64 size = 0;
  unsigned char* bytes = sqlite3_serialize(copy.get(), "main", &size, 0);
  if (!bytes) source.fail("cannot copy it: out of memory");
  mark_without_log(bytes, static_cast<std::size_t>(size));
  std::string serialized(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  sqlite3_free(bytes);
  return serialized;
}

struct ZipClose {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipClose>;
struct ZipSourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using ZipSource = std::unique_ptr<zip_source_t, ZipSourceFree>;

[[noreturn]] void zip_failure(zip_error_t& error, const std::string& doing) {
  const std::string what = doing + ": " + zip_error_strerror(&error);
  zip_error_fini(&error);
  throw JournalError(what);
}

// The entries, in this order, as a ZIP file's bytes.
std::string zipped(const std::vector<std::pair<std::string, const std::string*>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  ZipSource buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!buffer) zip_failure(error, "cannot make the backup");
  zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
  if (!archive) zip_failure(error, "cannot make the backup");
  zip_source_keep(buffer.get());  // the bytes are read from it once the archive is closed
  ZipArchive open(archive);
  for (const auto& [name, bytes] : entries) {
    zip_source_t* entry = zip_source_buffer(archive, bytes->data(), bytes->size(), 0);
    if (!entry || zip_file_add(archive, name.c_str(), entry, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(entry);
      throw JournalError("cannot make the backup: " + std::string(zip_strerror(archive)));
    }
  }
  if (zip_close(archive) != 0) throw JournalError("cannot make the backup: " + std::string(zip_strerror(archive)));
  open.release();
  zip_stat_t stat;
  if (zip_source_stat(buffer.get(), &stat) != 0 || zip_source_open(buffer.get()) != 0) {
    throw JournalError("cannot make the backup: " + std::string(zip_error_strerror(zip_source_error(buffer.get()))));
  }
  std::string bytes(static_cast<std::size_t>(stat.size), '\0');
  const zip_int64_t read = zip_source_read(buffer.get(), bytes.data(), stat.size);
  zip_source_close(buffer.get());
  if (read != static_cast<zip_int64_t>(stat.size)) throw JournalError("cannot make the backup: short read");
  return bytes;
}

// The bytes of each entry of a backup by its name, each checked whole against its CRC-32.
std::vector<std::pair<std::string, std::string>> unzipped(std::string_view zip) {
  zip_error_t error;
  zip_error_init(&error);
  ZipSource buffer(zip_source_buffer_create(zip.data(), zip.size(), 0, &error));
  if (!buffer) zip_failure(error, "cannot read the backup");
  zip_t* archive = zip_open_from_source(buffer.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) {
    const std::string what = std::string("not a whole Sumforge backup (") + zip_error_strerror(&error) + ")";
    zip_error_fini(&error);
    throw BackupRefusal(what);
  }
  zip_source_keep(buffer.get());
  ZipArchive open(archive);
  std::vector<std::pair<std::string, std::string>> entries;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    zip_stat_t stat;
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
      throw BackupRefusal("not a whole Sumforge backup (" + std::string(zip_strerror(archive)) + ")");
    }
    const std::string name = stat.name;
    if (name != kBackupJournalEntry && name != kBackupAccountsEntry) {
      throw BackupRefusal("not a Sumforge backup: it holds " + name + " (a backup holds " +
                          std::string(kBackupJournalEntry) + " and " + kBackupAccountsEntry + " alone)");
    }
    for (const auto& [seen, bytes] : entries) {
      if (seen == name) throw BackupRefusal("not a Sumforge backup: it holds " + name + " twice");
    }
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (!file) throw BackupRefusal(name + " in the backup cannot be read: " + zip_strerror(archive));
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    // Reading to the end checks the CRC-32: a damaged entry fails there.
    const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
    char beyond = 0;
    const zip_int64_t more = read == static_cast<zip_int64_t>(stat.size) ? zip_fread(file, &beyond, 1) : -1;
    const std::string reason = more > 0 ? "it runs on past its size" : zip_file_strerror(file);
    zip_fclose(file);
    if (read != static_cast<zip_int64_t>(stat.size) || more != 0) {
      throw BackupRefusal(name + " in the backup is damaged (" + reason + "): nothing was restored");
    }
    entries.emplace_back(name, std::move(bytes));
  }
  return entries;
}

// A database of the backup, in memory, checked: whole by SQLite, and of a format this version reads.
MemoryDatabase checked_database(const std::string& name, const std::string& bytes, const DatabaseFormat& format) {
  MemoryDatabase database = open_memory();
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
  if (!copy) throw JournalError("out of memory");
  std::memcpy(copy, bytes.data(), bytes.size());
  mark_without_log(copy, bytes.size());
  if (sqlite3_deserialize(database.get(), "main", copy, static_cast<sqlite3_int64>(bytes.size()),
                          static_cast<sqlite3_int64>(bytes.size()),
                          SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) != SQLITE_OK) {
    throw BackupRefusal(name + " in the backup cannot be read: " + sqlite3_errmsg(database.get()));
  }
  if (std::vector<std::string> problems = integrity_problems(database.get()); !problems.empty()) {
    throw BackupRefusal(name + " in the backup is damaged (its integrity check: " + joined(problems) +
                        "): nothing was restored");
  }
  if (pragma_value(database.get(), "PRAGMA application_id") != format.application_id) {
    throw BackupRefusal(name + " in the backup is not one of Sumforge's: nothing was restored");
  }
  const std::int64_t version = pragma_value(database.get(), "PRAGMA user_version");
  if (version > format.newest) {
    throw BackupRefusal(name + " in the backup was made by a newer Sumforge (format " + std::to_string(version) +
                        ", this one reads " + std::to_string(format.newest) + "): nothing was restored");
  }
  if (version < 1) throw BackupRefusal(name + " in the backup is not one of Sumforge's: nothing was restored");
  return database;
}

void put_back(sqlite3* from, const std::filesystem::path& file, const BusyWait& wait) {
  SqliteDatabase destination(file, SqliteDatabase::Opening::private_file, SqliteDatabase::Sharing::users_own);
  destination.set_busy_wait(kBusyTimeout, wait);
  const auto started = std::chrono::steady_clock::now();
  const auto busy = [&] {
    return std::chrono::steady_clock::now() - started < kBusyTimeout &&
           destination.wait_while_busy(std::chrono::milliseconds(100));
  };
  if (std::optional<std::string> failure = copy_database(from, destination.handle(), busy)) {
    destination.fail("cannot restore it: " + *failure);
  }
}

}  // namespace

BackupContents take_backup(const std::filesystem::path& journal_file, BusyWait wait) {
  const std::string journal = serialized_copy(journal_file, wait);
  const std::filesystem::path accounts_file = teachers_file_beside(journal_file);
  std::optional<std::string> accounts;
  if (TeacherAccounts::present(accounts_file)) accounts = serialized_copy(accounts_file, wait);
  std::vector<std::pair<std::string, const std::string*>> entries = {{kBackupJournalEntry, &journal}};
  if (accounts) entries.emplace_back(kBackupAccountsEntry, &*accounts);
  return {zipped(entries), accounts.has_value()};
}

RestoredBackup restore_backup(std::string_view zip, const std::filesystem::path& journal_file, BusyWait wait) {
  MemoryDatabase journal;
  MemoryDatabase accounts;
  for (const auto& [name, bytes] : unzipped(zip)) {
    if (name == kBackupJournalEntry) {
      journal = checked_database(name, bytes, journal_format());
    } else {
      accounts = checked_database(name, bytes, teacher_accounts_format());
    }
  }
  if (!journal) throw BackupRefusal("not a Sumforge backup: it holds no " + std::string(kBackupJournalEntry));
  put_back(journal.get(), journal_file, wait);
  if (accounts) put_back(accounts.get(), teachers_file_beside(journal_file), wait);
  return {accounts != nullptr};
}

}  // namespace sumforge
