// Whole-number problems: the sheet number, two pools of candidate operands and every problem.
#pragma once

#include <vector>

#include "frame/worksheet.h"

namespace sumforge::whole {

using frame::Operation;
using frame::RandomUnit;

struct Problem {
  int first = 0;   // the dividend for division
  int second = 0;  // the divisor for division
  int answer = 0;
  int remainder = 0;  // division only
};

using Pools = frame::Pools<int>;

// Both pools, drawn in turn: first pool entry k, then second pool entry k.
Pools draw_pools(const RandomUnit& random, int first_digits, int second_digits);

// Problems 1 to `count` from the pools. A first operand is above 1 and differs from the one before;
// a second operand is above 1 and below its first operand. Where no second-pool value can serve
// the first operand drawn, that first operand is drawn again; where no first-pool value can serve
// at all, new pools are drawn, so generation always ends.
std::vector<Problem> generate_problems(const RandomUnit& random, Pools pools, int first_digits, int second_digits,
                                       Operation operation, int count);

using ProblemSet = frame::ProblemSet<Problem>;

// The whole set in its order of draws: the sheet number, the pools, then the problems.
ProblemSet generate(const RandomUnit& random, const frame::WorksheetParameters& parameters);

}  // namespace sumforge::whole
