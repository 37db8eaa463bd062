// Where the page keeps its sessions and its counts of failed sign-ins, so that a restart of the
// server signs no one out and clears no wait: the engine's in the teachers' accounts, a test's in
// memory. Safe for the server's many request threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sumforge {

using WallTime = std::chrono::system_clock::time_point;
// The sessions' and the throttle's clock: the time of day, which a restart keeps.
using WallClock = std::function<WallTime()>;

struct KeptSession {
  std::string teacher;
  std::string stamp;  // the account's at sign-in
  WallTime started;
  WallTime used;
};

// The failed sign-ins of one name or address.
struct SignInCount {
  int failures = 0;
  WallTime next_try{};
  WallTime last_failure{};
};

class SignInRecords {
 public:
  virtual ~SignInRecords() = default;

  // Sessions under `key`, a hash of their token. Before one is added, those last used before
  // `unused_before` or started before `started_before` go, then the least recently used while
  // `most` are kept.
  virtual void add_session(const std::string& key, const KeptSession& session, WallTime unused_before,
                           WallTime started_before, std::size_t most) = 0;
  virtual std::optional<KeptSession> session(const std::string& key) = 0;
  virtual void session_used(const std::string& key, WallTime at) = 0;
  virtual void end_session(const std::string& key) = 0;

  // Reads the counts of `keys` (none counted where there is none), lets `change` change them and
  // keeps what it leaves, in one step that no other change sees half of.
  virtual void change_counts(const std::vector<std::string>& keys,
                             const std::function<void(std::vector<SignInCount>&)>& change) = 0;
  // Drops the counts whose wait is over at `now` and whose last failure was before `quiet_since`;
  // then, while more than `most` are kept, those whose last failure is the oldest.
  virtual void forget_counts(WallTime now, WallTime quiet_since, std::size_t most) = 0;
};

// The records of one process, gone when it ends.
class MemorySignInRecords : public SignInRecords {
 public:
  void add_session(const std::string& key, const KeptSession& session, WallTime unused_before, WallTime started_before,
                   std::size_t most) override;
  std::optional<KeptSession> session(const std::string& key) override;
  void session_used(const std::string& key, WallTime at) override;
  void end_session(const std::string& key) override;
  void change_counts(const std::vector<std::string>& keys,
                     const std::function<void(std::vector<SignInCount>&)>& change) override;
  void forget_counts(WallTime now, WallTime quiet_since, std::size_t most) override;

 private:
  std::mutex mutex_;
  std::map<std::string, KeptSession> sessions_;
  std::map<std::string, SignInCount> counts_;
};

}  // namespace sumforge
