/*
 * Turns one stream of random numbers into a sheet of problems with exact integer operands. The
 * sheet number, the two pools, the fillers and then the problems' slots all come from the same
 * source, so adding, dropping or reordering a draw changes what follows it. Operands are picked
 * from the pools, lifted if too small, compared with the problem before, and solved at once in
 * integers.
 */
#include "ptmuldiv/generation.h"

#include <cmath>
#include <functional>

namespace sumforge::ptmuldiv {
namespace {

using frame::power_of_ten;

using Pool = std::array<std::int64_t, 100>;

std::int64_t draw_below(const RandomUnit& random, std::int64_t limit) {
  // A draw from 0 up to but not including 1 gives 0 to limit - 1: 0.123456 of 100,000 is cut to
  // 12,345.
  return static_cast<std::int64_t>(std::floor(random() * static_cast<double>(limit)));
}

// Draws pool slots until the value, lifted when it is at most `lift_up_to`, does not repeat.
std::int64_t draw_operand(const RandomUnit& random, const Pool& pool, std::int64_t lift_up_to, std::int64_t lift,
                          const std::function<bool(std::int64_t)>& repeats) {
  for (;;) {
    std::int64_t units = pool[static_cast<std::size_t>(draw_below(random, 100))];
    // Lifting comes before the comparison, so with one place a slot of 100 counts as 111 and
    // repeats a neighbour of 111.
    if (units <= lift_up_to) units += lift;
    if (!repeats(units)) return units;
  }
}

std::int64_t solve(std::int64_t first, std::int64_t second, std::int64_t scale, Operation operation) {
  if (operation == Operation::multiply) return first * second;
  // first / second at twice the places is first * scale^2 / second; adding half a unit before
  // cutting rounds halves up.
  return (2 * first * scale * scale + second) / (2 * second);
}

}  // namespace

Pools draw_pools(const RandomUnit& random, int first_digits, int second_digits, int decimal_places) {
  const std::int64_t first_limit = power_of_ten(decimal_places + first_digits);
  const std::int64_t second_limit = power_of_ten(decimal_places + second_digits);
  Pools pools;
  for (std::size_t k = 0; k < pools.first.size(); ++k) {
    pools.first[k] = draw_below(random, first_limit);
    pools.second[k] = draw_below(random, second_limit);
  }
  return pools;
}

std::vector<Problem> generate_problems(const RandomUnit& random, const Pools& pools, int decimal_places,
                                       Operation operation, int count) {
  const std::int64_t scale = power_of_ten(decimal_places);
  // This is 1.1 in units: 11 for scale 10, 1,100 for scale 1,000. It is exact from one decimal
  // place up.
  const std::int64_t lift = 11 * scale / 10;
  // Problem 1 follows the fillers, which are not whole numbers of units, so they are compared by value.
  const double first_filler = random() * 10;
  const double second_filler = random() * 10;
  auto equals_filler = [scale](std::int64_t units, double filler) {
    return static_cast<double>(units) / static_cast<double>(scale) == filler;
  };

  std::vector<Problem> problems;
  problems.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const Problem* previous = problems.empty() ? nullptr : &problems.back();
    const std::int64_t first = draw_operand(random, pools.first, 10 * scale, lift, [&](std::int64_t units) {
      return previous ? units == previous->first : equals_filler(units, first_filler);
    });
    // With a limit of 0 only a zero is lifted, which keeps a drawn 0 from reaching solve as the
    // divisor.
    const std::int64_t second = draw_operand(random, pools.second, 0, lift, [&](std::int64_t units) {
      return previous ? units == previous->second : equals_filler(units, second_filler);
    });
    problems.push_back({first, second, solve(first, second, scale, operation)});
  }
  return problems;
}

ProblemSet generate(const RandomUnit& random, const frame::WorksheetParameters& parameters) {
  ProblemSet set;
  set.sheet_number = frame::draw_sheet_number(random);
  const Pools pools = draw_pools(random, parameters.first_digits, parameters.second_digits, parameters.decimal_places);
  set.problems =
      generate_problems(random, pools, parameters.decimal_places, parameters.operation, parameters.problem_count);
  return set;
}

}  // namespace sumforge::ptmuldiv
