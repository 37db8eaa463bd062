#include "practice/problem_space.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <utility>

#include "practice/divisions.h"
#include "practice/long_products.h"
#include "practice/space_part.h"

namespace sumforge::practice {

using frame::Operation;

namespace {

using namespace parts;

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

Interval interval_of(const Operand& operand) { return {lowest_value(operand), highest_value(operand)}; }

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
  // A carrying rule over two factors of two digits or more counts the partial products' sum too.
  auto pairs = [&](Interval a, Interval b, const ColumnRules& rules_here) -> std::unique_ptr<Part> {
    if (operation == Operation::multiply && section.carry != Carrying::any && a.high >= 10 && b.high >= 10 * second_scale_) {
      if (std::min(a.high - a.low, b.high / second_scale_ - b.low / second_scale_) >= kMostCarryFactors) {
        throw std::invalid_argument("practice: a carrying rule needs a factor of 4 digits or fewer");
      }
      return long_products(a, b, second_scale_, rules_here.comparisons, section.carry);
    }
    return std::make_unique<ColumnPairs>(a, b, rules_here);
  };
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
    const Interval common = intersection(a, b);
    for (const Interval& part : outside(a, common)) add_part(pairs(part, b, rules));
    if (common.empty()) return;
    for (const Interval& part : outside(b, common)) add_part(pairs(common, part, rules));
    ColumnRules ordered = rules;
    ordered.comparisons = within_common;
    add_part(pairs(common, common, ordered));
  };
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
        if (!part.empty()) add_part(pairs(part, second, rules));
      }
      break;
    }
    case Operation::divide: {
      const std::int64_t least = trivial ? 0 : (section.remainders || places_ > 0 ? 1 : 2);
      if (!trivial) second.low = std::max<std::int64_t>(second.low, 2);
      std::optional<std::int64_t> skipped;
      if (!trivial && !section.remainders && places_ > 0) skipped = one;
      add_part(divisions(first, second, section.remainders, least, skipped));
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
  if (!problem.kind.empty() || problem.operation != operation_ || problem.first.places != places_) return std::nullopt;
  const std::int64_t first = problem.first.scaled;
  const std::int64_t second = problem.second.scaled * second_scale_;
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    if (auto rank = parts_[i]->index_of(first, second)) return part_offsets_[i] + *rank;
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