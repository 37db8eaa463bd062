// The count of different problems against every pair listed out, for small operands, and the
// numbering both ways.
#include "practice/problem_space.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "practice/testing/random_description.h"
#include "practice/testing/sheet_check.h"

namespace sumforge::practice {
namespace {

using frame::Operation;

// Every problem the section's operands could give, kept when the independent checker passes it,
// counted once for each identity.
std::set<std::string> listed_problems(const Section& section, Operation operation) {
  const int places = section.places;
  const int second_places = second_has_places(operation) ? places : 0;
  std::set<std::string> problems;
  for (std::int64_t a = lowest_value(section.first); a <= highest_value(section.first); ++a) {
    for (std::int64_t b = lowest_value(section.second); b <= highest_value(section.second); ++b) {
      Problem problem{operation, {a, places}, {b, second_places}, {0, places}, std::nullopt};
      switch (operation) {
        case Operation::add: problem.answer.scaled = a + b; break;
        case Operation::subtract: problem.answer.scaled = a - b; break;
        case Operation::multiply: problem.answer.scaled = a * b; break;
        case Operation::divide:
          // A divisor range may include 0, which has no quotient to work out.
          if (b == 0) continue;
          problem.answer.scaled = a / b;
          if (a % b != 0) problem.remainder = Decimal{a % b, 0};
          break;
      }
      // Problems are judged by testing::problem_faults, and none of ProblemSpace's counting is
      // used here. The set keeps one entry where pairs share an identity.
      if (testing::problem_faults(section, problem).empty()) problems.insert(testing::problem_identity(problem));
    }
  }
  return problems;
}

// Checks a space against the listing in three ways: the size is the same, each visited number
// gives a listed problem, and index_of leads back to that number. In small spaces the full sets
// are compared too.
void expect_space_matches_listing(const Section& section, Operation operation) {
  const std::set<std::string> listed = listed_problems(section, operation);
  const ProblemSpace space(section, operation);
  // Fatal, since the numbering means little once the counts differ; the message gives the
  // section's settings so that a random case can be rebuilt.
  ASSERT_EQ(space.size(), listed.size()) << "first " << operand_text(section.first, section.places) << " second "
                                         << operand_text(section.second, second_has_places(operation) ? section.places : 0)
                                         << " places " << section.places << " " << frame::operation_name(operation)
                                         << " regroup " << regrouping_name(section.regroup) << " carry "
                                         << carrying_name(section.carry) << " remainders " << section.remainders
                                         << " trivial " << section.trivial;
  std::set<std::string> numbered;
  // Large spaces are sampled: below 1000 problems the step is 1 and all are visited; 4140 problems
  // give a step of 8 and 518 visits.
  const std::uint64_t step = std::max<std::uint64_t>(1, space.size() / 500);
  for (std::uint64_t i = 0; i < space.size(); i += step) {
    const Problem problem = space.at(i);
    EXPECT_TRUE(listed.count(testing::problem_identity(problem))) << testing::problem_identity(problem);
    EXPECT_EQ(space.index_of(problem), std::optional<std::uint64_t>(i)) << testing::problem_identity(problem);
    // Both orders must map to one number, whichever order at returned.
    if (space.commutes(problem)) {
      Problem swapped = problem;
      std::swap(swapped.first, swapped.second);
      EXPECT_EQ(space.index_of(swapped), std::optional<std::uint64_t>(i));
    }
    numbered.insert(testing::problem_identity(problem));
  }
  // With a larger step numbered holds only a sample. With step 1, equality also shows that no two
  // numbers share an identity, as the sizes already match.
  if (step == 1) {
    EXPECT_EQ(numbered, listed);
  }
}

TEST(ProblemSpace, CountsAndNumbersWhatTheListingFinds) {
  // A fixed seed makes each run try the same sections.
  std::mt19937_64 random(23);
  for (int round = 0; round < 60; ++round) {
    for (const Operation operation : frame::kOperations) {
      const Section section = testing::random_section(random, {operation}, 3);
      // Keeps the listing short: at most 1000 first values by 151 second ones, 151,000 pairs.
      // Skipped sections are not replaced, so fewer than 60 rounds of an operation may be
      // compared.
      if (highest_value(section.first) - lowest_value(section.first) > 999 ||
          highest_value(section.second) - lowest_value(section.second) > 150) {
        continue;
      }
      expect_space_matches_listing(section, operation);
      // A failed ASSERT returns only from the helper, so the loops have to be stopped here.
      if (HasFatalFailure()) return;
    }
  }
}

// The cases a random choice meets rarely: each regrouping with three-digit numbers, decimal
// factors beside the value 1, a whole number divided to places, remainders, trivial problems kept.
TEST(ProblemSpace, CountsTheEdgesOfEachRule) {
  struct Case {
    Operation operation;
    Operand first, second;
    int places;
    Regrouping regroup;
    Carrying carry;
    bool remainders, trivial;
  };
  const Case cases[] = {
      {Operation::add, digits_operand(3), range_operand(0, 99), 0, Regrouping::all, Carrying::any, false, false},
      {Operation::add, digits_operand(2), digits_operand(2), 0, Regrouping::all, Carrying::any, false, true},
      {Operation::add, range_operand(90, 140), range_operand(5, 120), 0, Regrouping::some, Carrying::any, false, false},
      {Operation::add, digits_operand(2), digits_operand(2), 1, Regrouping::none, Carrying::any, false, false},
      {Operation::subtract, digits_operand(3), range_operand(1, 120), 0, Regrouping::across_zeros, Carrying::any, false, false},
      {Operation::subtract, digits_operand(3), digits_operand(2), 0, Regrouping::all, Carrying::any, false, false},
      {Operation::subtract, range_operand(100, 1010), range_operand(0, 30), 0, Regrouping::all, Carrying::any, false, true},
      {Operation::subtract, digits_operand(3), digits_operand(3), 0, Regrouping::none, Carrying::any, false, false},
      {Operation::multiply, range_operand(0, 300), range_operand(0, 12), 2, Regrouping::any, Carrying::any, false, false},
      {Operation::multiply, range_operand(5, 250), range_operand(1, 20), 1, Regrouping::any, Carrying::yes, false, true},
      {Operation::multiply, digits_operand(3), digits_operand(2), 0, Regrouping::any, Carrying::no, false, false},
      {Operation::multiply, range_operand(1, 120), range_operand(1, 120), 0, Regrouping::any, Carrying::yes, false, false},
      {Operation::multiply, range_operand(0, 130), range_operand(0, 45), 0, Regrouping::any, Carrying::no, false, true},
      {Operation::multiply, range_operand(10, 40), range_operand(10, 3000), 0, Regrouping::any, Carrying::no, false, false},
      {Operation::multiply, range_operand(10, 40), range_operand(5, 3000), 0, Regrouping::any, Carrying::yes, false, false},
      {Operation::multiply, range_operand(0, 400), range_operand(0, 31), 2, Regrouping::any, Carrying::no, false, true},
      {Operation::multiply, range_operand(90, 2100), range_operand(9, 13), 1, Regrouping::any, Carrying::no, false, false},
      {Operation::divide, range_operand(0, 999), range_operand(1, 12), 0, Regrouping::any, Carrying::any, false, false},
      {Operation::divide, range_operand(0, 999), range_operand(0, 12), 0, Regrouping::any, Carrying::any, false, true},
      {Operation::divide, range_operand(5, 700), range_operand(1, 40), 0, Regrouping::any, Carrying::any, true, false},
      {Operation::divide, range_operand(0, 300), range_operand(0, 40), 0, Regrouping::any, Carrying::any, true, true},
      {Operation::divide, range_operand(0, 999), range_operand(1, 12), 2, Regrouping::any, Carrying::any, false, false},
  };
  for (const Case& c : cases) {
    Section section;
    section.operations = {c.operation};
    section.first = c.first;
    section.second = c.second;
    section.places = c.places;
    section.regroup = c.regroup;
    section.carry = c.carry;
    section.remainders = c.remainders;
    section.trivial = c.trivial;
    expect_space_matches_listing(section, c.operation);
  }
}

// No carrying means none in the whole written method: 22 x 41 forms 22 and 880 without a carry,
// but their sum carries.
TEST(ProblemSpace, CarryingCountsTheSumOfThePartialProducts) {
  Section section;
  section.operations = {Operation::multiply};
  section.first = range_operand(22, 22);
  section.second = range_operand(41, 41);
  section.carry = Carrying::no;
  EXPECT_EQ(ProblemSpace(section, Operation::multiply).size(), 0u);
  section.carry = Carrying::yes;
  EXPECT_EQ(ProblemSpace(section, Operation::multiply).size(), 1u);
  section.second = range_operand(31, 31);  // 22 x 31 = 682: nothing carries
  EXPECT_EQ(ProblemSpace(section, Operation::multiply).size(), 0u);
  section.carry = Carrying::no;
  EXPECT_EQ(ProblemSpace(section, Operation::multiply).size(), 1u);
}

// Two 9-digit operands: 10^18 pairs are counted, not listed, and numbered at their far end.
TEST(ProblemSpace, CountsTheWidestOperandsExactly) {
  Section section;
  section.first = digits_operand(9);
  section.second = digits_operand(9);
  // Both ranges are the same, so the space has a single part, the common range with the larger
  // operand first.
  const ProblemSpace sums(section, Operation::add);
  // 9*10^8 numbers each; unordered pairs of different numbers.
  const std::uint64_t numbers = 900'000'000;
  // The product before halving is about 8.1 * 10^17, within 64 bits.
  EXPECT_EQ(sums.size(), numbers * (numbers - 1) / 2);
  // The last number takes the largest digits in each column: 999999999 + 999999998, as equal
  // operands are left out. It drives the descent through all nine columns with large counts
  // subtracted.
  const Problem last = sums.at(sums.size() - 1);
  EXPECT_TRUE(testing::problem_faults(section, last).empty());
  EXPECT_EQ(sums.index_of(last), std::optional<std::uint64_t>(sums.size() - 1));
}

}  // namespace
}  // namespace sumforge::practice
