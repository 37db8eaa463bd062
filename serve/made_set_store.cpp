/*
 * Keeps finished sets in memory under random tokens and drops the oldest as new ones push past the
 * limits. One mutex guards the list and the byte count, which must change together.
 */
#include "serve/made_set_store.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace sumforge {
namespace {

std::size_t size_of(const MadeSet& set) { return set.pupils_pdf.size() + set.keys_pdf.size(); }

}  // namespace

std::string random_token() {
  std::array<unsigned char, 16> bits{};
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop asks
  // for the rest.
  while (filled < bits.size()) {
    ssize_t got = getrandom(bits.data() + filled, bits.size() - filled, 0);
    if (got < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "getrandom");
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bits) {
    token += kDigits[byte >> 4];
    token += kDigits[byte & 15];
  }
  return token;
}

std::string MadeSetStore::add(MadeSet set) {
  std::string token = random_token();
  auto held = std::make_shared<const MadeSet>(std::move(set));
  std::lock_guard lock(mutex_);
  bytes_ += size_of(*held);
  sets_.emplace_back(token, std::move(held));
  // Without the size test, a set larger than max_bytes_ would evict itself.
  while (sets_.size() > max_sets_ || (bytes_ > max_bytes_ && sets_.size() > 1)) {
    bytes_ -= size_of(*sets_.front().second);
    sets_.pop_front();
  }
  return token;
}

std::shared_ptr<const MadeSet> MadeSetStore::find(std::string_view token) const {
  std::lock_guard lock(mutex_);
  for (const auto& [held_token, set] : sets_) {
    // The caller shares ownership, so a set evicted meanwhile lives until its last user lets go.
    if (held_token == token) return set;
  }
  return nullptr;
}

}  // namespace sumforge
