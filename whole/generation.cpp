/*
 * Builds a set of problems from one stream of random numbers. The sheet number is drawn first,
 * then two pools of candidate operands, and each problem then picks its operands from the pools by
 * random slot, with picks or whole pools drawn again when they can't meet the rules. The order of
 * the draws is part of the result: adding, dropping or moving one changes the set that a given
 * random sequence produces.
 */
#include "whole/generation.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace sumforge::whole {
namespace {

// Draws from 0 up to but not including 1 give slots 0 to 99; 0.5 gives 50.
int draw_index(const RandomUnit& random) { return static_cast<int>(std::floor(100 * random())); }

// The smallest second-pool value that can be a second operand at all; a first operand must be
// above it.
int smallest_usable_second(const Pools& pools) {
  // Stays INT_MAX if no value is usable; no first operand is above that, so the pools are then
  // drawn again.
  int smallest = INT_MAX;
  for (int value : pools.second) {
    if (value > 1) smallest = std::min(smallest, value);
  }
  return smallest;
}

bool can_serve(const Pools& pools, int previous_first, int smallest_second) {
  return std::any_of(pools.first.begin(), pools.first.end(),
                     [&](int value) { return value > 1 && value != previous_first && value > smallest_second; });
}

Problem solve(int first, int second, Operation operation) {
  Problem problem{first, second, 0, 0};
  switch (operation) {
    case Operation::add:
      problem.answer = first + second;
      break;
    case Operation::subtract:
      problem.answer = first - second;
      break;
    case Operation::multiply:
      problem.answer = first * second;
      break;
    case Operation::divide:
      problem.answer = first / second;
      // Needs the quotient just set: 9999 by 1000 gives 9, then 9999 - 9000 = 999.
      problem.remainder = first - problem.answer * second;
      break;
  }
  return problem;
}

}  // namespace

Pools draw_pools(const RandomUnit& random, int first_digits, int second_digits) {
  Pools pools;
  const auto first_range = static_cast<double>(frame::power_of_ten(first_digits));
  const auto second_range = static_cast<double>(frame::power_of_ten(second_digits));
  for (std::size_t k = 0; k < pools.first.size(); ++k) {
    // Three digits give 0 to 999, so shorter numbers, 0 and 1 occur too and are passed over when
    // picking.
    pools.first[k] = static_cast<int>(std::floor(random() * first_range));
    pools.second[k] = static_cast<int>(std::floor(random() * second_range));
  }
  return pools;
}

std::vector<Problem> generate_problems(const RandomUnit& random, Pools pools, int first_digits, int second_digits,
                                       Operation operation, int count) {
  std::vector<Problem> problems;
  problems.reserve(static_cast<std::size_t>(count));
  int smallest_second = smallest_usable_second(pools);
  for (int i = 0; i < count; ++i) {
    // Pool values are never negative, so -1 rules out nothing for the first problem.
    const int previous_first = problems.empty() ? -1 : problems.back().first;
    // Must come before the picks, whose loops would never end on pools without a usable pair.
    while (!can_serve(pools, previous_first, smallest_second)) {
      pools = draw_pools(random, first_digits, second_digits);
      smallest_second = smallest_usable_second(pools);
    }
    int first = 0;
    do {
      first = pools.first[static_cast<std::size_t>(draw_index(random))];
    } while (first <= 1 || first == previous_first || first <= smallest_second);
    int second = 0;
    do {
      second = pools.second[static_cast<std::size_t>(draw_index(random))];
    } while (second <= 1 || second >= first);
    problems.push_back(solve(first, second, operation));
  }
  return problems;
}

ProblemSet generate(const RandomUnit& random, const frame::WorksheetParameters& parameters) {
  ProblemSet set;
  set.sheet_number = frame::draw_sheet_number(random);
  const Pools pools = draw_pools(random, parameters.first_digits, parameters.second_digits);
  set.problems = generate_problems(random, pools, parameters.first_digits, parameters.second_digits,
                                   parameters.operation, parameters.problem_count);
  return set;
}

}  // namespace sumforge::whole
