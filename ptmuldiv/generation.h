// Decimal multiplication and division problems: two pools of candidate operands and every problem.
// Operands are kept in whole units of the last decimal place and answers in units of twice the
// decimal places, so that products are exact and quotients are rounded exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/worksheet.h"

namespace sumforge::ptmuldiv {

using frame::Operation;
using frame::RandomUnit;

struct Problem {
  std::int64_t first = 0;   // the dividend for division
  std::int64_t second = 0;  // the divisor for division
  std::int64_t answer = 0;  // the product, or the quotient rounded with halves up
};

using Pools = frame::Pools<std::int64_t>;

// Both pools, drawn in turn: first pool entry k below 10^(places + first digits), then second pool
// entry k below 10^(places + second digits).
Pools draw_pools(const RandomUnit& random, int first_digits, int second_digits, int decimal_places);

// Draws the two fillers that stand before problem 1, then problems 1 to `count` from the pools.
// A first operand of 10 or less is lifted by 1.1, a second operand of 0 becomes 1.1, and neither
// operand repeats the one of the problem before.
std::vector<Problem> generate_problems(const RandomUnit& random, const Pools& pools, int decimal_places,
                                       Operation operation, int count);

using ProblemSet = frame::ProblemSet<Problem>;

// The whole set in its order of draws: the sheet number, the pools, then the problems.
ProblemSet generate(const RandomUnit& random, const frame::WorksheetParameters& parameters);

}  // namespace sumforge::ptmuldiv
