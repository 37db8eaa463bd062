// The PDFs of the sets made lately, held in memory under names nobody can guess, so that only the
// teacher who made a set can fetch it, and nothing is ever left on disk. They are bounded by their
// bytes: the oldest sets go first when they hold more than `max_bytes`, and a set larger than one
// set's share is not kept at all, as it would push out every other teacher's.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "service/worksheet_service.h"

namespace sumforge {

// 128 random bits from the kernel as 32 hexadecimal digits.
std::string random_token();

// The bytes a set holds in the store: its PDFs'.
std::size_t held_bytes(const MadeSet& set);

// Why a set whose PDFs take `bytes` is not kept where one set may take `most_of_one_set`, and what
// the teacher can do: "This set's PDFs take 40 MB; this server keeps at most 32 MB of one set, ...".
std::string not_kept_reason(std::size_t bytes, std::size_t most_of_one_set, bool journaled);

class MadeSetStore {
 public:
  // `most_of_one_set` at most `max_bytes`.
  MadeSetStore(std::size_t max_bytes, std::size_t most_of_one_set)
      : max_bytes_(max_bytes), most_of_one_set_(std::min(most_of_one_set, max_bytes)) {}

  // Keeps `set`, the oldest sets going as its room needs; returns its token. None, and nothing
  // goes, when the set holds more than one set's share.
  std::optional<std::string> add(MadeSet set);
  // The set under `token`; null when there is none (any more).
  std::shared_ptr<const MadeSet> find(std::string_view token) const;
  std::size_t most_of_one_set() const { return most_of_one_set_; }

 private:
  const std::size_t max_bytes_;
  const std::size_t most_of_one_set_;
  mutable std::mutex mutex_;
  std::deque<std::pair<std::string, std::shared_ptr<const MadeSet>>> sets_;  // oldest first
  std::size_t bytes_ = 0;
};

}  // namespace sumforge
