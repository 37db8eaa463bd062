// What the parts of a problem space share: a part numbers its own pairs of operands, and the
// intervals and comparisons of operands that bound them. Only the space's own sources include this.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "practice/problem_space.h"

namespace sumforge::practice {

class ProblemSpace::Part {
 public:
  virtual ~Part() = default;
  virtual std::uint64_t size() const = 0;
  virtual std::pair<std::int64_t, std::int64_t> at(std::uint64_t index) const = 0;
  virtual std::optional<std::uint64_t> index_of(std::int64_t first, std::int64_t second) const = 0;
};

namespace parts {

struct Interval {
  std::int64_t low = 0;
  std::int64_t high = -1;
  bool empty() const { return low > high; }
};

inline Interval intersection(Interval a, Interval b) { return {std::max(a.low, b.low), std::min(a.high, b.high)}; }

// How the first operand compares with the second, decided at their leftmost different digit.
enum Comparison : unsigned { kEqual = 0, kGreater = 1, kLess = 2 };
constexpr unsigned kAnyComparison = 0b111;
constexpr unsigned bit(unsigned comparison) { return 1u << comparison; }

}  // namespace parts
}  // namespace sumforge::practice
