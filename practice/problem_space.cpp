/*
 * Counts the problems a section allows and converts between a problem and its number without
 * building the list. The ProblemSpace constructor tightens the operand ranges, splits them into
 * disjoint parts and records where each part's numbers begin; at and index_of then find the part
 * and hand over to it. Additions, subtractions and multiplications go to a digit-by-digit search
 * whose memoised counts tell how many numbers each choice covers, so ranking and unranking must
 * walk the choices in the same order. Divisions go to blocks of neighbouring divisors whose counts
 * follow a formula. Decimals are held as integers scaled by 10^places.
 */
#include "practice/problem_space.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <utility>

namespace sumforge::practice {

using frame::Operation;

// A run of problem numbers counted from 0. index_of is the inverse of at: for each index below
// size() it gives back that index, and it gives none for a pair the part does not hold.
class ProblemSpace::Part {
 public:
  virtual ~Part() = default;
  virtual std::uint64_t size() const = 0;
  virtual std::pair<std::int64_t, std::int64_t> at(std::uint64_t index) const = 0;
  virtual std::optional<std::uint64_t> index_of(std::int64_t first, std::int64_t second) const = 0;
};

namespace {

struct Interval {
  std::int64_t low = 0;
  std::int64_t high = -1;
  bool empty() const { return low > high; }
};

// How the first operand compares with the second, decided at their leftmost different digit.
enum Comparison : unsigned { kEqual = 0, kGreater = 1, kLess = 2 };
// One bit for each comparison, so a set of allowed ones is a mask: equal or greater is 0b011.
constexpr unsigned kAnyComparison = 0b111;
constexpr unsigned bit(unsigned comparison) { return 1u << comparison; }

constexpr int kMostColumns = kMostDigits + kMostPlaces + 1;

// The states of multiplication's carrying rule: the largest digit of each factor so far while no
// two of them multiply to 10 or more, and one state for "a carry has happened".
struct FactorDigits {
  // index gives a pair of largest digits its state number, or -1 where their product is 10 or
  // more; largest_first and largest_second turn the number back. The 42 pairs below 10 take states
  // 0 to 41, so carried is 42, and (0, 0), the start, is state 0.
  std::array<std::array<int, 10>, 10> index{};
  std::array<int, 100> largest_first{}, largest_second{};
  int carried = 0;
  FactorDigits() {
    int next = 0;
    for (int a = 0; a < 10; ++a) {
      for (int b = 0; b < 10; ++b) {
        index[a][b] = -1;
        if (a * b >= 10) continue;
        largest_first[next] = a;
        largest_second[next] = b;
        index[a][b] = next++;
      }
    }
    carried = next;
  }
};
const FactorDigits kFactorDigits;

struct ColumnRules {
  Operation operation = Operation::add;
  Regrouping regroup = Regrouping::any;
  Carrying carry = Carrying::any;
  unsigned comparisons = kAnyComparison;  // the comparisons of first and second allowed
  int second_zero_columns = 0;            // the second operand's lowest columns, all 0
};

// One operand's progress through its digits, from the left: still equal to its low bound's
// digits, to its high bound's, and whether a digit other than 0 has been written.
constexpr unsigned kAtLow = 1, kAtHigh = 2, kStarted = 4;

// What the columns already chosen leave for those to their right; two prefixes with the same state
// have the same number of completions. In addition and subtraction, bit 0 of rule is the carry the
// next column must produce and bit 1 says the required regrouping has occurred; in multiplication
// rule is a FactorDigits state.
struct State {
  unsigned first = kAtLow | kAtHigh;
  unsigned second = kAtLow | kAtHigh;
  unsigned comparison = kEqual;
  unsigned rule = 0;
};

// The pairs of an interval of first operands and one of second operands that keep the column
// rules, numbered in the order of their digits from the left, first operand's digit before the
// second's, and the carry coming in before both.
class ColumnPairs final : public ProblemSpace::Part {
 public:
  ColumnPairs(Interval first, Interval second, ColumnRules rules) : rules_(rules) {
    // Both operands share one column count, set by the wider upper bound: 140 beside 9 gives 3
    // columns, with 9 as 009. split and the memo's size depend on it, so it comes first.
    const std::int64_t widest = std::max(first.high, second.high);
    columns_ = 1;
    while (columns_ < kMostColumns && frame::power_of_ten(columns_) <= widest) ++columns_;
    split(first.low, first_low_);
    split(first.high, first_high_);
    split(second.low, second_low_);
    split(second.high, second_high_);
    const bool columnwise = rules.operation == Operation::add || rules.operation == Operation::subtract;
    if (columnwise) {
      rule_states_ = 4;
    } else {
      rule_states_ = rules.carry == Carrying::any ? 1 : static_cast<unsigned>(kFactorDigits.carried + 1);
    }
    tracks_comparison_ = rules.comparisons != kAnyComparison;
    // The table must be sized before the first count, which also fills it for each state the
    // starts can reach; at and index_of then only look counts up.
    memo_.assign(static_cast<std::size_t>(columns_) * column_states(), kUnknown);
    for (const State& start : starts()) size_ += count(columns_ - 1, start);
  }

