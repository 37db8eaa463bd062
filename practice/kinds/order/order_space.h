// The problems of the order-of-operations kind: two or three operations on whole numbers, with
// no brackets ("3 + 4 × 2", "18 − 6 ÷ 3 × 2") or one pair of brackets that changes the order
// the operations are worked in ("(12 − 4) ÷ 2"). Each step of the working is a whole number of
// zero or more unless negative or fractional steps are asked for. The problems are blocks of one
// shape (its signs and brackets); a block counts, for each choice of all its numbers but the last,
// the last numbers whose working keeps the rules, so that the count is exact and a number turns
// into its problem by a search of those counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "practice/kinds/fraction/fraction_space.h"
#include "practice/rational_expression.h"
#include "practice/rational_reading.h"

namespace sumforge::practice::kinds {

enum class Brackets { without, with, both };

struct OrderSettings {
  WholeRange numbers{2, 12};
  std::vector<Sign> signs{Sign::plus, Sign::minus, Sign::times, Sign::divided_by};
  int operations = 2;  // 2 or 3
  Brackets brackets = Brackets::both;
  bool negative_steps = false;
  bool fractional_steps = false;
};

class OrderSpace {
 public:
  explicit OrderSpace(const OrderSettings& settings);

  std::uint64_t size() const { return size_; }
  RationalProblem at(std::uint64_t index) const;
  // The number of a problem read back from its text; none if the settings do not allow it.
  std::optional<std::uint64_t> index_of(const ReadProblem& problem) const;

  // One step of a problem's working: an item of its program is a number's place in the problem
  // (0 and up) or, negated less one, a sign applied to the two values before it.
  using Program = std::vector<int>;

 private:
  struct Block {
    Expression shape;  // numbers as placeholders, their values set when drawn
    std::vector<Sign> signs;
    Program program;
    std::vector<std::uint64_t> prefix;  // problems before each choice of all numbers but the last, and in all
  };
  OrderSettings settings_;
  std::vector<Block> blocks_;
  std::vector<std::uint64_t> offsets_;
  std::uint64_t size_ = 0;

  std::optional<Rational> worked(const Block& block, const std::vector<std::int64_t>& numbers) const;
  std::vector<std::int64_t> leading_numbers(std::uint64_t choice) const;
};

// The steps of a problem's working in the order the rules of precedence give (brackets first,
// then × and ÷, then + and −, each from the left): the program of OrderSpace.
OrderSpace::Program working_order(const Expression& expression);

std::optional<SettingsFault> order_fault(const OrderSettings& settings);
std::vector<std::string> order_widenings(const OrderSettings& settings);

}  // namespace sumforge::practice::kinds
