// Decimal addition and subtraction problems: two pools of candidate operands, the sheet number and
// every problem. Values are doubles: in single precision about one answer in two hundred would
// differ in its last printed place from the problem as printed.
#pragma once

#include <vector>

#include "frame/worksheet.h"

namespace sumforge::ptaddsub {

using frame::Operation;
using frame::RandomUnit;

struct Problem {
  double first = 0;
  double second = 0;  // below `first`, at full precision: never cut to the decimal places
  double answer = 0;
};

// Whole numbers: units of the last decimal place.
using Pools = frame::Pools<double>;

using ProblemSet = frame::ProblemSet<Problem>;

// Both pools, drawn in turn: first pool entry k below 10^(places + first digits), then second pool
// entry k below 10^(places + second digits).
Pools draw_pools(const RandomUnit& random, int first_digits, int second_digits, int decimal_places);

// Problems 1 to `count` from the pools. A first operand of 10 or less is lifted by 1; a second
// operand is drawn again while it is 0, then shrunk by random factors until it is below its first.
std::vector<Problem> generate_problems(const RandomUnit& random, const Pools& pools, int decimal_places,
                                       Operation operation, int count);

// The whole set in its order of draws: the pools, the sheet number, then the problems.
ProblemSet generate(const RandomUnit& random, const frame::WorksheetParameters& parameters);

}  // namespace sumforge::ptaddsub
