// Signed-in teachers: sessions held in the server's memory under a hash of their cookie's token,
// and the brake on guessed passwords. Both are safe for the server's many request threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace sumforge {

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

struct SessionPolicy {
  std::chrono::seconds idle = std::chrono::hours(8);       // unused this long, a session ends
  std::chrono::seconds lifetime = std::chrono::hours(12);  // and in any case this long after sign-in
  std::size_t most_sessions = 10'000;                      // past this, the least recently used ends
};

struct Session {
  std::string teacher;
  std::string stamp;       // the account's stamp at sign-in; the session ends when it changes
  std::string csrf_token;  // every form of the session carries it
};

// `count` random bytes from libsodium as hexadecimal digits.
std::string random_hex(std::size_t count);

// Whether two texts are equal, in a time that does not tell how much of them is.
bool same_secret(std::string_view a, std::string_view b);

class SessionStore {
 public:
  SessionStore(const SessionPolicy& policy, SteadyClock clock);

  // A new session; returns the token for its cookie, which the store does not keep.
  std::string start(const std::string& teacher, const std::string& stamp);
  // The session of `token`, now used again; nullopt when there is none or it has ended.
  std::optional<Session> find(std::string_view token);
  void end(std::string_view token);

 private:
  struct Held {
    Session session;
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point used;
  };

  const SessionPolicy policy_;
  const SteadyClock clock_;
  std::mutex mutex_;
  std::map<std::string, Held, std::less<>> sessions_;  // by the hash of their token
};

struct ThrottlePolicy {
  int free_failures = 3;                                      // failed sign-ins before any wait
  std::chrono::seconds most_for_a_name = std::chrono::minutes(1);  // a teacher locked out no longer
  std::chrono::seconds most_for_an_address = std::chrono::minutes(15);
  std::chrono::hours forgotten_after = std::chrono::hours(24);     // a quiet name or address starts again
  std::size_t most_kept = 10'000;
};

// Sign-ins are counted for the name tried and for the address it came from (an IPv6 address with
// the others of its /64, which one machine is given whole); past the free ones, each failure makes
// the next try wait twice as long (1 s, 2 s, 4 s, ... up to a bound). A try is counted as failed
// before its password is checked, in the same step that finds it need not wait, so that tries sent
// at once get no more checks than tries sent one after another. A success clears both counts.
class SignInThrottle {
 public:
  SignInThrottle(const ThrottlePolicy& policy, SteadyClock clock);

  // Zero when `name` from `address` may try now, and the try is counted as failed; otherwise how
  // long until it may, and nothing is counted.
  std::chrono::seconds start_try(std::string_view name, std::string_view address);
  // The try's password was right.
  void succeeded(std::string_view name, std::string_view address);

 private:
  struct Count {
    int failures = 0;
    std::chrono::steady_clock::time_point next_try;
    std::chrono::steady_clock::time_point last_failure;
  };

  void count_failure(const std::string& key, std::chrono::seconds most, std::chrono::steady_clock::time_point now);
  std::chrono::seconds wait_for(const std::string& key, std::chrono::steady_clock::time_point now);
  void forget_old(std::chrono::steady_clock::time_point now);

  const ThrottlePolicy policy_;
  const SteadyClock clock_;
  std::mutex mutex_;
  std::map<std::string, Count, std::less<>> counts_;  // "name:NAME" and "address:ADDRESS"
};

// What the throttle counts an address as: an IPv6 address (not one holding IPv4) as its /64,
// "2001:db8:1:2::/64"; an IPv4 address, also as ::ffff:192.0.2.7, as itself; anything else as given.
std::string throttled_address(std::string_view address);

}  // namespace sumforge
