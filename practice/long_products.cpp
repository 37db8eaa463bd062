#include "practice/long_products.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sumforge::practice {

namespace {

using namespace parts;

// The numbers y from 0 up whose written multiplication by a fixed whole number w carries nowhere:
// no digit product, no row of partial products and no column of their sum reaches 10. That is,
// every column of the product, the sum of y's digit i times w's digit j over i + j = column, is 9
// at most. Counted digit by digit from the left, with the sums of the columns still open as the
// state.
class CarryFreeFactors {
 public:
  explicit CarryFreeFactors(std::int64_t whole) {
    for (; whole > 0; whole /= 10) digits_.push_back(static_cast<int>(whole % 10));
    if (digits_.empty()) digits_.push_back(0);
    open_ = digits_.size() - 1;
  }

  // Of 0 to x (x at least -1).
  std::uint64_t up_to(std::int64_t x) {
    if (x < 0) return 0;
    std::vector<int> bound;
    for (; x > 0; x /= 10) bound.push_back(static_cast<int>(x % 10));
    if (bound.empty()) bound.push_back(0);
    std::uint64_t total = 0;
    Sums sums{};
    for (int position = static_cast<int>(bound.size()) - 1; position >= 0; --position) {
      Sums next{};
      for (int digit = 0; digit < bound[static_cast<std::size_t>(position)]; ++digit) {
        if (step(sums, digit, next)) total += free_count(position - 1, next);
      }
      if (!step(sums, bound[static_cast<std::size_t>(position)], next)) return total;
      sums = next;
    }
    return total + 1;
  }

  bool carry_free(std::int64_t y) { return up_to(y) - up_to(y - 1) == 1; }

 private:
  using Sums = std::array<int, kMostDigits>;  // of the open columns, the lowest first
  std::vector<int> digits_;  // ones first
  std::size_t open_ = 0;     // the columns open while y's digits come, one fewer than w's digits
  std::unordered_map<std::uint64_t, std::uint64_t> memo_;

  // The open sums after one more digit of y, the column it closes checked; false if a column
  // passes 9.
  bool step(const Sums& sums, int digit, Sums& next) const {
    for (std::size_t column = 0; column <= open_; ++column) {
      const int sum = digit * digits_[column] + (column > 0 ? sums[column - 1] : 0);
      if (sum > 9) return false;
      if (column < open_) next[column] = sum;
    }
    return true;
  }

  // The ways to write digits at positions position down to 0 with no column passing 9.
  std::uint64_t free_count(int position, const Sums& sums) {
    if (position < 0) return 1;
    std::uint64_t key = static_cast<std::uint64_t>(position);
    for (std::size_t column = 0; column < open_; ++column) key = key * 10 + static_cast<std::uint64_t>(sums[column]);
    if (const auto known = memo_.find(key); known != memo_.end()) return known->second;
    std::uint64_t total = 0;
    Sums next{};
    for (int digit = 0; digit <= 9; ++digit) {
      if (step(sums, digit, next)) total += free_count(position - 1, next);
    }
    memo_.emplace(key, total);
    return total;
  }
};

// Multiplications of factors of two or more digits under a carrying rule that counts the whole
// written method, the sum of the partial products too. Numbered factor by factor of the factor with
// fewer values, the outer one, and for each by the other factor's value; the second factor is
// counted scaled (times 10^places where the first has places).
class LongProducts final : public ProblemSpace::Part {
 public:
  LongProducts(Interval first, Interval second, std::int64_t scale, unsigned comparisons, Carrying carry)
      : first_(first), second_(second), scale_(scale), comparisons_(comparisons), carry_(carry) {
    const std::int64_t seconds = second.high / scale - (second.low + scale - 1) / scale + 1;
    outer_is_first_ = first.high - first.low + 1 < seconds;
    const Interval outer = outer_is_first_ ? first : Interval{(second.low + scale - 1) / scale, second.high / scale};
    for (std::int64_t value = outer.low; value <= outer.high; ++value) {
      const std::uint64_t count = count_within(value);
      if (count == 0) continue;
      outer_values_.push_back(value);
      before_.push_back(size_);
      size_ += count;
    }
  }

  std::uint64_t size() const override { return size_; }

  std::pair<std::int64_t, std::int64_t> at(std::uint64_t index) const override {
    if (index >= size_) throw std::out_of_range("practice: problem number beyond the space");
    const std::size_t which = static_cast<std::size_t>(std::upper_bound(before_.begin(), before_.end(), index) - before_.begin()) - 1;
    const std::int64_t outer = outer_values_[which];
    std::uint64_t rank = index - before_[which];
    for (const Interval& inner : inner_intervals(outer)) {
      const std::uint64_t here = count_in(outer, inner.low, inner.high);
      if (rank >= here) {
        rank -= here;
        continue;
      }
      std::int64_t low = inner.low, high = inner.high;  // the least x with rank + 1 of them up to x
      while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (count_in(outer, inner.low, middle) > rank) high = middle; else low = middle + 1;
      }
      return pair_of(outer, low);
    }
    throw std::logic_error("practice: the long products' count and their numbering differ");
  }

