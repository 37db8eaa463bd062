#include "journal/teacher_accounts.h"

#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

#include "journal/names.h"

namespace sumforge {
namespace {

// "SFT1" in the file's header: Sumforge's teachers, not some other program's SQLite file.
constexpr std::int64_t kApplicationId = 0x53465431;
constexpr std::int64_t kFormatVersion = 2;
constexpr int kBusyMilliseconds = 5000;

// An account without a password has '' for its hash, which no password matches. The text of the
// schema is kept as files of every format have it, so that theirs and a fresh one's are the same.
constexpr std::string_view kSchema = R"sql(
CREATE TABLE teacher (
  name TEXT PRIMARY KEY,
  password_hash TEXT NOT NULL,  -- crypto_pwhash_str, Argon2id
  stamp TEXT NOT NULL,          -- new at every password
  added_at INTEGER NOT NULL,
  password_set_at INTEGER NOT NULL
);
)sql";

// Format 2: what the page keeps of its sessions and of failed sign-ins, hashed.
constexpr std::string_view kSignInSchema = R"sql(
CREATE TABLE session (
  token_hash BLOB PRIMARY KEY,  -- BLAKE2b of the cookie's token, which is never kept
  teacher TEXT NOT NULL,
  stamp TEXT NOT NULL,          -- the teacher's at sign-in: a new password ends the session
  started_at INTEGER NOT NULL,  -- milliseconds since 1970
  used_at INTEGER NOT NULL
);
CREATE INDEX session_by_use ON session (used_at);
CREATE TABLE sign_in_count (
  key_hash BLOB PRIMARY KEY,    -- BLAKE2b of "name:NAME" or "address:ADDRESS"
  failures INTEGER NOT NULL,
  next_try_at INTEGER NOT NULL,
  last_failure_at INTEGER NOT NULL
);
CREATE INDEX sign_in_count_by_failure ON sign_in_count (last_failure_at);
)sql";

// sodium_init gives 0 the first time, 1 when already started and -1 on failure, so calling this
// before each use does no harm.
void start_sodium() {
  if (sodium_init() < 0) throw JournalError("teacher accounts: libsodium cannot start");
}

