#include "service/accounts_sign_in_records.h"

namespace sumforge {
namespace {

std::int64_t milliseconds(WallTime time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

WallTime wall_time(std::int64_t milliseconds) {
  return WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::milliseconds(milliseconds)));
}

}  // namespace

AccountsSignInRecords::AccountsSignInRecords(std::function<std::optional<std::filesystem::path>()> file)
    : file_(std::move(file)) {}

TeacherAccounts AccountsSignInRecords::accounts() {
  const std::optional<std::filesystem::path> file = file_();
  if (!file) throw JournalError("teacher accounts: the journal is off, and the accounts with it");
  return TeacherAccounts(*file, TeacherAccounts::Opening::existing);
}

void AccountsSignInRecords::add_session(const std::string& key, const KeptSession& session, WallTime unused_before,
                                        WallTime started_before, std::size_t most) {
  accounts().add_session(key,
                         {session.teacher, session.stamp, milliseconds(session.started), milliseconds(session.used)},
                         milliseconds(unused_before), milliseconds(started_before), most);
}

std::optional<KeptSession> AccountsSignInRecords::session(const std::string& key) {
  std::optional<StoredSession> stored = accounts().session(key);
  if (!stored) return std::nullopt;
  return KeptSession{stored->teacher, stored->stamp, wall_time(stored->started_at), wall_time(stored->used_at)};
}

void AccountsSignInRecords::session_used(const std::string& key, WallTime at) {
  accounts().session_used(key, milliseconds(at));
}

void AccountsSignInRecords::end_session(const std::string& key) { accounts().end_session(key); }

void AccountsSignInRecords::change_counts(const std::vector<std::string>& keys,
                                          const std::function<void(std::vector<SignInCount>&)>& change) {
  accounts().change_sign_in_counts(keys, [&](std::vector<StoredSignInCount>& stored) {
    std::vector<SignInCount> counts;
    for (const StoredSignInCount& count : stored) {
      counts.push_back({count.failures, wall_time(count.next_try_at), wall_time(count.last_failure_at)});
    }
    change(counts);
    stored.clear();
    for (const SignInCount& count : counts) {
      stored.push_back({count.failures, milliseconds(count.next_try), milliseconds(count.last_failure)});
    }
  });
}

void AccountsSignInRecords::forget_counts(WallTime now, WallTime quiet_since, std::size_t most) {
  accounts().forget_sign_in_counts(milliseconds(now), milliseconds(quiet_since), most);
}

}  // namespace sumforge
