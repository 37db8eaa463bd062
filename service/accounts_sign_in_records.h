// The page's sessions and counts of failed sign-ins kept in the teachers' accounts
// (teachers.sqlite), hashed, each call on a connection of its own.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "journal/teacher_accounts.h"
#include "service/sign_in_records.h"

namespace sumforge {

class AccountsSignInRecords : public SignInRecords {
 public:
  // `file` gives the accounts' file; none while the journal is off, when each call throws
  // JournalError, as one on a file that is not there does.
  explicit AccountsSignInRecords(std::function<std::optional<std::filesystem::path>()> file);

  void add_session(const std::string& key, const KeptSession& session, WallTime unused_before, WallTime started_before,
                   std::size_t most) override;
  std::optional<KeptSession> session(const std::string& key) override;
  void session_used(const std::string& key, WallTime at) override;
  void end_session(const std::string& key) override;
  void change_counts(const std::vector<std::string>& keys,
                     const std::function<void(std::vector<SignInCount>&)>& change) override;
  void forget_counts(WallTime now, WallTime quiet_since, std::size_t most) override;

 private:
  TeacherAccounts accounts();

  const std::function<std::optional<std::filesystem::path>()> file_;
};

}  // namespace sumforge
