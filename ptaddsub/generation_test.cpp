/*
 * Checks the generator draw by draw. Most tests script the random values, so that each pool entry,
 * slot and shrinking factor is known beforehand, and then require that no scripted draw is left
 * over, which pins the number of draws as well as the results. The last test uses a seeded engine
 * instead and checks ranges over many sets.
 */
#include "ptaddsub/generation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <random>

#include "frame/testing/scripted_random.h"
#include "runtime/number_format.h"

namespace sumforge::ptaddsub {
namespace {

using testing::pool_draws;
using testing::ScriptedRandom;
using testing::slot;

// A pointer to the instance for doubles, so that the tests can call it without naming the type.
constexpr auto* filled_pools = &testing::filled_pools<double>;

// Seven nines are enough for the widest range here: 0.9999999 of 1,000,000 is 999,999.9, cut to
// 999999. The second pool's 0.5 gives half its range: with 1 digit and 1 place, 50 of 100.
// Different values for the two pools show that neither takes the other's draws.
TEST(Generation, PoolsAreDrawnInTurnBelowTheirLimits) {
  struct Case {
    int first_digits, second_digits, places;
    double first_largest, second_half;
  } cases[] = {
      {2, 1, 1, 999, 50},
      {2, 2, 3, 99999, 50000},
      {3, 1, 2, 99999, 500},
      {4, 4, 2, 999999, 500000},
  };
  for (const Case& c : cases) {
    ScriptedRandom random(pool_draws(0.9999999, 0.5));
    Pools pools = draw_pools(random, c.first_digits, c.second_digits, c.places);
    EXPECT_TRUE(testing::filled_with(pools, c.first_largest, c.second_half))
        << c.first_digits << "/" << c.second_digits << "/" << c.places;
    EXPECT_EQ(random.left(), 0u);
  }
}

// Were the sheet number drawn before the pools, it would take 0.5 and the pools would shift by one
// draw; were it drawn after the problem, a slot value would end up in it.
TEST(Generation, SheetNumberIsDrawnAfterThePoolsAndBeforeTheProblems) {
  // First pool: 500, 50.0 with one place; second pool: 25, 2.5.
  std::deque<double> values = pool_draws(0.5, 0.25);
  values.push_back(0.1235);  // sheet number
  values.push_back(slot(7));
  values.push_back(slot(8));
  ScriptedRandom random(values);
  // The parameters are the operation, first digits, second digits, decimal places and problem
  // count.
  ProblemSet set = generate(random, {Operation::subtract, 2, 1, 1, 1});
  EXPECT_EQ(set.sheet_number, 123);
  ASSERT_EQ(set.problems.size(), 1u);
  EXPECT_EQ(set.problems[0].first, 50.0);
  EXPECT_EQ(set.problems[0].second, 2.5);
  EXPECT_EQ(set.problems[0].answer, 47.5);
  EXPECT_EQ(random.left(), 0u);
}

// The pairs stand on both sides of the limit: at one place 100 is 10.0 and becomes 11.0, while 101
// is 10.1 and stays. At 0 the lift gives 1.0, the smallest first operand there is.
TEST(Generation, FirstOperandsOfTenOrLessAreLiftedByOne) {
  struct Case {
    double pool_value;
    int places;
    double first;
  } cases[] = {
      {0, 1, 1.0},     {99, 1, 10.9},   {100, 1, 11.0},   {101, 1, 10.1},
      {999, 2, 10.99}, {1000, 2, 11.0}, {10000, 3, 11.0}, {10001, 3, 10.001},
  };
  for (const Case& c : cases) {
    // A second operand of one unit is below every first operand: no shrinking draws.
    ScriptedRandom random({slot(0), slot(0)});
    auto problems = generate_problems(random, filled_pools(c.pool_value, 1), c.places, Operation::add, 1);
    ASSERT_EQ(problems.size(), 1u);
    // Compared with a small tolerance, since a sum such as 9.9 + 1 may differ from the literal
    // 10.9 in its last bits.
    EXPECT_DOUBLE_EQ(problems[0].first, c.first) << c.pool_value << " with " << c.places << " places";
    EXPECT_EQ(random.left(), 0u);
  }
}

TEST(Generation, SecondOperandOfZeroIsDrawnAgain) {
  Pools pools = filled_pools(500, 0);
  pools.second[3] = 25;
  // Slot 9 gives the first operand, 50.0. Slots 0 and 1 of the second pool hold 0 and are passed
  // over; slot 3 holds 25, which is 2.5. The first operand is not drawn again.
  ScriptedRandom random({slot(9), slot(0), slot(1), slot(3)});
  auto problems = generate_problems(random, pools, 1, Operation::add, 1);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].second, 2.5);
  EXPECT_EQ(problems[0].answer, 52.5);
  EXPECT_EQ(random.left(), 0u);
}

