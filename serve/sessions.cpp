#include "serve/sessions.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace sumforge {
namespace {

void start_sodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

// What the store keeps of a token: a leak of the server's memory gives no cookie to present.
std::string token_hash(std::string_view token) {
  std::array<unsigned char, crypto_generichash_BYTES> hash{};
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                     nullptr, 0);
  return std::string(reinterpret_cast<const char*>(hash.data()), hash.size());
}

}  // namespace

std::string random_hex(std::size_t count) {
  start_sodium();
  std::vector<unsigned char> bytes(count);
  randombytes_buf(bytes.data(), bytes.size());
  std::string hex(2 * count + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  hex.pop_back();
  return hex;
}

bool same_secret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

SessionStore::SessionStore(const SessionPolicy& policy, SteadyClock clock) : policy_(policy), clock_(std::move(clock)) {}

std::string SessionStore::start(const std::string& teacher, const std::string& stamp) {
  std::string token = random_hex(32);
  const auto now = clock_();
  Held held{{teacher, stamp, random_hex(32)}, now, now};
  std::lock_guard lock(mutex_);
  if (sessions_.size() >= policy_.most_sessions) {
    std::erase_if(sessions_, [&](const auto& entry) {
      return now - entry.second.used > policy_.idle || now - entry.second.started > policy_.lifetime;
    });
  }
  while (sessions_.size() >= policy_.most_sessions) {
    sessions_.erase(std::min_element(sessions_.begin(), sessions_.end(), [](const auto& a, const auto& b) {
      return a.second.used < b.second.used;
    }));
  }
  sessions_.emplace(token_hash(token), std::move(held));
  return token;
}

std::optional<Session> SessionStore::find(std::string_view token) {
  const std::string key = token_hash(token);
  const auto now = clock_();
  std::lock_guard lock(mutex_);
  auto found = sessions_.find(key);
  if (found == sessions_.end()) return std::nullopt;
  Held& held = found->second;
  if (now - held.used > policy_.idle || now - held.started > policy_.lifetime) {
    sessions_.erase(found);
    return std::nullopt;
  }
  held.used = now;
  return held.session;
}

void SessionStore::end(std::string_view token) {
  const std::string key = token_hash(token);
  std::lock_guard lock(mutex_);
  sessions_.erase(key);
}

SignInThrottle::SignInThrottle(const ThrottlePolicy& policy, SteadyClock clock)
    : policy_(policy), clock_(std::move(clock)) {}

std::chrono::seconds SignInThrottle::wait_for(const std::string& key, std::chrono::steady_clock::time_point now) {
  auto found = counts_.find(key);
  if (found == counts_.end() || found->second.next_try <= now) return std::chrono::seconds(0);
  // Rounded up: "try again in 0 s" would be refused once more.
  return std::chrono::ceil<std::chrono::seconds>(found->second.next_try - now);
}


void SignInThrottle::count_failure(const std::string& key, std::chrono::seconds most,
                                   std::chrono::steady_clock::time_point now) {
  Count& count = counts_[key];
  if (count.failures > 0 && now - count.last_failure > policy_.forgotten_after) count = Count{};
  ++count.failures;
  count.last_failure = now;
  const int past_free = count.failures - policy_.free_failures;
  if (past_free <= 0) return;
  // 2^(past_free - 1) seconds, without overflowing for a long run of failures.
  const std::chrono::seconds delay =
      past_free > 30 ? most : std::min(most, std::chrono::seconds(std::int64_t{1} << (past_free - 1)));
  count.next_try = now + delay;
}

void SignInThrottle::forget_old(std::chrono::steady_clock::time_point now) {
  if (counts_.size() < policy_.most_kept) return;
  std::erase_if(counts_, [&](const auto& entry) {
    return entry.second.next_try <= now && now - entry.second.last_failure > policy_.forgotten_after;
  });
  while (counts_.size() >= policy_.most_kept) {
    counts_.erase(std::min_element(counts_.begin(), counts_.end(), [](const auto& a, const auto& b) {
      return a.second.last_failure < b.second.last_failure;
    }));
  }
}

std::chrono::seconds SignInThrottle::start_try(std::string_view name, std::string_view address) {
  const std::string name_key = "name:" + std::string(name);
  const std::string address_key = "address:" + throttled_address(address);
  const auto now = clock_();
  std::lock_guard lock(mutex_);
  const std::chrono::seconds wait = std::max(wait_for(name_key, now), wait_for(address_key, now));
  if (wait.count() > 0) return wait;
  forget_old(now);
  count_failure(name_key, policy_.most_for_a_name, now);
  count_failure(address_key, policy_.most_for_an_address, now);
  return wait;
}

void SignInThrottle::succeeded(std::string_view name, std::string_view address) {
  std::lock_guard lock(mutex_);
  counts_.erase("name:" + std::string(name));
  counts_.erase("address:" + throttled_address(address));
}

std::string throttled_address(std::string_view address) {
  const std::string text(address);
  in6_addr ipv6{};
  if (::inet_pton(AF_INET6, text.c_str(), &ipv6) != 1) return text;
  if (IN6_IS_ADDR_V4MAPPED(&ipv6)) {
    std::array<char, INET_ADDRSTRLEN> ipv4{};
    ::inet_ntop(AF_INET, ipv6.s6_addr + 12, ipv4.data(), ipv4.size());
    return ipv4.data();
  }
  std::fill(ipv6.s6_addr + 8, ipv6.s6_addr + 16, 0);
  std::array<char, INET6_ADDRSTRLEN> network{};
  ::inet_ntop(AF_INET6, &ipv6, network.data(), network.size());
  return std::string(network.data()) + "/64";
}

}  // namespace sumforge
