// The working of a problem's written method, digit by digit, as a worked key shows it: the carries
// of column addition and multiplication, the borrows of column subtraction, the partial products of
// long multiplication, the steps of long division. Derived from the problem's numbers alone.
//
// Columns are counted from the right, 0 for the last place written (the units of whole numbers):
// decimals are worked as whole numbers of their last place, as on paper, where the point only
// stands between columns.
#pragma once

#include <cstdint>
#include <vector>

#include "practice/drawn_sheet.h"

namespace sumforge::practice {

// One step of long division: the product of the divisor and a digit of the quotient taken away
// from what stands above it, ending under `column` of the dividend, and what is left.
struct DivisionStep {
  int column = 0;
  std::int64_t product = 0;
  std::int64_t left = 0;

  bool operator==(const DivisionStep&) const = default;
};

struct Working {
  // Column addition, short multiplication, or the sum of long multiplication's partial products:
  // the carry into each column, by column (column 0 has none); empty when nothing carries.
  std::vector<int> carries;
  // Column subtraction: each column of the first number after borrowing, by column, 10 to 19 where
  // the column was given ten; empty when nothing is borrowed. A column whose value is not its digit
  // is crossed out and the new value written over it.
  std::vector<int> borrowed;
  // Long multiplication: the first number times each digit of the second, from its last digit up,
  // with its placeholder zeros, in the answer's last place.
  std::vector<std::int64_t> partial_products;
  // And the carry into each column of the first number as it is multiplied by that digit, by column
  // of the first number; empty where nothing carries.
  std::vector<std::vector<int>> partial_carries;
  // Long division: a step for each digit of the quotient from its first that is not 0; for a
  // quotient of 0, one step that takes nothing away.
  std::vector<DivisionStep> steps;

  bool operator==(const Working&) const = default;
};

// The working of a vertical problem's written method; nothing for a problem the method does not
// work in columns (a missing part).
Working working(const Problem& problem);

// Whether the written method regroups: a carry in addition, a borrow in subtraction, a carry
// anywhere in multiplication (in a partial product or in their sum), or in division a remainder
// carried to the next digit or a first step that takes more than one digit.
bool regroups(const Problem& problem);

// The digits of a non-negative number, from its last place: 0 is {0}.
std::vector<int> digits_from_right(std::int64_t value);

}  // namespace sumforge::practice