// A second operand not below its first is multiplied by fresh draws until it is, and keeps every
// digit of the product.
TEST(Generation, SecondOperandShrinksBelowItsFirstUnrounded) {
  // "twice": 80 becomes 72, still not below 50, then 36. "equal operands" shrinks because the
  // second must be strictly below the first. "to zero" shows that a 0 reached by shrinking stays,
  // unlike a 0 from the pool. "against the lifted first" needs no factor, as 10.5 is compared with
  // 11 and not with 10.
  struct Case {
    const char* what;
    double first_pool, second_pool;  // one decimal place
    std::deque<double> shrink_draws;
    Operation operation;
    double second, answer;
  } cases[] = {
      {"twice", 500, 800, {0.9, 0.5}, Operation::add, 80.0 * 0.9 * 0.5, 50.0 + 80.0 * 0.9 * 0.5},
      {"equal operands", 500, 500, {0.999}, Operation::subtract, 50.0 * 0.999, 50.0 - 50.0 * 0.999},
      {"to zero", 500, 500, {0.0}, Operation::subtract, 0.0, 50.0},
      {"against the lifted first", 100, 105, {}, Operation::subtract, 10.5, 11.0 - 10.5},
      {"lifted first of 1", 0, 10, {0.25}, Operation::add, 0.25, 1.25},
  };
  for (const Case& c : cases) {
    std::deque<double> values = {slot(0), slot(0)};
    values.insert(values.end(), c.shrink_draws.begin(), c.shrink_draws.end());
    ScriptedRandom random(values);
    auto problems = generate_problems(random, filled_pools(c.first_pool, c.second_pool), 1, c.operation, 1);
    ASSERT_EQ(problems.size(), 1u);
    // Exact equality holds because the expected values multiply the same doubles in the same order
    // as the generator does.
    EXPECT_EQ(problems[0].second, c.second) << c.what;
    EXPECT_EQ(problems[0].answer, c.answer) << c.what;
    EXPECT_EQ(random.left(), 0u) << c.what;
  }
}

// 1234.56 + 250.604943 prints as 1234.56 + 250.60 = 1485.16; in single precision the sum came out
// as 1485.1650390625 and the key showed 1485.17.
TEST(Generation, AnswerAgreesWithTheOperandsAsPrinted) {
  // The second operand starts as 6543.21, above 1234.56, and one factor of 0.0383 brings it to
  // 250.604943. The full sum is 1485.164943, which rounds down to .16.
  ScriptedRandom random({slot(0), slot(0), 0.0383});
  auto problems = generate_problems(random, filled_pools(123456, 654321), 2, Operation::add, 1);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(format_number("####,.##", problems[0].first), "1,234.56");
  EXPECT_EQ(format_number("####,.##", problems[0].second), "  250.60");
  EXPECT_EQ(format_number("######,.##", problems[0].answer), "  1,485.16");
  EXPECT_EQ(random.left(), 0u);
}

// The fixed seed makes the run repeatable, and one engine serves all the sets, so they differ from
// each other. The bound on places matches the program's own rule: up to 3 with two first digits,
// otherwise up to 2.
TEST(Generation, EveryProblemKeepsItsRanges) {
  std::mt19937_64 engine(2024);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const RandomUnit random = [&] { return unit(engine); };
  for (int first_digits = 2; first_digits <= 4; ++first_digits) {
    for (int second_digits = 1; second_digits <= first_digits; ++second_digits) {
      for (int places = 1; places <= (first_digits == 2 ? 3 : 2); ++places) {
        SCOPED_TRACE(::testing::Message() << first_digits << "/" << second_digits << "/" << places);
        const double unit_value = std::pow(10.0, -places);
        for (int run = 0; run < 10; ++run) {
          ProblemSet set = generate(random, {Operation::subtract, first_digits, second_digits, places, 99});
          ASSERT_EQ(set.problems.size(), 99u);
          ASSERT_GE(set.sheet_number, 0);
          ASSERT_LE(set.sheet_number, 999);
          for (const Problem& p : set.problems) {
            ASSERT_GE(p.first, 1.0);
            // The lift cannot break this limit: it yields at most 11, and there are at least two
            // first digits.
            ASSERT_LT(p.first, std::pow(10.0, first_digits));
            const double units = p.first / unit_value;
            // The division by a power such as 0.01 is not exact, hence the tolerance.
            ASSERT_NEAR(units, std::round(units), 1e-6) << p.first << " is a whole number of units";
            // 0 is allowed here because a shrinking factor may be 0; the answer stays above 0
            // because the second operand is strictly below the first.
            ASSERT_GE(p.second, 0.0);
            ASSERT_LT(p.second, p.first);
            ASSERT_GT(p.answer, 0.0);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace sumforge::ptaddsub
