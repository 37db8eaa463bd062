// Whole-number problems: the sheet number, two pools of candidate operands and every problem.
#pragma once

#include <array>
#include <functional>
#include <vector>

namespace sumforge::whole {

enum Operation { add = 1, subtract = 2, multiply = 3, divide = 4 };

struct Problem {
  int first = 0;   // the dividend for division
  int second = 0;  // the divisor for division
  int answer = 0;
  int remainder = 0;  // division only
};

struct Pools {
  std::array<int, 100> first{};
  std::array<int, 100> second{};
};

// A fresh uniform number in [0, 1) at every call.
using RandomUnit = std::function<double()>;

// Both pools, drawn in turn: first pool entry k, then second pool entry k.
Pools draw_pools(const RandomUnit& random, int first_digits, int second_digits);

// Problems 1 to `count` from the pools. A first operand is above 1 and differs from the one before;
// a second operand is above 1 and below its first operand. Where no second-pool value can serve
// the first operand drawn, that first operand is drawn again; where no first-pool value can serve
// at all, new pools are drawn, so generation always ends.
std::vector<Problem> generate_problems(const RandomUnit& random, Pools pools, int first_digits, int second_digits,
                                       Operation operation, int count);

}  // namespace sumforge::whole