  std::uint64_t size() const override { return size_; }

  std::pair<std::int64_t, std::int64_t> at(std::uint64_t index) const override {
    State state;
    bool found = false;
    // Each start covers a run of as many numbers as its count. An index inside the run picks that
    // start; otherwise the run is subtracted and the next one tried. The same descent repeats in
    // every column below.
    for (const State& start : starts()) {
      const std::uint64_t here = count(columns_ - 1, start);
      if (index < here) {
        state = start;
        found = true;
        break;
      }
      index -= here;
    }
    if (!found) throw std::out_of_range("practice: problem number beyond the space");
    std::int64_t first = 0, second = 0;
    for (int column = columns_ - 1; column >= 0; --column) {
      bool taken = false;
      // With one column, first 0 to 1, second 0 to 9 and no rules in a multiplication, each digit
      // pair counts 1: index 13 passes the ten pairs of x = 0 and three of x = 1, and ends at (1,
      // 3).
      for_each_choice(column, state, [&](int x, int y, const State& next) {
        const std::uint64_t here = count(column - 1, next);
        if (index < here) {
          first = first * 10 + x;
          second = second * 10 + y;
          state = next;
          taken = true;
          return true;
        }
        index -= here;
        return false;
      });
      if (!taken) throw std::logic_error("practice: the column count and the choices differ");
    }
    return {first, second};
  }

  std::optional<std::uint64_t> index_of(std::int64_t first, std::int64_t second) const override {
    if (first < 0 || second < 0 || first >= frame::power_of_ten(columns_) || second >= frame::power_of_ten(columns_)) {
      return std::nullopt;
    }
    std::array<int, kMostColumns> x{}, y{}, carry_in{};
    for (int column = 0; column < columns_; ++column) {
      x[column] = static_cast<int>(first / frame::power_of_ten(column) % 10);
      y[column] = static_cast<int>(second / frame::power_of_ten(column) % 10);
    }
    // The descent runs from the left, but carries arise from the right, so they are worked out
    // first. For 47 + 85 the ones give 12 and the tens 4 + 8 + 1 = 13: the tens have a carry in of
    // 1, and the last carry, 1, picks the start.
    int carry = 0;
    for (int column = 0; column < columns_; ++column) {
      carry_in[column] = carry;
      if (rules_.operation == Operation::add) carry = x[column] + y[column] + carry >= 10;
      if (rules_.operation == Operation::subtract) carry = x[column] - y[column] - carry < 0;
    }
    std::uint64_t rank = 0;
    State state;
    bool found = false;
    for (const State& start : starts()) {
      // A subtraction that would go below 0 ends with a borrow of 1, which no start has, so it
      // gets no number.
      if (!is_columnwise() || static_cast<int>(start.rule & 1u) == carry) {
        state = start;
        found = true;
        break;
      }
      rank += count(columns_ - 1, start);
    }
    if (!found) return std::nullopt;
    for (int column = columns_ - 1; column >= 0; --column) {
      bool matched = false;
      for_each_choice(column, state, [&](int dx, int dy, const State& next) {
        // The same two digits can be offered twice, once for each carry in: 4 + 3 stays below 10
        // with either. Only the one with the true carry is the pair's own path; if the other comes
        // first, its count goes into the rank.
        const bool same_carry = !is_columnwise() || static_cast<int>(next.rule & 1u) == carry_in[column];
        if (dx == x[column] && dy == y[column] && same_carry) {
          state = next;
          matched = true;
          return true;
        }
        rank += count(column - 1, next);
        return false;
      });
      if (!matched) return std::nullopt;
    }
    if (!accepts(state)) return std::nullopt;
    return rank;
  }

