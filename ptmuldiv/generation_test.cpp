#include "ptmuldiv/generation.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "frame/testing/scripted_random.h"

namespace sumforge::ptmuldiv {
namespace {

using testing::pool_draws;
using testing::ScriptedRandom;
using testing::slot;

constexpr auto* filled_pools = &testing::filled_pools<std::int64_t>;

// Fillers of 0, which no operand can equal, then one slot for each operand.
std::vector<Problem> one_problem(const Pools& pools, int decimal_places, Operation operation) {
  ScriptedRandom draws({0.0, 0.0, slot(0), slot(0)});
  auto problems = generate_problems(draws, pools, decimal_places, operation, 1);
  EXPECT_EQ(draws.left(), 0u);
  return problems;
}

TEST(Generation, PoolsAreDrawnInTurnBelowTheirLimits) {
  struct Case {
    int first_digits, second_digits, decimal_places;
    double first_draw, second_draw;
    std::int64_t first, second;
  } cases[] = {
      {4, 3, 3, 0.99999999, 0.99999999, 9'999'999, 999'999},
      {2, 1, 1, 0.0, 0.5, 0, 50},
      {3, 2, 2, 0.123456, 0.99995, 12'345, 9'999},
  };
  for (const Case& c : cases) {
    ScriptedRandom draws(pool_draws(c.first_draw, c.second_draw));
    Pools pools = draw_pools(draws, c.first_digits, c.second_digits, c.decimal_places);
    EXPECT_TRUE(testing::filled_with(pools, c.first, c.second))
        << c.first_digits << c.second_digits << c.decimal_places;
    EXPECT_EQ(draws.left(), 0u);
  }
}

TEST(Generation, SheetNumberThenPoolsThenFillersThenProblems) {
  // The sheet number; first pool: 500.00 with two places, three digits; second pool: 25.00.
  std::deque<double> values = pool_draws(0.5, 0.25);
  values.push_front(0.2024);
  values.insert(values.end(), {0.0, 0.0, slot(0), slot(0)});  // fillers, then the problem's slots
  ScriptedRandom draws(values);
  ProblemSet set = generate(draws, {Operation::multiply, 3, 2, 2, 1});
  EXPECT_EQ(set.sheet_number, 202);
  ASSERT_EQ(set.problems.size(), 1u);
  EXPECT_EQ(set.problems[0].first, 50'000);
  EXPECT_EQ(set.problems[0].second, 2'500);
  EXPECT_EQ(draws.left(), 0u);
}

TEST(Generation, SmallOperandsAreLiftedByExactlyOnePointOne) {
  struct Case {
    int decimal_places;
    std::int64_t first_pool, first;
    std::int64_t second_pool, second;
  } cases[] = {
      {1, 100, 111, 0, 11},      // 10.0 becomes 11.1; 0 becomes 1.1
      {1, 101, 101, 1, 1},       // 10.1 and 0.1 are kept
      {1, 0, 11, 0, 11},         // 0 becomes 1.1 on both sides
      {2, 1000, 1110, 0, 110},   // 10.00 becomes 11.10; 0 becomes 1.10
      {3, 5123, 6223, 0, 1100},  // 5.123 becomes 6.223; 0 becomes 1.100
      {3, 10001, 10001, 987654, 987654},
  };
  for (const Case& c : cases) {
    auto problems = one_problem(filled_pools(c.first_pool, c.second_pool), c.decimal_places, Operation::multiply);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].first, c.first) << c.first_pool;
    EXPECT_EQ(problems[0].second, c.second) << c.second_pool;
  }
}

TEST(Generation, AnswersAreExactProductsAndQuotientsRoundedHalfUp) {
  struct Case {
    Operation operation;
    int decimal_places;
    std::int64_t first_pool, second_pool, answer;
  } cases[] = {
      {Operation::multiply, 1, 125, 34, 4'250},               // 12.5 x 3.4 = 42.50
      {Operation::multiply, 3, 5123, 987654, 6'146'170'842},  // lifted 6.223 x 987.654 = 6,146.170842
      {Operation::multiply, 3, 9'999'999, 999'999, 9'999'989'000'001},
      {Operation::divide, 1, 123, 8, 1'538},  // 15.375 rounds up to 15.38
      {Operation::divide, 1, 111, 3, 3'700},  // 37.00
      {Operation::divide, 1, 0, 88, 13},      // lifted 1.1 / 8.8 = 0.125 rounds up to 0.13
      // True halves that the quotient computed in binary floating point rounds down.
      {Operation::divide, 1, 169, 8, 2'113},              // 16.9 / 0.8 = 21.125
      {Operation::divide, 2, 1029, 32, 321'563},          // 10.29 / 0.32 = 32.15625
      {Operation::divide, 2, 1250, 25, 500'000},          // 50.0000
      {Operation::divide, 2, 1300, 300, 43'333},          // 4.33333... rounds down
      {Operation::divide, 2, 1100, 300, 36'667},          // 3.66666... rounds up
      {Operation::divide, 2, 999'999, 1, 9'999'990'000},  // 9,999.99 / 0.01 = 999,999.0000
  };
  for (const Case& c : cases) {
    auto problems = one_problem(filled_pools(c.first_pool, c.second_pool), c.decimal_places, c.operation);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].answer, c.answer) << c.first_pool << " by " << c.second_pool;
  }
}

TEST(Generation, NeighboursNeverShareAnOperandButLaterProblemsMay) {
  // One decimal place: slot 0 gives the lifted 11.1 and 1.1, slot 1 the same values drawn as they
  // are, slot 2 other ones.
  Pools pools;
  pools.first[0] = 100;
  pools.first[1] = 111;
  pools.first[2] = 250;
  pools.second[0] = 0;
  pools.second[1] = 11;
  pools.second[2] = 7;
  ScriptedRandom draws({0.0, 0.0,                            // fillers
                        slot(0), slot(0),                    // problem 1: 11.1 x 1.1
                        slot(1), slot(2), slot(1), slot(2),  // problem 2: each repeat drawn again
                        slot(0), slot(0)});                  // problem 3 may repeat problem 1
  auto problems = generate_problems(draws, pools, 1, Operation::multiply, 3);
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].first, 111);
  EXPECT_EQ(problems[0].second, 11);
  EXPECT_EQ(problems[1].first, 250);
  EXPECT_EQ(problems[1].second, 7);
  EXPECT_EQ(problems[2].first, 111);
  EXPECT_EQ(problems[2].second, 11);
  EXPECT_EQ(draws.left(), 0u);
}

TEST(Generation, TheFirstProblemDiffersFromTheFillersByValue) {
  // Two decimal places; fillers 6.25 and 5.00. Slot 0 holds 5.15, lifted to 6.25, and 5.00.
  Pools pools;
  pools.first[0] = 515;
  pools.first[1] = 700;
  pools.second[0] = 500;
  pools.second[1] = 3;
  ScriptedRandom draws({0.625, 0.5, slot(0), slot(1), slot(0), slot(1)});
  auto problems = generate_problems(draws, pools, 2, Operation::divide, 1);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].first, 810);
  EXPECT_EQ(problems[0].second, 3);
  EXPECT_EQ(draws.left(), 0u);
}

}  // namespace
}  // namespace sumforge::ptmuldiv
