// Signed-in teachers: sessions kept under a hash of their cookie's token, and the brake on guessed
// passwords, both in the service's sign-in records (the engine's in the teachers' accounts), so
// that a restart of the server signs no one out and clears no wait. Both are safe for the
// server's many request threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "service/sign_in_records.h"

namespace sumforge {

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
  SessionStore(const SessionPolicy& policy, WallClock clock, SignInRecords& records);

  // A new session; returns the token for its cookie, which the store does not keep.
  std::string start(const std::string& teacher, const std::string& stamp);
  // The session of `token`, now used again; nullopt when there is none or it has ended. Its form
  // token is drawn from its cookie's, and is kept nowhere either.
  std::optional<Session> find(std::string_view token);
  void end(std::string_view token);

 private:
  const SessionPolicy policy_;
  const WallClock clock_;
  SignInRecords& records_;
};

struct ThrottlePolicy {
  int free_failures = 3;                                      // failed sign-ins before any wait
  std::chrono::seconds most_for_a_name = std::chrono::minutes(1);  // a teacher locked out no longer
  std::chrono::seconds most_for_an_address = std::chrono::minutes(15);
  std::chrono::hours forgotten_after = std::chrono::hours(24);     // a quiet name or address starts again
  std::size_t most_kept = 10'000;
};

// Sign-ins are counted for the name tried (in any case of its letters) and for the address it came
// from (an IPv6 address with the others of its /64, which one machine is given whole); past the
// free ones, each failure makes the next try wait twice as long (1 s, 2 s, 4 s, ... up to a
// bound). A try is counted as failed before its password is checked, in the same step that finds
// it need not wait, so that tries sent at once get no more checks than tries sent one after
// another. A success clears both counts.
class SignInThrottle {
 public:
  SignInThrottle(const ThrottlePolicy& policy, WallClock clock, SignInRecords& records);

  // Zero when `name` from `address` may try now, and the try is counted as failed; otherwise how
  // long until it may, and nothing is counted.
  std::chrono::seconds start_try(std::string_view name, std::string_view address);
  // The try's password was right.
  void succeeded(std::string_view name, std::string_view address);

 private:
  void count_failure(SignInCount& count, std::chrono::seconds most, WallTime now) const;

  const ThrottlePolicy policy_;
  const WallClock clock_;
  SignInRecords& records_;
};

// What the throttle counts an address as: an IPv6 address (not one holding IPv4) as its /64,
// "2001:db8:1:2::/64"; an IPv4 address, also as ::ffff:192.0.2.7, as itself; anything else as given.
std::string throttled_address(std::string_view address);

}  // namespace sumforge