 private:
  static constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();

  ColumnRules rules_;
  int columns_ = 1;
  std::array<int, kMostColumns> first_low_{}, first_high_{}, second_low_{}, second_high_{};
  unsigned rule_states_ = 1;
  bool tracks_comparison_ = false;
  mutable std::vector<std::uint64_t> memo_;
  std::uint64_t size_ = 0;

  bool is_columnwise() const {
    return rules_.operation == Operation::add || rules_.operation == Operation::subtract;
  }

  void split(std::int64_t value, std::array<int, kMostColumns>& digits) const {
    for (int column = 0; column < columns_; ++column) digits[column] = static_cast<int>(value / frame::power_of_ten(column) % 10);
  }

  std::size_t column_states() const { return 8u * 8u * 3u * rule_states_; }

  std::size_t code(int column, const State& state) const {
    return static_cast<std::size_t>(column) * column_states() +
           ((state.first * 8u + state.second) * 3u + state.comparison) * rule_states_ + state.rule;
  }

  // The states before the leftmost column: for addition the carry out of it may be 1 (a new
  // column in the answer); in subtraction its borrow is always 0 (no negative answers).
  std::vector<State> starts() const {
    std::vector<State> states;
    if (is_columnwise()) {
      states.push_back(State{});
      if (rules_.operation == Operation::add && rules_.regroup != Regrouping::none) states.push_back(State{.rule = 1});
    } else {
      states.push_back(State{.rule = rules_.carry == Carrying::any ? 0u : static_cast<unsigned>(kFactorDigits.index[0][0])});
    }
    return states;
  }

  bool accepts(const State& state) const {
    if (!(rules_.comparisons & bit(state.comparison))) return false;
    if (is_columnwise()) {
      if (state.rule & 1u) return false;  // nothing carries into the ones
      const bool needs_progress = rules_.regroup == Regrouping::some || rules_.regroup == Regrouping::all ||
                                  rules_.regroup == Regrouping::across_zeros;
      return !needs_progress || (state.rule & 2u);
    }
    return rules_.carry != Carrying::yes || state.rule == static_cast<unsigned>(kFactorDigits.carried);
  }

  std::uint64_t count(int column, const State& state) const {
    if (column < 0) return accepts(state) ? 1 : 0;
    std::uint64_t& known = memo_[code(column, state)];
    if (known != kUnknown) return known;
    std::uint64_t total = 0;
    for_each_choice(column, state, [&](int, int, const State& next) {
      total += count(column - 1, next);
      return false;
    });
    known = total;
    return total;
  }

  // A bound flag lasts only while each digit equals the bound's. Below a high bound of 140,
  // writing 1 keeps the limit, so the next digit goes up to 4; writing 3 there clears it and the
  // last digit runs from 0 to 9.
  static unsigned next_bounds(unsigned bounds, int digit, int low, int high) {
    unsigned next = 0;
    if ((bounds & kAtLow) && digit == low) next |= kAtLow;
    if ((bounds & kAtHigh) && digit == high) next |= kAtHigh;
    if ((bounds & kStarted) || digit != 0) next |= kStarted;
    return next;
  }

