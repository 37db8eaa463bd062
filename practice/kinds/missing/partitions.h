// Partitions of a number into its places' parts with one part missing, "956 = 900 + □ + 6",
// "4.7 = 4 + □": for each number of a range, each of its digits other than 0 may be the missing
// part. A number with one such digit is one part alone (900 = □), a trivial problem. Counted and
// numbered column by column of the missing part, then number by number, without listing them.
#pragma once

#include <cstdint>
#include <optional>

#include "practice/drawn_sheet.h"

namespace sumforge::practice {

class Partitions {
 public:
  // The numbers low-high, scaled by the places.
  Partitions(std::int64_t low, std::int64_t high, int places, bool trivial);

  std::uint64_t size() const { return size_; }
  // The partition numbered `index`: `first` the number, `answer` the missing part, the text and
  // the identity filled in.
  Problem at(std::uint64_t index) const;
  std::optional<std::uint64_t> index_of(const Problem& problem) const;

 private:
  static constexpr int kColumns = 10;
  std::int64_t low_, high_;
  int places_;
  int least_parts_;  // 2, or 1 with trivial problems
  std::uint64_t counts_[kColumns] = {};  // of the partitions missing the part of each column
  std::uint64_t size_ = 0;

  // The numbers 0-`up_to` with a digit other than 0 in `column` and at least least_parts_ such
  // digits in all.
  std::uint64_t count_up_to(std::int64_t up_to, int column) const;
};

// The partition's text and its missing part, for the number scaled at the places.
Problem partition_problem(std::int64_t number, int places, int column);

// The part as written, without the places it does not need: 900, 0.7, 0.05.
std::string part_text(const Decimal& part);

}  // namespace sumforge::practice
