// The PDFs of the sets made lately, held in memory under names nobody can guess, so that only the
// teacher who made a set can fetch it, and nothing is ever left on disk. The oldest sets go first
// when more than `max_sets` are held or they hold more than `max_bytes`; the newest always stays.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "service/worksheet_service.h"

namespace sumforge {

// 128 random bits from the kernel as 32 hexadecimal digits.
std::string random_token();

class MadeSetStore {
 public:
  MadeSetStore(std::size_t max_sets, std::size_t max_bytes) : max_sets_(max_sets), max_bytes_(max_bytes) {}

  // Keeps `set`; returns its token.
  std::string add(MadeSet set);
  // The set under `token`; null when there is none (any more).
  std::shared_ptr<const MadeSet> find(std::string_view token) const;

 private:
  const std::size_t max_sets_;
  const std::size_t max_bytes_;
  mutable std::mutex mutex_;
  std::deque<std::pair<std::string, std::shared_ptr<const MadeSet>>> sets_;  // oldest first
  std::size_t bytes_ = 0;
};

}  // namespace sumforge