  // Calls choose(x, y, next) for each digit pair of the column and carry into it that keeps the
  // rules, in order, until choose returns true.
  template <typename Choose>
  void for_each_choice(int column, const State& state, Choose&& choose) const {
    const int x_low = (state.first & kAtLow) ? first_low_[column] : 0;
    const int x_high = (state.first & kAtHigh) ? first_high_[column] : 9;
    const int y_low = (state.second & kAtLow) ? second_low_[column] : 0;
    int y_high = (state.second & kAtHigh) ? second_high_[column] : 9;
    if (column < rules_.second_zero_columns) y_high = std::min(y_high, 0);
    for (int x = x_low; x <= x_high; ++x) {
      for (int y = y_low; y <= y_high; ++y) {
        State next = state;
        next.first = next_bounds(state.first, x, first_low_[column], first_high_[column]);
        next.second = next_bounds(state.second, y, second_low_[column], second_high_[column]);
        // With leading zeros the digits line up by place, so the leftmost difference settles the
        // comparison and later digits leave it alone: 47 against 52 is less at the tens. Dropping
        // a forbidden result here saves the columns to its right.
        if (tracks_comparison_ && state.comparison == kEqual && x != y) {
          next.comparison = x > y ? kGreater : kLess;
          if (!(rules_.comparisons & bit(next.comparison))) continue;
        }
        if (is_columnwise()) {
          if (column_choices(column, state, next, x, y, choose)) return;
        } else {
          if (!factor_rule(next, x, y)) continue;
          if (choose(x, y, next)) return;
        }
      }
    }
  }

  // Tries this column's digits with a carry in of 0, then 1. The carry out is not free: the column
  // to the left was chosen on the assumption of it, so only a carry in that produces exactly that
  // carry is passed on. Returns true when choose asks to stop.
  template <typename Choose>
  bool column_choices(int column, const State& state, State next, int x, int y, Choose&& choose) const {
    const int carry_out = static_cast<int>(state.rule & 1u);
    bool progress = state.rule & 2u;
    const Regrouping regroup = rules_.regroup;
    if (regroup == Regrouping::none && carry_out) return false;
    // For addition the rule covers the ones and each column both numbers reach: in 5 + 27 the tens
    // need not carry. For subtraction it covers the columns right of the minuend's leading digit:
    // 523 - 168 borrows in the ones and the tens, and its hundreds cannot.
    if (regroup == Regrouping::all) {
      // Every number has its ones column, 0 too.
      const bool must = rules_.operation == Operation::add
                            ? column == 0 || ((next.first & kStarted) && (next.second & kStarted))
                            : (state.first & kStarted) != 0;
      if (must && !carry_out) return false;
    }
    // All asks for at least one column too: a one-digit minuend has none that can borrow.
    if ((regroup == Regrouping::some || regroup == Regrouping::all) && carry_out) progress = true;
    for (int carry_in = 0; carry_in <= (column > 0 ? 1 : 0); ++carry_in) {
      const bool carries = rules_.operation == Operation::add ? x + y + carry_in >= 10 : x - y - carry_in < 0;
      if (carries != static_cast<bool>(carry_out)) continue;
      bool through_zero = progress;
      // In 503 - 67 the ones borrow and the tens digit is 0, so the borrow passes through to the
      // 5. A leading zero of the minuend does not count, hence kStarted.
      if (regroup == Regrouping::across_zeros && x == 0 && (state.first & kStarted) && carry_in) through_zero = true;
      next.rule = static_cast<unsigned>(carry_in) | (through_zero ? 2u : 0u);
      if (choose(x, y, next)) return true;
    }
    return false;
  }

