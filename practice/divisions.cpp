#include "practice/divisions.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace sumforge::practice {

namespace {

using namespace parts;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Divisions of a dividend in an interval by a divisor in another, numbered divisor by divisor and,
// for each, dividend by dividend. Runs of divisors with the same count of dividends (or a count
// falling by one a divisor) make blocks, so that a divisor range of millions is a few thousand
// blocks.
class Divisions final : public ProblemSpace::Part {
 public:
  // Exact: the quotient (scaled) is at least `least_quotient` and is never `skipped_quotient`.
  // With remainders: the quotient is at least `least_quotient` and the remainder above 0.
  Divisions(Interval dividends, Interval divisors, bool remainders, std::int64_t least_quotient,
            std::optional<std::int64_t> skipped_quotient)
      : dividends_(dividends), remainders_(remainders), least_quotient_(least_quotient), skipped_(skipped_quotient) {
    if (dividends.empty() || divisors.empty()) return;
    std::int64_t high = divisors.high;
    if (least_quotient_ >= 1) high = std::min(high, dividends.high / least_quotient_);
    // Operands fit 32 bits, whose division is the quicker; four divisions a block.
    const auto top = static_cast<std::uint32_t>(dividends.high);
    const bool from_zero = dividends.low == 0;
    const auto below = static_cast<std::uint32_t>(from_zero ? 0 : dividends.low - 1);
    for (std::int64_t d = std::max<std::int64_t>(divisors.low, 1); d <= high;) {
      const auto divisor = static_cast<std::uint32_t>(d);
      const std::uint32_t quotients_to_top = top / divisor;
      std::int64_t end = quotients_to_top > 0 ? std::min<std::int64_t>(high, top / quotients_to_top) : high;
      const std::uint32_t quotients_below = below / divisor;
      if (!from_zero && quotients_below > 0) end = std::min<std::int64_t>(end, below / quotients_below);
      // floor((low - 1) / d), which is -1 from a low of 0.
      const std::int64_t under = from_zero ? -1 : static_cast<std::int64_t>(quotients_below);
      Block block{d, end, 0, 0, total_};
      if (!remainders_) {
        const std::int64_t lowest = std::max(least_quotient_, under + 1);
        block.count = std::max<std::int64_t>(0, quotients_to_top - lowest + 1) -
                      (skipped_ && *skipped_ >= lowest && *skipped_ <= quotients_to_top ? 1 : 0);
      } else if (least_quotient_ >= 1 && d >= dividends.low) {
        // The dividends start at the divisor itself: one fewer for each divisor after.
        block.count = dividends.high - d + 1 - quotients_to_top;
        block.slope = 1;
      } else {
        if (least_quotient_ >= 1) block.last = end = std::min(end, dividends.low - 1);
        block.count = (dividends.high - dividends.low + 1) - (quotients_to_top - under);
      }
      const std::uint64_t size = prefix(block, static_cast<std::uint64_t>(end - d + 1));
      if (size > 0) {
        blocks_.push_back(block);
        total_ += size;
      }
      d = end + 1;
    }
  }

  std::uint64_t size() const override { return total_; }

  std::pair<std::int64_t, std::int64_t> at(std::uint64_t index) const override {
    auto block = std::upper_bound(blocks_.begin(), blocks_.end(), index,
                                  [](std::uint64_t i, const Block& b) { return i < b.before; });
    if (block == blocks_.begin() || index >= total_) throw std::out_of_range("practice: division beyond the space");
    --block;
    index -= block->before;
    // The last divisor of the block whose prefix is at most the index.
    std::uint64_t low = 0, high = static_cast<std::uint64_t>(block->last - block->first);
    while (low < high) {
      const std::uint64_t middle = low + (high - low + 1) / 2;
      if (prefix(*block, middle) <= index) low = middle; else high = middle - 1;
    }
    const std::int64_t divisor = block->first + static_cast<std::int64_t>(low);
    index -= prefix(*block, low);
    return {nth_dividend(divisor, static_cast<std::int64_t>(index)), divisor};
  }

