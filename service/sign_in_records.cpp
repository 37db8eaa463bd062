#include "service/sign_in_records.h"

#include <algorithm>

namespace sumforge {

void MemorySignInRecords::add_session(const std::string& key, const KeptSession& session, WallTime unused_before,
                                      WallTime started_before, std::size_t most) {
  std::lock_guard lock(mutex_);
  std::erase_if(sessions_, [&](const auto& entry) {
    return entry.second.used < unused_before || entry.second.started < started_before;
  });
  while (!sessions_.empty() && sessions_.size() >= most) {
    sessions_.erase(std::ranges::min_element(sessions_, {}, [](const auto& entry) { return entry.second.used; }));
  }
  sessions_[key] = session;
}

std::optional<KeptSession> MemorySignInRecords::session(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto found = sessions_.find(key);
  if (found == sessions_.end()) return std::nullopt;
  return found->second;
}

void MemorySignInRecords::session_used(const std::string& key, WallTime at) {
  std::lock_guard lock(mutex_);
  auto found = sessions_.find(key);
  if (found != sessions_.end()) found->second.used = std::max(found->second.used, at);
}

void MemorySignInRecords::end_session(const std::string& key) {
  std::lock_guard lock(mutex_);
  sessions_.erase(key);
}

void MemorySignInRecords::change_counts(const std::vector<std::string>& keys,
                                        const std::function<void(std::vector<SignInCount>&)>& change) {
  std::lock_guard lock(mutex_);
  std::vector<SignInCount> counts;
  for (const std::string& key : keys) {
    auto found = counts_.find(key);
    counts.push_back(found == counts_.end() ? SignInCount{} : found->second);
  }
  change(counts);
  for (std::size_t i = 0; i < keys.size() && i < counts.size(); ++i) {
    if (counts[i].failures <= 0) {
      counts_.erase(keys[i]);
    } else {
      counts_[keys[i]] = counts[i];
    }
  }
}

void MemorySignInRecords::forget_counts(WallTime now, WallTime quiet_since, std::size_t most) {
  std::lock_guard lock(mutex_);
  std::erase_if(counts_, [&](const auto& entry) {
    return entry.second.next_try <= now && entry.second.last_failure < quiet_since;
  });
  while (counts_.size() > most) {
    counts_.erase(std::ranges::min_element(counts_, {}, [](const auto& entry) { return entry.second.last_failure; }));
  }
}

}  // namespace sumforge