  std::optional<std::uint64_t> index_of(std::int64_t first, std::int64_t second) const override {
    if (second % scale_ != 0) return std::nullopt;
    const std::int64_t outer = outer_is_first_ ? first : second / scale_;
    const std::int64_t inner = outer_is_first_ ? second / scale_ : first;
    const auto found = std::lower_bound(outer_values_.begin(), outer_values_.end(), outer);
    if (found == outer_values_.end() || *found != outer) return std::nullopt;
    std::uint64_t rank = before_[static_cast<std::size_t>(found - outer_values_.begin())];
    for (const Interval& interval : inner_intervals(outer)) {
      if (inner > interval.high) {
        rank += count_in(outer, interval.low, interval.high);
        continue;
      }
      if (inner < interval.low || !keeps_rule(outer, inner)) return std::nullopt;
      return rank + count_in(outer, interval.low, inner - 1);
    }
    return std::nullopt;
  }

 private:
  Interval first_, second_;
  std::int64_t scale_;
  unsigned comparisons_;
  Carrying carry_;
  bool outer_is_first_ = false;
  std::vector<std::int64_t> outer_values_;  // those with problems
  std::vector<std::uint64_t> before_;
  std::uint64_t size_ = 0;
  // The counter of the outer value last asked about: a draw asks about one value many times.
  mutable std::optional<std::pair<std::int64_t, CarryFreeFactors>> counter_;

  std::pair<std::int64_t, std::int64_t> pair_of(std::int64_t outer, std::int64_t inner) const {
    return outer_is_first_ ? std::pair{outer, inner * scale_} : std::pair{inner, outer * scale_};
  }

  // The inner values (whole second factors, or first factors as numbered) that the comparisons
  // of first with second allow beside the outer value, in order.
  std::vector<Interval> inner_intervals(std::int64_t outer) const {
    const Interval inner = outer_is_first_ ? Interval{(second_.low + scale_ - 1) / scale_, second_.high / scale_} : first_;
    std::vector<Interval> intervals;
    const auto keep = [&](std::int64_t low, std::int64_t high) {
      const Interval part = intersection(inner, {low, high});
      if (part.empty()) return;
      if (!intervals.empty() && intervals.back().high + 1 == part.low) intervals.back().high = part.high; else intervals.push_back(part);
    };
    const std::int64_t most = std::numeric_limits<std::int64_t>::max() / 2;
    if (outer_is_first_) {
      // The second, whole, against the first: first greater means second * scale below it.
      const std::int64_t equal = outer % scale_ == 0 ? outer / scale_ : -1;
      const std::int64_t below = (outer - 1) / scale_;  // the largest whole second with second * scale < first
      if (comparisons_ & bit(kGreater)) keep(0, outer > 0 ? below : -1);
      if ((comparisons_ & bit(kEqual)) && equal >= 0) keep(equal, equal);
      if (comparisons_ & bit(kLess)) keep(outer / scale_ + 1, most);
    } else {
      const std::int64_t scaled = outer * scale_;
      if (comparisons_ & bit(kLess)) keep(0, scaled - 1);
      if (comparisons_ & bit(kEqual)) keep(scaled, scaled);
      if (comparisons_ & bit(kGreater)) keep(scaled + 1, most);
    }
    return intervals;
  }

  CarryFreeFactors& counter(std::int64_t outer) const {
    if (!counter_ || counter_->first != outer) counter_.emplace(outer, CarryFreeFactors(outer));
    return counter_->second;
  }

  std::uint64_t count_in(std::int64_t outer, std::int64_t low, std::int64_t high) const {
    if (high < low) return 0;
    const std::uint64_t free = counter(outer).up_to(high) - counter(outer).up_to(low - 1);
    return carry_ == Carrying::no ? free : static_cast<std::uint64_t>(high - low + 1) - free;
  }

  std::uint64_t count_within(std::int64_t outer) const {
    std::uint64_t total = 0;
    for (const Interval& inner : inner_intervals(outer)) total += count_in(outer, inner.low, inner.high);
    return total;
  }

  bool keeps_rule(std::int64_t outer, std::int64_t inner) const {
    return counter(outer).carry_free(inner) == (carry_ == Carrying::no);
  }
};

}  // namespace

std::unique_ptr<ProblemSpace::Part> long_products(Interval first, Interval second, std::int64_t scale,
                                                  unsigned comparisons, Carrying carry) {
  return std::make_unique<LongProducts>(first, second, scale, comparisons, carry);
}

}  // namespace sumforge::practice