  bool factor_rule(State& next, int x, int y) const {
    if (rules_.carry == Carrying::any) return true;
    if (next.rule == static_cast<unsigned>(kFactorDigits.carried)) return true;
    // Every digit of one factor meets every digit of the other, so the two largest decide whether
    // a product reaches 10. For 23 * 41 the tens give (2, 4), product 8; the ones raise it to (3,
    // 4), product 12, and the state becomes carried, which is final.
    const int largest_first = std::max(kFactorDigits.largest_first[next.rule], x);
    const int largest_second = std::max(kFactorDigits.largest_second[next.rule], y);
    const int index = kFactorDigits.index[largest_first][largest_second];
    if (index >= 0) {
      next.rule = static_cast<unsigned>(index);
      return true;
    }
    if (rules_.carry == Carrying::no) return false;
    next.rule = static_cast<unsigned>(kFactorDigits.carried);
    return true;
  }
};

// Rounds down where / rounds toward 0: floor_div(-1, 7) is -1, not 0. The callers pass low - 1,
// which is -1 for a low of 0.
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
    // A larger divisor could not reach the least quotient: with dividends up to 999 and a least
    // quotient of 2, divisors stop at 499.
    if (least_quotient_ >= 1) high = std::min(high, dividends.high / least_quotient_);
    // Operands fit 32 bits, whose division is the quicker; four divisions a block.
    const auto top = static_cast<std::uint32_t>(dividends.high);
    const bool from_zero = dividends.low == 0;
    const auto below = static_cast<std::uint32_t>(from_zero ? 0 : dividends.low - 1);
    for (std::int64_t d = std::max<std::int64_t>(divisors.low, 1); d <= high;) {
      const auto divisor = static_cast<std::uint32_t>(d);
      const std::uint32_t quotients_to_top = top / divisor;
      // top / quotient is the last divisor with that same quotient: for 999 and d = 334 the
      // quotient is 2, so the run goes on to 499. The lower bound's quotient must hold still too,
      // hence the second cut.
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
        // Where a quotient of 0 is barred, the run must end before the divisor reaches the lowest
        // dividend, where the formula above takes over; end moves too, since the size and the next
        // d depend on it.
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
    // Sums counts that fall by slope: two divisors from 646 falling by 1 give 2 * 646 - 1 = 1291.
    const std::uint64_t falling = n == 0 ? 0 : n * (n - 1) / 2;
    return n * static_cast<std::uint64_t>(block.count) - static_cast<std::uint64_t>(block.slope) * falling;
  }

  std::int64_t lowest_quotient(std::int64_t d) const {
    // The smallest quotient whose dividend is not below the range, that is low / d rounded up: low
    // 5 and d = 3 give 4 / 3 + 1 = 2.
    return std::max(least_quotient_, floor_div(dividends_.low - 1, d) + 1);
  }

  bool skips(std::int64_t d) const {
    return skipped_ && *skipped_ >= lowest_quotient(d) && *skipped_ <= dividends_.high / d;
  }

  std::int64_t lowest_dividend(std::int64_t d) const { return std::max(dividends_.low, least_quotient_ * d); }

  // Dividends from `from` to `to` that leave a remainder.
  static std::int64_t leaving_remainders(std::int64_t from, std::int64_t to, std::int64_t d) {
    if (to < from) return 0;
    // All the numbers less the multiples of d: from 7 to 12 with d = 5, six numbers less one leave
    // 5.
    return (to - from + 1) - (floor_div(to, d) - floor_div(from - 1, d));
  }