// The text holds the algorithm, its costs and a random salt, so hash_matches needs nothing else,
// and the same password hashes differently each time. Changed limits here leave stored hashes
// valid.
std::string password_hash(std::string_view password) {
  start_sodium();
  std::array<char, crypto_pwhash_STRBYTES> hash{};
  if (crypto_pwhash_str_alg(hash.data(), password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw JournalError("teacher accounts: not enough memory to hash a password");
  }
  // The array is zero-padded; converting from a char pointer stops at the first NUL and drops the
  // padding.
  return hash.data();
}

bool hash_matches(const std::string& hash, std::string_view password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// What an unknown name is checked against, so that it costs the time a known one does.
const std::string& stand_in_hash() {
  static std::once_flag made;
  static std::string hash;
  // Threads arriving together wait for one hash to be made. If making it throws, the flag stays
  // unset and the next call tries again.
  std::call_once(made, [] {
    start_sodium();
    std::array<unsigned char, 32> noise{};
    randombytes_buf(noise.data(), noise.size());
    hash = password_hash(std::string_view(reinterpret_cast<const char*>(noise.data()), noise.size()));
  });
  return hash;
}

std::string new_stamp() {
  start_sodium();
  std::array<unsigned char, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // Two hex digits for each of the 16 bytes and a closing NUL: 33 characters, of which 32 are
  // returned.
  std::array<char, 2 * 16 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  return hex.data();
}

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// SQLite's own way of opening: a missing file is made for its owner alone, by SQLite.
SqliteDatabase::Opening database_opening(const std::filesystem::path& file, TeacherAccounts::Opening opening) {
  if (opening == TeacherAccounts::Opening::existing && !TeacherAccounts::present(file)) {
    journal_failure(file, "there are no teacher accounts yet");
  }
  return opening == TeacherAccounts::Opening::existing ? SqliteDatabase::Opening::existing
                                                       : SqliteDatabase::Opening::private_file;
}

}  // namespace

std::filesystem::path teachers_file_beside(const std::filesystem::path& journal_file) {
  return journal_file.parent_path() / kTeachersFileName;
}

// An empty result means the name is accepted; otherwise it is the reason for refusal. Bytes of
// non-ASCII letters fall outside the allowed set.
std::string teacher_name_problem(std::string_view name) {
  if (name.empty()) return "a name is needed";
  if (name.size() > kLongestTeacherName) return "at most " + std::to_string(kLongestTeacherName) + " characters";
  for (char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                         c == '_' || c == '-' || c == '@';
    if (!allowed) return "only letters, digits and . _ - @ (ASCII)";
  }
  return "";
}

std::string password_problem(std::string_view password) {
  if (password.size() < kShortestPassword) return "at least " + std::to_string(kShortestPassword) + " characters";
  if (password.size() > kLongestPassword) return "at most " + std::to_string(kLongestPassword) + " bytes";
  // The length 3 is given because a plain C string would end before the NUL and leave it out of
  // the search.
  if (password.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos) {
    return "no line breaks or NUL characters";
  }
  return "";
}

bool TeacherAccounts::present(const std::filesystem::path& file) {
  struct stat status {};
  return ::stat(file.c_str(), &status) == 0;
}

TeacherAccounts::TeacherAccounts(const std::filesystem::path& file, Opening opening)
    : database_(file, database_opening(file, opening), SqliteDatabase::Sharing::narrowed) {
  database_.set_busy_wait(std::chrono::milliseconds(kBusyMilliseconds));
  check_format();
  // A file made by someone else, or before this rule, is narrowed to its owner once it is known to
  // be the accounts: the service's user may own it while root runs the command.
  database_.narrow_to_owner();
}

DatabaseFormat teacher_accounts_format() { return {kApplicationId, kFormatVersion}; }

void TeacherAccounts::check_format() {
  auto pragma = [this](std::string_view sql) {
    SqliteStatement statement(database_, sql);
    return statement.step() ? statement.integer(0) : 0;
  };
  if (pragma("SELECT count(*) FROM sqlite_schema") == 0 && pragma("PRAGMA application_id") == 0) {
    database_.execute("BEGIN IMMEDIATE");
    if (pragma("SELECT count(*) FROM sqlite_schema") == 0) {
      database_.execute(kSchema);
      database_.execute(kSignInSchema);
      database_.execute("PRAGMA application_id = " + std::to_string(kApplicationId));
      database_.execute("PRAGMA user_version = " + std::to_string(kFormatVersion));
    }
    database_.execute("COMMIT");
  }
  if (pragma("PRAGMA application_id") != kApplicationId) database_.fail("not Sumforge's teacher accounts");
  const std::int64_t version = pragma("PRAGMA user_version");
  if (version > kFormatVersion) {
    database_.fail("made by a newer Sumforge (format " + std::to_string(version) + ", this one reads " +
                   std::to_string(kFormatVersion) + ")");
  }
  if (version < kFormatVersion) add_sign_in_tables();
}

void TeacherAccounts::add_sign_in_tables() {
  // Read again in the write transaction: another program may have added them since.
  in_transaction(database_, [this] {
    SqliteStatement version(database_, "PRAGMA user_version");
    if (version.step() && version.integer(0) >= kFormatVersion) return;
    database_.execute(kSignInSchema);
    database_.execute("PRAGMA user_version = " + std::to_string(kFormatVersion));
  });
}

std::optional<std::string> TeacherAccounts::account_name(std::string_view name) {
  // Letters outside ASCII fold onto ASCII ones too (the Kelvin sign onto k): a name no account
  // could have finds none.
  if (!teacher_name_problem(name).empty()) return std::nullopt;
  SqliteStatement exact(database_, "SELECT name FROM teacher WHERE name = ?1");
  exact.bind_text(1, name);
  if (exact.step()) return exact.bytes(0);
  // A school has some dozens of teachers: each name is folded as it is read.
  SqliteStatement every(database_, "SELECT name FROM teacher");
  const std::string key = name_match_key(name);
  std::optional<std::string> found;
  while (every.step()) {
    std::string kept = every.bytes(0);
    if (name_match_key(kept) != key) continue;
    if (found) return std::nullopt;
    found = std::move(kept);
  }
  return found;
}

bool TeacherAccounts::add(std::string_view name, std::string_view password) {
  if (!teacher_name_problem(name).empty() || !password_problem(password).empty()) {
    database_.fail("a refused name or password");
  }
  return add_account(name, password_hash(password));
}

bool TeacherAccounts::add_without_password(std::string_view name) {
  if (!teacher_name_problem(name).empty()) database_.fail("a refused name");
  return add_account(name, "");
}

bool TeacherAccounts::add_account(std::string_view name, const std::string& hash) {
  // Looked for and added under one write lock, so that "Ada" and "ada" added at once make one account.
  return in_transaction(database_, [&] {
    SqliteStatement every(database_, "SELECT name FROM teacher");
    const std::string key = name_match_key(name);
    while (every.step()) {
      if (name_match_key(every.bytes(0)) == key) return false;
    }
    SqliteStatement insert(database_,
                           "INSERT INTO teacher (name, password_hash, stamp, added_at, password_set_at) "
                           "VALUES (?1, ?2, ?3, ?4, ?4)");
    insert.bind_text(1, name).bind_text(2, hash).bind_text(3, new_stamp()).bind(4, now());
    insert.step();
    return true;
  });
}

bool TeacherAccounts::remove(std::string_view name) {
  const std::optional<std::string> account = account_name(name);
  if (!account) return false;
  SqliteStatement erase(database_, "DELETE FROM teacher WHERE name = ?1");
  erase.bind_text(1, *account);
  erase.step();
  return sqlite3_changes(database_.handle()) == 1;
}

bool TeacherAccounts::set_password(std::string_view name, std::string_view password) {
  if (!password_problem(password).empty()) database_.fail("a refused password");
  const std::optional<std::string> account = account_name(name);
  if (!account) return false;
  const std::string hash = password_hash(password);
  SqliteStatement update(database_,
                         "UPDATE teacher SET password_hash = ?2, stamp = ?3, password_set_at = ?4 WHERE name = ?1");
  update.bind_text(1, *account).bind_text(2, hash).bind_text(3, new_stamp()).bind(4, now());
  update.step();
  return sqlite3_changes(database_.handle()) == 1;
}

std::vector<TeacherAccount> TeacherAccounts::list() {
  SqliteStatement select(database_,
                         "SELECT name, added_at, password_set_at, password_hash <> '' FROM teacher "
                         "ORDER BY added_at, name");
  std::vector<TeacherAccount> accounts;
  while (select.step()) {
    accounts.push_back({select.bytes(0), select.integer(1), select.integer(2), select.integer(3) != 0});
  }
  return accounts;
}

bool TeacherAccounts::any() {
  SqliteStatement select(database_, "SELECT EXISTS (SELECT 1 FROM teacher)");
  return select.step() && select.integer(0) != 0;
}

std::optional<SignedInTeacher> TeacherAccounts::check_password(std::string_view name, std::string_view password) {
  start_sodium();
  const std::optional<std::string> account = account_name(name);
  SqliteStatement select(database_, "SELECT password_hash, stamp FROM teacher WHERE name = ?1");
  if (account) select.bind_text(1, *account);
  // An account without a password takes as long to refuse as an unknown name.
  if (!account || !select.step() || select.bytes(0).empty()) {
    hash_matches(stand_in_hash(), password);
    return std::nullopt;
  }
  if (!hash_matches(select.bytes(0), password)) return std::nullopt;
  return SignedInTeacher{*account, select.bytes(1)};
}

std::optional<std::string> TeacherAccounts::stamp(std::string_view name) {
  const std::optional<std::string> account = account_name(name);
  if (!account) return std::nullopt;
  SqliteStatement select(database_, "SELECT stamp FROM teacher WHERE name = ?1");
  select.bind_text(1, *account);
  if (!select.step()) return std::nullopt;
  return select.bytes(0);
}

namespace {

std::string key_hash(std::string_view key) {
  start_sodium();
  std::array<unsigned char, crypto_generichash_BYTES> hash{};
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(key.data()), key.size(), nullptr,
                     0);
  return std::string(reinterpret_cast<const char*>(hash.data()), hash.size());
}

}  // namespace

