#include "practice/kinds/fraction/fraction_space.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <tuple>

namespace sumforge::practice::kinds {
namespace {

using Identity = std::tuple<int, Rational, Rational>;

Rational apply(FractionOperation operation, const Rational& a, const Rational& b) {
  switch (operation) {
    case FractionOperation::add:
      return a + b;
    case FractionOperation::subtract:
      return a - b;
    case FractionOperation::multiply:
    case FractionOperation::multiply_whole:
    case FractionOperation::of:
      return a * b;
    case FractionOperation::divide_whole:
      return a / b;
  }
  return {};
}

bool commutes(FractionOperation operation) {
  return operation == FractionOperation::add || operation == FractionOperation::multiply;
}

Identity identity(FractionOperation operation, Rational a, Rational b) {
  if (commutes(operation) && b < a) std::swap(a, b);
  return {static_cast<int>(operation), a, b};
}

// Every operand the settings allow, written out from numerators and denominators one by one.
std::vector<Rational> listed_operands(const FractionSettings& settings) {
  std::vector<Rational> operands;
  for (std::int64_t denominator = settings.denominators.low; denominator <= settings.denominators.high; ++denominator)
    for (std::int64_t numerator = 1; numerator < 4 * denominator; ++numerator) {
      if (std::gcd(numerator, denominator) != 1) continue;  // not in simplest form
      if (settings.mixed_operands) {
        if (numerator >= denominator) continue;
        for (std::int64_t whole = settings.wholes.low; whole <= settings.wholes.high; ++whole)
          operands.push_back(Rational(whole) + Rational(numerator, denominator));
      } else if (numerator < (settings.improper ? 3 : 1) * denominator) {
        operands.push_back(Rational(numerator, denominator));
      }
    }
  return operands;
}

// The problems the settings allow, by trying every pair of operands against the rules.
std::set<Identity> listed_problems(const FractionSettings& settings) {
  std::set<Identity> problems;
  const auto operands = listed_operands(settings);
  const FractionOperation operation = settings.operation;
  if (operation == FractionOperation::multiply_whole || operation == FractionOperation::divide_whole) {
    for (const Rational& a : operands)
      for (std::int64_t n = settings.factors.low; n <= settings.factors.high; ++n) problems.insert(identity(operation, a, n));
    return problems;
  }
  if (operation == FractionOperation::of) {
    for (const Rational& a : operands)
      for (std::int64_t n = settings.amounts.low; n <= settings.amounts.high; ++n)
        if ((a * Rational(n)).whole()) problems.insert(identity(operation, a, n));
    return problems;
  }
  for (const Rational& a : operands)
    for (const Rational& b : operands) {
      const std::int64_t x = a.denominator(), y = b.denominator();
      if (settings.pairs == DenominatorPairs::same && x != y) continue;
      if (settings.pairs == DenominatorPairs::related && (x == y || (x % y != 0 && y % x != 0))) continue;
      if (operation == FractionOperation::subtract && !(b < a)) continue;  // no zero or negative answer
      problems.insert(identity(operation, a, b));
    }
  return problems;
}

// The settings' fault as "setting: why", or the refusal of too few problems.
std::optional<std::string> refusal(const FractionSettings& settings, std::uint64_t asked) {
  if (const auto fault = fraction_fault(settings)) return fault->setting + ": " + fault->message;
  return too_few(FractionSpace(settings).size(), asked, fraction_widenings(settings));
}

TEST(FractionSpace, NumbersExactlyTheProblemsTheSettingsAllowEachOnceWithItsAnswer) {
  const auto with = [](FractionOperation operation, DenominatorPairs pairs, WholeRange denominators) {
    FractionSettings settings;
    settings.operation = operation;
    settings.pairs = pairs;
    settings.denominators = denominators;
    return settings;
  };
  std::vector<FractionSettings> cases;
  for (const auto operation : {FractionOperation::add, FractionOperation::subtract, FractionOperation::multiply})
    for (const auto pairs : {DenominatorPairs::same, DenominatorPairs::related, DenominatorPairs::any})
      cases.push_back(with(operation, pairs, {2, 9}));
  cases.push_back(with(FractionOperation::multiply_whole, DenominatorPairs::any, {3, 7}));
  cases.push_back(with(FractionOperation::divide_whole, DenominatorPairs::any, {2, 5}));
  cases.push_back(with(FractionOperation::of, DenominatorPairs::any, {2, 12}));
  cases.push_back(with(FractionOperation::of, DenominatorPairs::any, {5, 8}));
  cases.back().amounts = {3, 17};
  cases.push_back(with(FractionOperation::subtract, DenominatorPairs::related, {2, 8}));
  cases.back().improper = true;
  cases.push_back(with(FractionOperation::add, DenominatorPairs::any, {2, 6}));
  cases.back().improper = true;
  for (const auto operation : {FractionOperation::add, FractionOperation::subtract, FractionOperation::multiply_whole}) {
    cases.push_back(with(operation, DenominatorPairs::related, {2, 8}));
    cases.back().mixed_operands = true;
    cases.back().wholes = {1, 3};
  }

  for (const FractionSettings& settings : cases) {
    SCOPED_TRACE(testing::Message() << "operation " << static_cast<int>(settings.operation) << ", pairs "
                                    << static_cast<int>(settings.pairs) << ", improper " << settings.improper
                                    << ", mixed " << settings.mixed_operands);
    const FractionSpace space(settings);
    const auto listed = listed_problems(settings);
    ASSERT_EQ(space.size(), listed.size());
    std::set<Identity> drawn;
    for (std::uint64_t index = 0; index < space.size(); ++index) {
      const RationalProblem problem = space.at(index);
      ASSERT_EQ(problem.expression.size(), 3u);
      const Rational a = problem.expression[0].number.value, b = problem.expression[2].number.value;
      EXPECT_EQ(problem.answer.value, apply(settings.operation, a, b)) << expression_text(problem.expression);
      drawn.insert(identity(settings.operation, a, b));
      const std::string text = expression_text(problem.expression);
      EXPECT_EQ(space.index_of(*read_problem(text)), index) << text;
      if (commutes(settings.operation)) {
        const std::string swapped = term_text(problem.expression[2].number) + " " +
                                    sign_text(problem.expression[1].sign) + " " + term_text(problem.expression[0].number);
        EXPECT_EQ(space.index_of(*read_problem(swapped)), index) << swapped;
      }
    }
    EXPECT_EQ(drawn, listed);
  }
}

TEST(FractionSpace, HasNoNumberForAProblemItDoesNotAllow) {
  FractionSettings settings;
  settings.denominators = {2, 6};
  settings.pairs = DenominatorPairs::related;
  const FractionSpace space(settings);
  for (const char* text : {"1/2 + 1/5", "1/2 + 1/2", "1/8 + 1/4", "1/2 \u2212 1/4", "2/4 + 1/2", "3/2 + 1/4", "1/2 + 1"})
    EXPECT_EQ(space.index_of(*read_problem(text)), std::nullopt) << text;
}

TEST(FractionSpace, TextAndAnswerAsThePupilReadsThem) {
  FractionSettings settings;
  settings.denominators = {4, 8};
  settings.pairs = DenominatorPairs::related;
  const FractionSpace sums(settings);
  EXPECT_EQ(expression_text(sums.at(0).expression), "1/4 + 1/8");
  EXPECT_EQ(term_text(sums.at(0).answer), "3/8");

  settings.operation = FractionOperation::subtract;
  settings.mixed_operands = true;
  settings.wholes = {1, 3};
  const FractionSpace mixed(settings);
  bool found = false;
  for (std::uint64_t index = 0; index < mixed.size(); ++index) {
    const RationalProblem problem = mixed.at(index);
    if (expression_text(problem.expression) != "3 1/8 \u2212 1 3/4") continue;
    EXPECT_EQ(term_text(problem.answer), "1 3/8");
    found = true;
  }
  EXPECT_TRUE(found);

  settings = {};
  settings.operation = FractionOperation::of;
  settings.denominators = {4, 4};
  settings.amounts = {20, 24};
  const FractionSpace of(settings);
  ASSERT_EQ(of.size(), 4u);  // 1/4 and 3/4 of 20 and 24
  EXPECT_EQ(expression_text(of.at(3).expression), "3/4 of 24");
  EXPECT_EQ(term_text(of.at(3).answer), "18");
}

TEST(FractionSpace, RefusesFaultySettingsAndTooFewProblemsSayingWhatToWiden) {
  FractionSettings settings;
  settings.denominators = {1, 12};
  EXPECT_EQ(refusal(settings, 10), "denominators: from 2 to 100, the lower first (now 1-12)");
  settings.denominators = {4, 4};
  settings.pairs = DenominatorPairs::same;
  EXPECT_EQ(refusal(settings, 3), std::nullopt);  // 1/4 + 1/4, 1/4 + 3/4, 3/4 + 3/4
  EXPECT_EQ(refusal(settings, 4),
            "these settings allow 3 different problems; the sheet asks for 4; widen the denominators (now 4-4), "
            "the denominators' pairs (now the same) or ask for fewer problems");
}

}  // namespace
}  // namespace sumforge::practice::kinds
