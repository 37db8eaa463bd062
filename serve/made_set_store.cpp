#include "serve/made_set_store.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

namespace sumforge {
namespace {

// A size as "40 MB", or "900 KB" below a megabyte.
std::string bytes_text(std::size_t bytes) {
  constexpr std::size_t kKilobyte = 1024;
  if (bytes < kKilobyte * kKilobyte) return std::to_string((bytes + kKilobyte - 1) / kKilobyte) + " KB";
  return std::to_string((bytes + kKilobyte * kKilobyte - 1) / (kKilobyte * kKilobyte)) + " MB";
}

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

std::size_t held_bytes(const MadeSet& set) { return set.pupils_pdf.size() + set.keys_pdf.size(); }

std::string not_kept_reason(std::size_t bytes, std::size_t most_of_one_set, bool journaled) {
  return "This set's PDFs take " + bytes_text(bytes) + "; this server keeps at most " + bytes_text(most_of_one_set) +
         " of one set, so that it keeps the other teachers' sets too. " +
         (journaled ? "Its sheets are in the journal: reprint them from the list of your sets, or make fewer sheets."
                    : "Make fewer sheets.");
}

std::optional<std::string> MadeSetStore::add(MadeSet set) {
  const std::size_t bytes = held_bytes(set);
  if (bytes > most_of_one_set_) return std::nullopt;
  std::string token = random_token();
  auto held = std::make_shared<const MadeSet>(std::move(set));
  std::lock_guard lock(mutex_);
  while (bytes_ + bytes > max_bytes_) {
    bytes_ -= held_bytes(*sets_.front().second);
    sets_.pop_front();
  }
  bytes_ += bytes;
  sets_.emplace_back(token, std::move(held));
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
