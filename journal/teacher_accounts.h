// The teachers who may sign in to the page: their names and Argon2id hashes of their passwords
// (libsodium's crypto_pwhash_str), in teachers.sqlite beside the journal, readable by its owner
// only. No password is ever kept, shown or logged; a hash is never shown either. An account made
// when the school's sign-in in front of the page first named its teacher has no password at all,
// and no password signs in to it until one is set.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/sqlite_handle.h"

namespace sumforge {

inline constexpr char kTeachersFileName[] = "teachers.sqlite";
inline constexpr std::size_t kLongestTeacherName = 64;
inline constexpr std::size_t kShortestPassword = 8;
inline constexpr std::size_t kLongestPassword = 1024;

// The accounts' mark and newest format.
DatabaseFormat teacher_accounts_format();

// The accounts beside the journal `journal_file`.
std::filesystem::path teachers_file_beside(const std::filesystem::path& journal_file);

// Why `name` cannot name a teacher; empty when it can: 1 to 64 letters, digits and . _ - @ (ASCII),
// so that it reads the same in every terminal, log and page.
std::string teacher_name_problem(std::string_view name);
// Why `password` cannot be one; empty when it can: 8 to 1024 bytes, no line breaks or NUL.
std::string password_problem(std::string_view password);

// A teacher signed in: their account's own name, whatever the case of the name they gave, and
// their stamp.
struct SignedInTeacher {
  std::string name;
  std::string stamp;

  bool operator==(const SignedInTeacher&) const = default;
};

// A session of the page, as the accounts keep it: under a hash of its cookie's token (never the
// token), its times in milliseconds since 1970.
struct StoredSession {
  std::string teacher;
  std::string stamp;
  std::int64_t started_at = 0;
  std::int64_t used_at = 0;
};

// The count of failed sign-ins for one name or address, its times in milliseconds since 1970.
struct StoredSignInCount {
  int failures = 0;
  std::int64_t next_try_at = 0;
  std::int64_t last_failure_at = 0;
};

struct TeacherAccount {
  std::string name;
  std::int64_t added = 0;         // seconds since 1970
  std::int64_t password_set = 0;  // when the password was last given
  bool has_password = true;       // false: it signs in only through the school's sign-in
};

class TeacherAccounts {
 public:
  enum class Opening {
    existing,      // a missing file is a JournalError
    make_missing,  // a missing file is made (mode 0600, its missing folders 0700)
  };

  // The server opens it existing, or finds none; the sumforge command makes it.
  TeacherAccounts(const std::filesystem::path& file, Opening opening);

  // Whether the file is there at all; none there is no teacher.
  static bool present(const std::filesystem::path& file);

  // Names are one account's whatever their case (Unicode's case folding): "Ada" finds the account
  // "ada". A file made before this rule may hold two such names: each finds its own account by its
  // own spelling, and a third spelling finds neither.

  // The account's own spelling of `name`; none when no account, or more than one, has it.
  std::optional<std::string> account_name(std::string_view name);
  // False when the name is taken, in any case. The name and password must pass the checks above.
  bool add(std::string_view name, std::string_view password);
  // The same for an account without a password, for a teacher the school's sign-in names.
  bool add_without_password(std::string_view name);
  // False when there is no such teacher.
  bool remove(std::string_view name);
  bool set_password(std::string_view name, std::string_view password);
  // Oldest first.
  std::vector<TeacherAccount> list();
  bool any();

  // The teacher when `password` is theirs, nullopt otherwise. An unknown name takes as long as a
  // wrong password, so that the time does not tell which names exist.
  std::optional<SignedInTeacher> check_password(std::string_view name, std::string_view password);
  // A value that changes whenever the teacher's password is set or the account is made again;
  // nullopt when there is no such teacher. A session holds it, and ends when it changes.
  std::optional<std::string> stamp(std::string_view name);

  // The page's sessions, so that a restart of the server signs no one out; `key` is a hash of the
  // session's token. Before one is added, the sessions last used before `unused_before` or started
  // before `started_before` go, then the least recently used while `most` are kept.
  void add_session(std::string_view key, const StoredSession& session, std::int64_t unused_before,
                   std::int64_t started_before, std::size_t most);
  std::optional<StoredSession> session(std::string_view key);
  void session_used(std::string_view key, std::int64_t at);
  void end_session(std::string_view key);

  // The counts of failed sign-ins, so that a restart clears no wait; a hash of each key ("name:..."
  // or "address:...") is kept, never the key. Reads those of `keys` (a count of none where there is
  // none), lets `change` change them, and keeps what it leaves (a count of no failures goes), in
  // one write transaction: two servers counting at once both count.
  void change_sign_in_counts(const std::vector<std::string>& keys,
                             const std::function<void(std::vector<StoredSignInCount>&)>& change);
  // Drops the counts whose wait is over at `now` and whose last failure was before `quiet_since`;
  // then, while more than `most` are kept, those whose last failure is the oldest.
  void forget_sign_in_counts(std::int64_t now, std::int64_t quiet_since, std::size_t most);

 private:
  void check_format();
  // `hash` empty: no password.
  bool add_account(std::string_view name, const std::string& hash);
  // Format 1 had the accounts alone; format 2 adds the sessions and the sign-in counts.
  void add_sign_in_tables();

  SqliteDatabase database_;
};

}  // namespace sumforge
