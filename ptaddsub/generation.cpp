/*
 * Draws a problem set from one random source, so the order of calls decides which draw goes where.
 * The pools hold whole units of the last decimal place; a problem picks a slot from each, divides
 * by the scale and then adjusts the two operands. The answer is worked out from the adjusted,
 * unrounded values.
 */
#include "ptaddsub/generation.h"

#include <cmath>

namespace sumforge::ptaddsub {
namespace {

// Values are kept in doubles; every power of ten used here is exact in one.
double scale_of(int exponent) { return static_cast<double>(frame::power_of_ten(exponent)); }

// Draws lie from 0 up to but not including 1, which gives slots 0 to 99: 0.075 gives 7.
std::size_t draw_slot(const RandomUnit& random) { return static_cast<std::size_t>(std::floor(100 * random())); }

}  // namespace

Pools draw_pools(const RandomUnit& random, int first_digits, int second_digits, int decimal_places) {
  Pools pools;
  // For 2 digits and 1 place the range is 1000: entries run from 0 to 999, which stand for 0 to
  // 99.9.
  const double first_range = scale_of(decimal_places + first_digits);
  const double second_range = scale_of(decimal_places + second_digits);
  for (std::size_t k = 0; k < pools.first.size(); ++k) {
    pools.first[k] = std::floor(random() * first_range);
    pools.second[k] = std::floor(random() * second_range);
  }
  return pools;
}

std::vector<Problem> generate_problems(const RandomUnit& random, const Pools& pools, int decimal_places,
                                       Operation operation, int count) {
  const double scale = scale_of(decimal_places);
  std::vector<Problem> problems;
  problems.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Problem problem;
    problem.first = pools.first[draw_slot(random)] / scale;
    if (problem.first <= 10) problem.first += 1;
    // The second pool must hold an entry above 0, or this loop never ends. The shrinking after it
    // ends because the first operand is at least 1 by now.
    do {
      problem.second = pools.second[draw_slot(random)] / scale;
    } while (problem.second <= 0);
    while (problem.second >= problem.first) problem.second *= random();
    problem.answer = operation == Operation::add ? problem.first + problem.second : problem.first - problem.second;
    problems.push_back(problem);
  }
  return problems;
}

ProblemSet generate(const RandomUnit& random, const frame::WorksheetParameters& parameters) {
  const Pools pools = draw_pools(random, parameters.first_digits, parameters.second_digits, parameters.decimal_places);
  ProblemSet set;
  set.sheet_number = frame::draw_sheet_number(random);
  set.problems =
      generate_problems(random, pools, parameters.decimal_places, parameters.operation, parameters.problem_count);
  return set;
}

}  // namespace sumforge::ptaddsub
