#include "serve/sessions.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "journal/names.h"

namespace sumforge {
namespace {

// A session's last use is written down again only this long after the last time, not at every
// request: it ends after hours unused.
constexpr std::chrono::minutes kUseRecordedEvery{1};

// Can run before every use: sodium_init returns 1, not an error, when the library is already set
// up.
void start_sodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

// What the records keep of a token: a leak of them gives no cookie to present.
std::string token_hash(std::string_view token) {
  start_sodium();
  std::array<unsigned char, crypto_generichash_BYTES> hash{};
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                     nullptr, 0);
  return std::string(reinterpret_cast<const char*>(hash.data()), hash.size());
}

// The session's form token: the cookie's token is the key of a hash, so that only who holds the
// cookie can tell it, and it is kept nowhere.
std::string csrf_token_of(std::string_view token) {
  start_sodium();
  constexpr std::string_view kPurpose = "sumforge form token";
  std::array<unsigned char, 32> hash{};
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(kPurpose.data()),
                     kPurpose.size(), reinterpret_cast<const unsigned char*>(token.data()),
                     std::min(token.size(), std::size_t{crypto_generichash_KEYBYTES_MAX}));
  std::array<char, 2 * 32 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), hash.data(), hash.size());
  return hex.data();
}

// A name's count, whatever its case: every spelling that signs in to one account counts as one.
std::vector<std::string> count_keys(std::string_view name, std::string_view address) {
  return {"name:" + name_match_key(name), "address:" + throttled_address(address)};
}

}  // namespace

std::string random_hex(std::size_t count) {
  start_sodium();
  std::vector<unsigned char> bytes(count);
  randombytes_buf(bytes.data(), bytes.size());
  // sodium_bin2hex also writes a terminating NUL, so the buffer has one character more than the
  // digits, and pop_back drops it: 32 bytes need 65 characters and give 64.
  std::string hex(2 * count + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  hex.pop_back();
  return hex;
}

bool same_secret(std::string_view a, std::string_view b) {
  // sodium_memcmp takes one length for both sides, so sizes are compared first; a difference in
  // length does show in the time.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

SessionStore::SessionStore(const SessionPolicy& policy, WallClock clock, SignInRecords& records)
    : policy_(policy), clock_(std::move(clock)), records_(records) {}

std::string SessionStore::start(const std::string& teacher, const std::string& stamp) {
  std::string token = random_hex(32);
  const WallTime now = clock_();
  records_.add_session(token_hash(token), {teacher, stamp, now, now}, now - policy_.idle, now - policy_.lifetime,
                       policy_.most_sessions);
  return token;
}

std::optional<Session> SessionStore::find(std::string_view token) {
  const std::string key = token_hash(token);
  const WallTime now = clock_();
  std::optional<KeptSession> kept = records_.session(key);
  if (!kept) return std::nullopt;
  if (now - kept->used > policy_.idle || now - kept->started > policy_.lifetime) {
    records_.end_session(key);
    return std::nullopt;
  }
  if (now - kept->used >= kUseRecordedEvery) records_.session_used(key, now);
  return Session{kept->teacher, kept->stamp, csrf_token_of(token)};
}

void SessionStore::end(std::string_view token) { records_.end_session(token_hash(token)); }

SignInThrottle::SignInThrottle(const ThrottlePolicy& policy, WallClock clock, SignInRecords& records)
    : policy_(policy), clock_(std::move(clock)), records_(records) {}

void SignInThrottle::count_failure(SignInCount& count, std::chrono::seconds most, WallTime now) const {
  if (count.failures > 0 && now - count.last_failure > policy_.forgotten_after) count = SignInCount{};
  ++count.failures;
  count.last_failure = now;
  const int past_free = count.failures - policy_.free_failures;
  if (past_free <= 0) return;
  // 2^(past_free - 1) seconds, without overflowing for a long run of failures.
  const std::chrono::seconds delay =
      past_free > 30 ? most : std::min(most, std::chrono::seconds(std::int64_t{1} << (past_free - 1)));
  count.next_try = now + delay;
}

std::chrono::seconds SignInThrottle::start_try(std::string_view name, std::string_view address) {
  const WallTime now = clock_();
  records_.forget_counts(now, now - policy_.forgotten_after, policy_.most_kept);
  std::chrono::seconds wait{0};
  records_.change_counts(count_keys(name, address), [&](std::vector<SignInCount>& counts) {
    for (const SignInCount& count : counts) {
      // Rounded up: "try again in 0 s" would be refused once more.
      if (count.next_try > now) wait = std::max(wait, std::chrono::ceil<std::chrono::seconds>(count.next_try - now));
    }
    if (wait.count() > 0) return;
    count_failure(counts[0], policy_.most_for_a_name, now);
    count_failure(counts[1], policy_.most_for_an_address, now);
  });
  return wait;
}

void SignInThrottle::succeeded(std::string_view name, std::string_view address) {
  records_.change_counts(count_keys(name, address), [](std::vector<SignInCount>& counts) {
    for (SignInCount& count : counts) count = SignInCount{};
  });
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