void TeacherAccounts::add_session(std::string_view key, const StoredSession& session, std::int64_t unused_before,
                                  std::int64_t started_before, std::size_t most) {
  in_transaction(database_, [&] {
    SqliteStatement ended(database_, "DELETE FROM session WHERE used_at < ?1 OR started_at < ?2");
    ended.bind(1, unused_before).bind(2, started_before);
    ended.step();
    SqliteStatement least_used(database_,
                               "DELETE FROM session WHERE token_hash IN (SELECT token_hash FROM session "
                               "ORDER BY used_at LIMIT max(0, (SELECT count(*) FROM session) - ?1 + 1))");
    least_used.bind(1, static_cast<std::int64_t>(most));
    least_used.step();
    SqliteStatement insert(database_,
                           "INSERT OR REPLACE INTO session (token_hash, teacher, stamp, started_at, used_at) "
                           "VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.bind_blob(1, key).bind_text(2, session.teacher).bind_text(3, session.stamp);
    insert.bind(4, session.started_at).bind(5, session.used_at);
    insert.step();
  });
}

std::optional<StoredSession> TeacherAccounts::session(std::string_view key) {
  SqliteStatement select(database_, "SELECT teacher, stamp, started_at, used_at FROM session WHERE token_hash = ?1");
  select.bind_blob(1, key);
  if (!select.step()) return std::nullopt;
  return StoredSession{select.bytes(0), select.bytes(1), select.integer(2), select.integer(3)};
}

void TeacherAccounts::session_used(std::string_view key, std::int64_t at) {
  SqliteStatement update(database_, "UPDATE session SET used_at = max(used_at, ?2) WHERE token_hash = ?1");
  update.bind_blob(1, key).bind(2, at);
  update.step();
}

void TeacherAccounts::end_session(std::string_view key) {
  SqliteStatement erase(database_, "DELETE FROM session WHERE token_hash = ?1");
  erase.bind_blob(1, key);
  erase.step();
}

void TeacherAccounts::change_sign_in_counts(const std::vector<std::string>& keys,
                                            const std::function<void(std::vector<StoredSignInCount>&)>& change) {
  std::vector<std::string> hashes;
  for (const std::string& key : keys) hashes.push_back(key_hash(key));
  in_transaction(database_, [&] {
    std::vector<StoredSignInCount> counts;
    SqliteStatement select(database_,
                           "SELECT failures, next_try_at, last_failure_at FROM sign_in_count WHERE key_hash = ?1");
    for (const std::string& hash : hashes) {
      select.reset();
      select.bind_blob(1, hash);
      counts.push_back(
          select.step() ? StoredSignInCount{static_cast<int>(select.integer(0)), select.integer(1), select.integer(2)}
                        : StoredSignInCount{});
    }
    change(counts);
    SqliteStatement keep(database_,
                         "INSERT OR REPLACE INTO sign_in_count (key_hash, failures, next_try_at, last_failure_at) "
                         "VALUES (?1, ?2, ?3, ?4)");
    SqliteStatement drop(database_, "DELETE FROM sign_in_count WHERE key_hash = ?1");
    for (std::size_t i = 0; i < hashes.size() && i < counts.size(); ++i) {
      if (counts[i].failures <= 0) {
        drop.reset();
        drop.bind_blob(1, hashes[i]);
        drop.step();
        continue;
      }
      keep.reset();
      keep.bind_blob(1, hashes[i]).bind(2, counts[i].failures).bind(3, counts[i].next_try_at);
      keep.bind(4, counts[i].last_failure_at);
      keep.step();
    }
  });
}

void TeacherAccounts::forget_sign_in_counts(std::int64_t now, std::int64_t quiet_since, std::size_t most) {
  in_transaction(database_, [&] {
    SqliteStatement quiet(database_, "DELETE FROM sign_in_count WHERE next_try_at <= ?1 AND last_failure_at < ?2");
    quiet.bind(1, now).bind(2, quiet_since);
    quiet.step();
    SqliteStatement oldest(database_,
                           "DELETE FROM sign_in_count WHERE key_hash IN (SELECT key_hash FROM sign_in_count "
                           "ORDER BY last_failure_at LIMIT max(0, (SELECT count(*) FROM sign_in_count) - ?1))");
    oldest.bind(1, static_cast<std::int64_t>(most));
    oldest.step();
  });
}

}  // namespace sumforge
