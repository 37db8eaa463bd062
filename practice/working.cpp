#include "practice/working.h"

#include <algorithm>
#include <cstdlib>

namespace sumforge::practice {

namespace {

using frame::Operation;

std::int64_t power_of_ten(int exponent) {
  std::int64_t power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

// The number in columns of `places` places.
std::int64_t at_places(const Decimal& number, int places) {
  return number.scaled * power_of_ten(places - number.places);
}

// The carry into each column as the numbers are added column by column; empty when none carries.
std::vector<int> carries_of_sum(const std::vector<std::int64_t>& numbers) {
  std::vector<std::vector<int>> digits;
  std::size_t columns = 0;
  for (const std::int64_t number : numbers) {
    digits.push_back(digits_from_right(number));
    columns = std::max(columns, digits.back().size());
  }
  std::vector<int> carries(columns + 1, 0);
  for (std::size_t column = 0; column < columns; ++column) {
    int total = carries[column];
    for (const std::vector<int>& each : digits) total += column < each.size() ? each[column] : 0;
    carries[column + 1] = total / 10;
  }
  while (!carries.empty() && carries.back() == 0) carries.pop_back();
  return carries;
}

// The carry into each column as `number` is multiplied by one digit; empty when none carries.
std::vector<int> carries_of_product(std::int64_t number, int digit) {
  const std::vector<int> digits = digits_from_right(number);
  std::vector<int> carries(digits.size() + 1, 0);
  for (std::size_t column = 0; column < digits.size(); ++column) {
    carries[column + 1] = (digits[column] * digit + carries[column]) / 10;
  }
  while (!carries.empty() && carries.back() == 0) carries.pop_back();
  return carries;
}

// Each column of `first` after borrowing to take `second` away, 0 in the columns left of its
// leading digit; empty when nothing is borrowed.
std::vector<int> borrows(std::int64_t first, std::int64_t second) {
  std::vector<int> columns = digits_from_right(first);
  const std::vector<int> taken = digits_from_right(second);
  bool borrowed = false;
  for (std::size_t column = 0; column < taken.size() && column < columns.size(); ++column) {
    if (columns[column] >= taken[column]) continue;
    // Ten from the next column that has one to give, through the zeros between, which become nines.
    std::size_t giver = column + 1;
    while (giver < columns.size() && columns[giver] == 0) ++giver;
    if (giver == columns.size()) return {};  // a difference below 0 is not worked in columns
    --columns[giver];
    for (std::size_t between = column + 1; between < giver; ++between) columns[between] = 9;
    columns[column] += 10;
    borrowed = true;
  }
  return borrowed ? columns : std::vector<int>{};
}

std::vector<DivisionStep> division_steps(std::int64_t dividend, std::int64_t divisor) {
  std::vector<DivisionStep> steps;
  if (divisor <= 0) return steps;
  const std::vector<int> digits = digits_from_right(dividend);
  std::int64_t standing = 0;
  for (int column = static_cast<int>(digits.size()) - 1; column >= 0; --column) {
    standing = standing * 10 + digits[static_cast<std::size_t>(column)];
    const std::int64_t digit = standing / divisor;
    if (steps.empty() && digit == 0) continue;
    steps.push_back(DivisionStep{.column = column, .product = digit * divisor, .left = standing - digit * divisor});
    standing -= digit * divisor;
  }
  // A quotient of 0: the divisor goes no times into the whole dividend, which is left.
  if (steps.empty()) steps.push_back(DivisionStep{.column = 0, .product = 0, .left = dividend});
  return steps;
}

}  // namespace

std::vector<int> digits_from_right(std::int64_t value) {
  std::vector<int> digits;
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    digits.push_back(static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude > 0);
  return digits;
}

Working working(const Problem& problem) {
  Working worked;
  if (problem.missing_part) return worked;
  const int places = std::max({problem.first.places, problem.second.places, problem.answer.places});
  switch (problem.operation) {
    case Operation::add:
      worked.carries = carries_of_sum({at_places(problem.first, places), at_places(problem.second, places)});
      break;
    case Operation::subtract:
      worked.borrowed = borrows(at_places(problem.first, places), at_places(problem.second, places));
      break;
    case Operation::multiply: {
      // The second factor is whole: its digits multiply the first in the first's places.
      const std::vector<int> multiplier = digits_from_right(problem.second.scaled);
      const std::int64_t first = problem.first.scaled;
      if (multiplier.size() == 1) {
        worked.carries = carries_of_product(first, multiplier.front());
        break;
      }
      for (std::size_t place = 0; place < multiplier.size(); ++place) {
        worked.partial_products.push_back(first * multiplier[place] * power_of_ten(static_cast<int>(place)));
        worked.partial_carries.push_back(carries_of_product(first, multiplier[place]));
      }
      worked.carries = carries_of_sum(worked.partial_products);
      break;
    }
    case Operation::divide:
      // The quotient stands in the dividend's places; the divisor is whole.
      if (problem.answer.places == problem.first.places) {
        worked.steps = division_steps(problem.first.scaled, problem.second.scaled);
      }
      break;
  }
  return worked;
}

bool regroups(const Problem& problem) {
  if (problem.missing_part) return false;
  const Working worked = working(problem);
  switch (problem.operation) {
    case Operation::add:
    case Operation::subtract:
      return !worked.carries.empty() || !worked.borrowed.empty();
    case Operation::multiply: {
      if (!worked.carries.empty() && worked.partial_products.empty()) return true;
      const bool any_partial_carries = std::any_of(worked.partial_carries.begin(), worked.partial_carries.end(),
                                                   [](const std::vector<int>& carries) { return !carries.empty(); });
      return any_partial_carries || !worked.carries.empty();
    }
    case Operation::divide: {
      if (worked.steps.empty()) return false;
      const int leading = static_cast<int>(digits_from_right(problem.first.scaled).size()) - 1;
      if (worked.steps.front().column != leading) return true;
      return std::any_of(worked.steps.begin(), worked.steps.end() - 1,
                         [](const DivisionStep& step) { return step.left != 0; });
    }
  }
  return false;
}

}  // namespace sumforge::practice
