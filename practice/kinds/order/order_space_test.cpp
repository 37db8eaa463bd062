#include "practice/kinds/order/order_space.h"

#include <gtest/gtest.h>

#include <set>

#include "practice/rational_reading.h"

namespace sumforge::practice::kinds {
namespace {



bool keeps_the_rules(const ReadProblem& problem, const OrderSettings& settings) {
  for (const Rational& step : problem.steps)
    if ((!settings.negative_steps && step < Rational(0)) || (!settings.fractional_steps && !step.whole())) return false;
  return true;
}

// Every problem the settings allow, by writing out each choice of signs, brackets and numbers and
// reading it back.
std::set<std::string> listed_problems(const OrderSettings& settings) {
  std::set<std::string> listed;
  const int numbers = settings.operations + 1;
  const auto width = static_cast<std::size_t>(settings.numbers.high - settings.numbers.low + 1);
  std::size_t sign_choices = 1, number_choices = 1;
  for (int i = 0; i < settings.operations; ++i) sign_choices *= settings.signs.size();
  for (int i = 0; i < numbers; ++i) number_choices *= width;
  for (std::size_t signs = 0; signs < sign_choices; ++signs)
    for (std::size_t chosen = 0; chosen < number_choices; ++chosen)
      for (int open = -1; open < numbers; ++open)
        for (int close = open < 0 ? -1 : open + 1; close < (open < 0 ? 0 : numbers); ++close) {
          if (open == 0 && close == numbers - 1) continue;
          if (settings.brackets == Brackets::with && open < 0) continue;
          if (settings.brackets == Brackets::without && open >= 0) continue;
          std::string text, plain;
          for (std::size_t i = 0, s = signs, n = chosen; i < static_cast<std::size_t>(numbers); ++i) {
            const std::string number = std::to_string(settings.numbers.low + static_cast<std::int64_t>(n % width));
            n /= width;
            if (i > 0) {
              const std::string sign = " " + sign_text(settings.signs[s % settings.signs.size()]) + " ";
              s /= settings.signs.size();
              text += sign;
              plain += sign;
            }
            text += (static_cast<int>(i) == open ? "(" : "") + number + (static_cast<int>(i) == close ? ")" : "");
            plain += number;
          }
          const auto problem = read_problem(text);
          if (!problem || !keeps_the_rules(*problem, settings)) continue;
          if (open >= 0 && problem->tree == read_problem(plain)->tree) continue;  // brackets that change nothing
          listed.insert(text);
        }
  return listed;
}

// The settings' fault as "setting: why", or the refusal of too few problems.
std::optional<std::string> refusal(const OrderSettings& settings, std::uint64_t asked) {
  if (const auto fault = order_fault(settings)) return fault->setting + ": " + fault->message;
  return too_few(OrderSpace(settings).size(), asked, order_widenings(settings));
}

TEST(OrderSpace, NumbersEveryProblemTheSettingsAllowOnceWithItsAnswer) {
  const Sign plus = Sign::plus, minus = Sign::minus, times = Sign::times, divided = Sign::divided_by;
  const std::vector<OrderSettings> cases{
      {{0, 6}, {plus, minus, times, divided}, 2, Brackets::both, false, false},
      {{2, 7}, {minus, divided}, 2, Brackets::with, false, false},
      {{1, 5}, {plus, minus, times, divided}, 2, Brackets::without, true, true},
      {{1, 4}, {plus, minus, times, divided}, 3, Brackets::both, false, false},
      {{2, 5}, {minus, times, divided}, 3, Brackets::with, true, false},
  };
  for (const OrderSettings& settings : cases) {
    SCOPED_TRACE(::testing::Message() << settings.numbers.low << "-" << settings.numbers.high << ", "
                                    << settings.operations << " operations");
    const auto listed = listed_problems(settings);
    const OrderSpace space(settings);
    ASSERT_EQ(space.size(), listed.size());
    std::set<std::string> drawn;
    for (std::uint64_t index = 0; index < space.size(); ++index) {
      const RationalProblem problem = space.at(index);
      const std::string text = expression_text(problem.expression);
      const auto read = read_problem(text);
      ASSERT_TRUE(read) << text;
      EXPECT_EQ(problem.answer.value, read->answer) << text;
      EXPECT_EQ(space.index_of(*read), index) << text;
      drawn.insert(text);
    }
    EXPECT_EQ(drawn, listed);
  }
}

TEST(OrderSpace, TextAnswerAndRefusals) {
  const OrderSpace space({{2, 8}, {Sign::minus, Sign::times, Sign::divided_by}, 3, Brackets::without, false, false});
  std::set<std::string> texts;
  for (std::uint64_t index = 0; index < space.size(); ++index) {
    const RationalProblem problem = space.at(index);
    if (expression_text(problem.expression) == "8 \u2212 6 \u00f7 3 \u00d7 2") {
      EXPECT_EQ(term_text(problem.answer), "4");
    }
    texts.insert(expression_text(problem.expression));
  }
  EXPECT_EQ(texts.count("8 \u2212 6 \u00f7 3 \u00d7 2"), 1u);
  EXPECT_EQ(texts.count("2 \u2212 6 \u00f7 3 \u00d7 2"), 0u);  // 2 − 4 is negative

  EXPECT_EQ(refusal({{1, 60}, {Sign::plus}, 2, Brackets::both, false, false}, 1),
            "numbers: at most 50 numbers wide with 2 operations (now 1-60)");
  EXPECT_EQ(refusal({{1, 9}, {Sign::plus, Sign::plus}, 2, Brackets::both, false, false}, 1),
            "signs: different signs of add, subtract, multiply and divide");
  // 1 + 1 + 1 to 2 + 2 + 2, and 1 + (1 + 1) to 2 + (2 + 2), where the brackets change the order of working.
  EXPECT_EQ(refusal({{1, 2}, {Sign::plus}, 2, Brackets::both, false, false}, 16), std::nullopt);
  EXPECT_EQ(refusal({{1, 2}, {Sign::plus}, 2, Brackets::both, false, false}, 17),
            "these settings allow 16 different problems; the sheet asks for 17; widen the numbers (now 1-2), the signs "
            "(now +), negative steps (now no), fractional steps (now no) or ask for fewer problems");
}

}  // namespace
}  // namespace sumforge::practice::kinds
