#include "practice/kinds/percent/percent_space.h"

#include <gtest/gtest.h>

#include <set>

namespace sumforge::practice::kinds {
namespace {

// The settings' fault as "setting: why", or the refusal of too few problems.
std::optional<std::string> refusal(const PercentSettings& settings, std::uint64_t asked) {
  if (const auto fault = percent_fault(settings)) return fault->setting + ": " + fault->message;
  return too_few(PercentSpace(settings).size(), asked, percent_widenings(settings));
}

TEST(PercentSpace, NumbersEveryPercentOfAnAmountWhoseAnswerHasThePlacesAllowedOnce) {
  for (const PercentSettings& settings :
       {PercentSettings{{5, 10, 20, 25, 50}, {20, 900}, 0}, PercentSettings{{12, 15, 75}, {1, 400}, 0},
        PercentSettings{{12, 33}, {50, 650}, 1}, PercentSettings{{1, 7, 99}, {3, 250}, 2}}) {
    std::set<std::pair<Rational, Rational>> listed;
    for (const std::int64_t percent : settings.percents)
      for (std::int64_t amount = settings.amounts.low; amount <= settings.amounts.high; ++amount)
        if (decimal_text(Rational(percent * amount, 100), settings.places))
          listed.insert({Rational(percent, 100), Rational(amount)});
    const PercentSpace space(settings);
    ASSERT_EQ(space.size(), listed.size());
    std::set<std::pair<Rational, Rational>> drawn;
    for (std::uint64_t index = 0; index < space.size(); ++index) {
      const RationalProblem problem = space.at(index);
      const Rational percent = problem.expression[0].number.value, amount = problem.expression[2].number.value;
      EXPECT_EQ(problem.answer.value, percent * amount);
      drawn.insert({percent, amount});
      EXPECT_EQ(space.index_of(*read_problem(expression_text(problem.expression))), index);
    }
    EXPECT_EQ(drawn, listed);
  }
}

TEST(PercentSpace, TextAndAnswer) {
  const PercentSpace whole(PercentSettings{{25}, {240, 240}, 0});
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(expression_text(whole.at(0).expression), "25% of 240");
  EXPECT_EQ(term_text(whole.at(0).answer), "60");
  const PercentSpace decimal(PercentSettings{{12}, {655, 655}, 1});
  ASSERT_EQ(decimal.size(), 1u);
  EXPECT_EQ(expression_text(decimal.at(0).expression), "12% of 655");
  EXPECT_EQ(term_text(decimal.at(0).answer), "78.6");
}

TEST(PercentSpace, Refusals) {
  EXPECT_EQ(refusal({{10, 10}, {20, 900}, 0}, 1), "percents: different percents, each from 1 to 99 (now 10,10)");
  EXPECT_EQ(refusal({{0, 10}, {20, 900}, 0}, 1), "percents: different percents, each from 1 to 99 (now 0,10)");
  EXPECT_EQ(refusal({{10}, {900, 20}, 0}, 1), "amounts: from 1 to 1000000, the lower first (now 900-20)");
  EXPECT_EQ(refusal({{10}, {20, 60}, 0}, 5), std::nullopt);  // 20, 30, 40, 50, 60
  EXPECT_EQ(refusal({{10}, {20, 60}, 0}, 6),
            "these settings allow 5 different problems; the sheet asks for 6; widen the percents (now 10), the "
            "amounts (now 20-60), the answers' places (now 0) or ask for fewer problems");
}

}  // namespace
}  // namespace sumforge::practice::kinds