  std::optional<std::uint64_t> index_of(std::int64_t dividend, std::int64_t divisor) const override {
    auto block = std::upper_bound(blocks_.begin(), blocks_.end(), divisor,
                                  [](std::int64_t d, const Block& b) { return d < b.first; });
    if (block == blocks_.begin()) return std::nullopt;
    --block;
    if (divisor > block->last) return std::nullopt;
    const auto within = dividend_rank(divisor, dividend);
    if (!within) return std::nullopt;
    return block->before + prefix(*block, static_cast<std::uint64_t>(divisor - block->first)) +
           static_cast<std::uint64_t>(*within);
  }

 private:
  struct Block {
    std::int64_t first, last;
    std::int64_t count;  // dividends of the first divisor
    std::int64_t slope;  // fewer by this for each divisor after it
    std::uint64_t before;
  };

  Interval dividends_;
  bool remainders_;
  std::int64_t least_quotient_;
  std::optional<std::int64_t> skipped_;
  std::vector<Block> blocks_;
  std::uint64_t total_ = 0;

  // The dividends of the block's first n divisors.
  static std::uint64_t prefix(const Block& block, std::uint64_t n) {
    const std::uint64_t falling = n == 0 ? 0 : n * (n - 1) / 2;
    return n * static_cast<std::uint64_t>(block.count) - static_cast<std::uint64_t>(block.slope) * falling;
  }

  std::int64_t lowest_quotient(std::int64_t d) const {
    return std::max(least_quotient_, floor_div(dividends_.low - 1, d) + 1);
  }

  bool skips(std::int64_t d) const {
    return skipped_ && *skipped_ >= lowest_quotient(d) && *skipped_ <= dividends_.high / d;
  }

  std::int64_t lowest_dividend(std::int64_t d) const { return std::max(dividends_.low, least_quotient_ * d); }

  // Dividends from `from` to `to` that leave a remainder.
  static std::int64_t leaving_remainders(std::int64_t from, std::int64_t to, std::int64_t d) {
    if (to < from) return 0;
    return (to - from + 1) - (floor_div(to, d) - floor_div(from - 1, d));
  }

  std::int64_t nth_dividend(std::int64_t d, std::int64_t n) const {
    if (!remainders_) {
      std::int64_t quotient = lowest_quotient(d) + n;
      if (skips(d) && quotient >= *skipped_) ++quotient;
      return quotient * d;
    }
    const std::int64_t from = lowest_dividend(d);
    std::int64_t low = from, high = dividends_.high;
    while (low < high) {
      const std::int64_t middle = low + (high - low) / 2;
      if (leaving_remainders(from, middle, d) >= n + 1) high = middle; else low = middle + 1;
    }
    return low;
  }

  std::optional<std::int64_t> dividend_rank(std::int64_t d, std::int64_t dividend) const {
    if (dividend < dividends_.low || dividend > dividends_.high) return std::nullopt;
    if (!remainders_) {
      if (dividend % d != 0) return std::nullopt;
      const std::int64_t quotient = dividend / d;
      if (quotient < lowest_quotient(d) || (skipped_ && quotient == *skipped_)) return std::nullopt;
      return quotient - lowest_quotient(d) - (skips(d) && quotient > *skipped_ ? 1 : 0);
    }
    const std::int64_t from = lowest_dividend(d);
    if (dividend < from || dividend % d == 0) return std::nullopt;
    return leaving_remainders(from, dividend - 1, d);
  }
};

}  // namespace

std::unique_ptr<ProblemSpace::Part> divisions(Interval dividends, Interval divisors, bool remainders,
                                              std::int64_t least_quotient, std::optional<std::int64_t> skipped_quotient) {
  return std::make_unique<Divisions>(dividends, divisors, remainders, least_quotient, skipped_quotient);
}

}  // namespace sumforge::practice
