/*
 * Checks generation mostly with a scripted random source: a test lists the draws in the order the
 * code must take them, and finding none left at the end shows that all were used. slot(k) stands
 * for a draw that picks pool entry k. The last test uses a seeded generator instead and checks the
 * operand rules over many digit counts and operations.
 */
#include "whole/generation.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "frame/testing/scripted_random.h"

namespace sumforge::whole {
namespace {

using testing::pool_draws;
using testing::ScriptedRandom;
using testing::slot;

// Fixes the helper to whole numbers, so the tests can call it without a template argument.
constexpr auto* filled_pools = &testing::filled_pools<int>;

TEST(Generation, PoolsAreDrawnInTurnFromTheirRanges) {
  ScriptedRandom random(pool_draws(0.999, 0.0));
  Pools pools = draw_pools(random, 3, 2);
  // 0.999 of 1000 gives 999 and 0.0 gives 0. Had the pools not been drawn in turn, the two values
  // would land in the wrong pools.
  EXPECT_EQ(pools.first[0], 999);
  EXPECT_EQ(pools.second[99], 0);
  EXPECT_EQ(random.left(), 0u);
}

TEST(Generation, SheetNumberIsDrawnBeforeThePoolsAndTheProblems) {
  // The sheet number; first pool: 50; second pool: 3.
  std::deque<double> values = pool_draws(0.5, 0.3);
  // Goes to the front because the sheet number is drawn first; 0.4567 gives 456.
  values.push_front(0.4567);
  values.push_back(slot(0));
  values.push_back(slot(0));
  ScriptedRandom random(values);
  // One problem with two digits by one: 0.5 of 100 is 50, 0.3 of 10 is 3, and the product is 150.
  ProblemSet set = generate(random, {Operation::multiply, 2, 1, 0, 1});
  EXPECT_EQ(set.sheet_number, 456);
  ASSERT_EQ(set.problems.size(), 1u);
  EXPECT_EQ(set.problems[0].answer, 150);
  EXPECT_EQ(random.left(), 0u);
}

TEST(Generation, FirstOperandWithoutASecondIsDrawnAgain) {
  // Slot 0 holds 2, which no second operand (at least 2) can go below; slot 1 holds 9.
  Pools pools = filled_pools(2, 3);
  pools.first[1] = 9;
  // Slot 0 is refused because its 2 is not above the smallest second value, 3. Slot 1 gives 9 and
  // slot 5 gives 3. The 9 can serve, so the pools are kept and three draws are enough.
  ScriptedRandom random(std::deque<double>{slot(0), slot(1), slot(5)});
  auto problems = generate_problems(random, pools, 2, 1, Operation::add, 1);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].first, 9);
  EXPECT_EQ(problems[0].second, 3);
  EXPECT_EQ(random.left(), 0u);
}

TEST(Generation, PoolsThatCannotServeAreDrawnAgain) {
  // Every first-pool value is 2: nothing can be a first operand, so new pools come from the next
  // 200 draws (all 0.5: 50 and 5), then the problem's two slots.
  std::deque<double> values(200, 0.5);
  values.push_back(slot(0));
  values.push_back(slot(0));
  ScriptedRandom random(values);
  auto problems = generate_problems(random, filled_pools(2, 5), 2, 1, Operation::subtract, 1);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].first, 50);
  EXPECT_EQ(problems[0].second, 5);
  EXPECT_EQ(problems[0].answer, 45);
  EXPECT_EQ(random.left(), 0u);
}

TEST(Generation, OnlyThePreviousFirstOperandLeftRedrawsThePools) {
  // Pools whose only usable first operand is 7: the second problem cannot repeat it.
  // The first problem's slots, then new pools (first pool: 42; second pool: 3).
  std::deque<double> values = pool_draws(0.42, 0.3);
  values.push_front(slot(0));
  values.push_front(slot(0));
  values.push_back(slot(0));
  values.push_back(slot(0));
  ScriptedRandom random(values);
  // The first problem is 7 x 3 = 21. After it 7 is barred as the previous first operand and no
  // other value is left, so new pools are drawn before the second problem, 42 x 3 = 126.
  auto problems = generate_problems(random, filled_pools(7, 3), 2, 1, Operation::multiply, 2);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].answer, 21);
  EXPECT_EQ(problems[1].first, 42);
  EXPECT_EQ(problems[1].answer, 126);
  EXPECT_EQ(random.left(), 0u);
}

TEST(Generation, AnswersByOperation) {
  struct Case {
    Operation operation;
    int first, second, answer, remainder;
  } cases[] = {{Operation::add, 45, 9, 54, 0},
               {Operation::subtract, 45, 9, 36, 0},
               {Operation::multiply, 9999, 9998, 99970002, 0},
               {Operation::divide, 9999, 1000, 9, 999}};
  for (const Case& c : cases) {
    // A pool filled with one value gives that value from any slot, so the slots scripted below are
    // arbitrary.
    Pools pools = filled_pools(c.first, c.second);
    ScriptedRandom random(std::deque<double>{slot(3), slot(4)});
    auto problems = generate_problems(random, pools, 4, 4, c.operation, 1);
    EXPECT_EQ(problems[0].answer, c.answer) << c.first << " by " << c.second;
    EXPECT_EQ(problems[0].remainder, c.remainder) << c.first << " by " << c.second;
  }
}

TEST(Generation, EveryProblemKeepsItsRangeAndRules) {
  // The fixed seed lets a failing run be repeated.
  std::mt19937_64 engine(12345);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const RandomUnit random = [&] { return unit(engine); };
  for (int run = 0; run < 200; ++run) {
    const int first_digits = 2 + run % 3;
    // Runs from 1 up to the first digit count: run 5 has four first digits and 1 + 1 % 4 = 2
    // second digits.
    const int second_digits = 1 + (run / 3) % first_digits;
    // Relies on the four operations having the values 0 to 3.
    const auto operation = static_cast<Operation>(run % 4);
    const int limit_first = first_digits == 2 ? 100 : first_digits == 3 ? 1000 : 10000;
    const int limit_second = second_digits == 1 ? 10 : second_digits == 2 ? 100 : second_digits == 3 ? 1000 : 10000;
    auto problems = generate_problems(random, draw_pools(random, first_digits, second_digits), first_digits,
                                      second_digits, operation, 99);
    for (std::size_t i = 0; i < problems.size(); ++i) {
      const Problem& p = problems[i];
      ASSERT_GE(p.first, 2);
      ASSERT_LT(p.first, limit_first);
      ASSERT_GE(p.second, 2);
      ASSERT_LT(p.second, std::min(p.first, limit_second));
      if (i > 0) {
        ASSERT_NE(p.first, problems[i - 1].first);
      }
      if (operation == Operation::divide) {
        // Together with the remainder being below the divisor, this pins down the quotient; either
        // check alone would let a wrong one through.
        ASSERT_EQ(p.answer * p.second + p.remainder, p.first);
        ASSERT_LT(p.remainder, p.second);
      }
    }
  }
}

}  // namespace
}  // namespace sumforge::whole