  std::int64_t nth_dividend(std::int64_t d, std::int64_t n) const {
    if (!remainders_) {
      std::int64_t quotient = lowest_quotient(d) + n;
      // Quotients from the skipped one up move by one: with a lowest of 1 and 100 skipped, n = 99
      // gives 101.
      if (skips(d) && quotient >= *skipped_) ++quotient;
      return quotient * d;
    }
    const std::int64_t from = lowest_dividend(d);
    std::int64_t low = from, high = dividends_.high;
    // Finds the smallest dividend with n + 1 remainder-leaving numbers up to it. The count rises
    // only at such a number, so the result leaves a remainder itself.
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

Interval interval_of(const Operand& operand) { return {lowest_value(operand), highest_value(operand)}; }

Interval intersection(Interval a, Interval b) { return {std::max(a.low, b.low), std::min(a.high, b.high)}; }

// The parts of `whole` outside `inner` (inner lies within whole, or is empty).
std::vector<Interval> outside(Interval whole, Interval inner) {
  if (inner.empty()) return {whole};
  std::vector<Interval> parts;
  if (whole.low < inner.low) parts.push_back({whole.low, inner.low - 1});
  if (inner.high < whole.high) parts.push_back({inner.high + 1, whole.high});
  return parts;
}

}  // namespace

// A decimal multiplication pairs a decimal factor with a whole one, so swapping them gives a
// different kind of problem.
bool commutative(Operation operation, int places) {
  return operation == Operation::add || (operation == Operation::multiply && places == 0);
}

ProblemSpace::ProblemSpace(const Section& section, Operation operation)
    : operation_(operation), places_(section.places), commutative_(commutative(operation, section.places)) {
  Interval first = interval_of(section.first);
  Interval second = interval_of(section.second);
  const bool trivial = section.trivial;
  const std::int64_t one = frame::power_of_ten(places_);
  ColumnRules rules{operation, section.regroup, section.carry, kAnyComparison, 0};
  // The offset is taken before size_ grows, so each part begins where the last ended. Empty parts
  // are dropped, so no two parts share an offset.
  auto add_part = [this](std::unique_ptr<Part> part) {
    if (part->size() == 0) return;
    part_offsets_.push_back(size_);
    size_ += part->size();
    parts_.push_back(std::move(part));
  };
  // Pairs whose first operand lies outside the second's range, and the reverse, are each one
  // problem; pairs within the common range are numbered once, the larger operand first.
  auto add_commuting = [&](Interval a, Interval b, unsigned within_common) {
    if (a.empty() || b.empty()) return;
    // For 10 to 99 and 5 to 50 the common range is 10 to 50, so the parts are 51-99 with 5-50,
    // 10-50 with 5-9, and 10-50 with itself. Before digit rules they hold 2254, 205 and, without
    // equal operands, 820 pairs.
    const Interval common = intersection(a, b);
    for (const Interval& part : outside(a, common)) add_part(std::make_unique<ColumnPairs>(part, b, rules));
    if (common.empty()) return;
    for (const Interval& part : outside(b, common)) add_part(std::make_unique<ColumnPairs>(common, part, rules));
    ColumnRules ordered = rules;
    ordered.comparisons = within_common;
    add_part(std::make_unique<ColumnPairs>(common, common, ordered));
  };
  // Without trivial problems equal operands go too. For subtraction the same mask rules out
  // negative answers and, in that case, answers of 0.
  const unsigned larger_first = trivial ? bit(kEqual) | bit(kGreater) : bit(kGreater);
  switch (operation) {
    case Operation::add:
      if (!trivial) first.low = std::max<std::int64_t>(first.low, 1), second.low = std::max<std::int64_t>(second.low, 1);
      add_commuting(first, second, larger_first);
      break;
    case Operation::subtract:
      if (!trivial) second.low = std::max<std::int64_t>(second.low, 1);
      rules.comparisons = larger_first;
      if (!first.empty() && !second.empty()) add_part(std::make_unique<ColumnPairs>(first, second, rules));
      break;
    case Operation::multiply: {
      if (!trivial) second.low = std::max<std::int64_t>(second.low, 2);
      if (places_ == 0) {
        if (!trivial) first.low = std::max<std::int64_t>(first.low, 2);
        add_commuting(first, second, larger_first);
        break;
      }
      // The whole factor is numbered times 10^places, aligned with the decimal one, so that equal
      // values are equal digits.
      second_scale_ = one;
      // A whole factor of 3 at two places becomes 300, so its two lowest columns hold 0. Those
      // zeros never raise a largest digit, so the carrying rule is unaffected.
      rules.second_zero_columns = places_;
      if (!trivial) rules.comparisons = bit(kGreater) | bit(kLess);
      if (second.empty()) break;
      second = {second.low * one, second.high * one};
      // Without trivial problems the decimal factor is neither 0 nor 1 (10^places scaled).
      std::vector<Interval> firsts{first};
      if (!trivial) {
        first.low = std::max<std::int64_t>(first.low, 1);
        firsts = outside(first, intersection(first, {one, one}));
      }
      for (const Interval& part : firsts) {
        if (!part.empty()) add_part(std::make_unique<ColumnPairs>(part, second, rules));
      }
      break;
    }
    case Operation::divide: {
      // Non-trivial exact division without places starts at quotient 2, as 1 means a number
      // divided by itself. With remainders 1 stays (7 / 5 leaves 2), and with places quotients
      // below 1 are allowed, so only the scaled value of exactly 1 is skipped.
      const std::int64_t least = trivial ? 0 : (section.remainders || places_ > 0 ? 1 : 2);
      if (!trivial) second.low = std::max<std::int64_t>(second.low, 2);
      std::optional<std::int64_t> skipped;
      if (!trivial && !section.remainders && places_ > 0) skipped = one;
      add_part(std::make_unique<Divisions>(first, second, section.remainders, least, skipped));
      break;
    }
  }
  first_low_ = first.low;
  first_high_ = first.high;
  second_low_ = second.low;
  second_high_ = second.high;
}

// Defined here, where Part is complete, as unique_ptr needs to delete one.
ProblemSpace::~ProblemSpace() = default;
ProblemSpace::ProblemSpace(ProblemSpace&&) noexcept = default;
ProblemSpace& ProblemSpace::operator=(ProblemSpace&&) noexcept = default;

Problem ProblemSpace::problem_of(std::int64_t first, std::int64_t second) const {
  Problem problem;
  problem.operation = operation_;
  problem.first = {first, places_};
  const std::int64_t whole_second = second / second_scale_;
  problem.second = {whole_second, second_has_places(operation_) ? places_ : 0};
  switch (operation_) {
    case Operation::add: problem.answer = {first + second, places_}; break;
    case Operation::subtract: problem.answer = {first - second, places_}; break;
    case Operation::multiply: problem.answer = {first * whole_second, places_}; break;
    case Operation::divide:
      problem.answer = {first / whole_second, places_};
      if (first % whole_second != 0) problem.remainder = Decimal{first % whole_second, 0};
      break;
  }
  return problem;
}

Problem ProblemSpace::at(std::uint64_t index) const {
  if (index >= size_) throw std::out_of_range("practice: problem number beyond the space");
  const auto part = std::upper_bound(part_offsets_.begin(), part_offsets_.end(), index) - 1;
  const std::size_t which = static_cast<std::size_t>(part - part_offsets_.begin());
  const auto [first, second] = parts_[which]->at(index - *part);
  return problem_of(first, second);
}

std::optional<std::uint64_t> ProblemSpace::index_of(const Problem& problem) const {
  if (problem.operation != operation_ || problem.first.places != places_) return std::nullopt;
  const std::int64_t first = problem.first.scaled;
  const std::int64_t second = problem.second.scaled * second_scale_;
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    if (auto rank = parts_[i]->index_of(first, second)) return part_offsets_[i] + *rank;
    // Parts hold one order of each pair, so the other is tried as well.
    if (commutative_) {
      if (auto rank = parts_[i]->index_of(second, first)) return part_offsets_[i] + *rank;
    }
  }
  return std::nullopt;
}

bool ProblemSpace::commutes(const Problem& problem) const {
  if (!commutative_) return false;
  const auto within = [](std::int64_t value, std::int64_t low, std::int64_t high) { return value >= low && value <= high; };
  // With ranges 10 to 99 and 5 to 50, 40 + 20 may be swapped, but 60 + 20 may not, as 60 is
  // outside the second range.
  return within(problem.first.scaled, second_low_, second_high_) && within(problem.second.scaled, first_low_, first_high_);
}

}  // namespace sumforge::practice
