#include "practice/kinds/place_value/place_value_space.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace sumforge::practice::kinds {
namespace {

std::int64_t power_of_ten(int exponent) {
  std::int64_t power = 1;
  while (exponent-- > 0) power *= 10;
  return power;
}

// The numbers the settings allow, read from how each is written: its digits without the point.
std::vector<std::pair<Rational, std::string>> listed_numbers(const PlaceValueSettings& settings) {
  std::vector<std::pair<Rational, std::string>> numbers;
  const std::int64_t scale = power_of_ten(settings.places);
  for (std::int64_t n = 1; n <= settings.digits.high * scale; ++n) {
    const Rational value(n, scale);
    const std::string text = *decimal_text(value, settings.places);
    std::string digits = text;
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const std::int64_t read = std::stoll(digits);
    if (read < settings.digits.low || read > settings.digits.high) continue;
    if (settings.operation == PlaceValueOperation::compose &&
        std::count_if(digits.begin(), digits.end(), [](char c) { return c != '0'; }) < 2)
      continue;
    numbers.push_back({value, text});
  }
  return numbers;
}

// The settings' fault as "setting: why", or the refusal of too few problems.
std::optional<std::string> refusal(const PlaceValueSettings& settings, std::uint64_t asked) {
  if (const auto fault = place_value_fault(settings)) return fault->setting + ": " + fault->message;
  return too_few(PlaceValueSpace(settings).size(), asked, place_value_widenings(settings));
}

TEST(PlaceValueSpace, NumbersEveryProblemTheSettingsAllowOnceWithItsAnswer) {
  const std::vector<PlaceValueSettings> cases{
      {PlaceValueOperation::multiply, {1, 99}, 2, {10, 100, 1000}, 3},
      {PlaceValueOperation::divide, {5, 120}, 1, {10, 100, 1000}, 3},
      {PlaceValueOperation::divide, {1, 60}, 2, {100}, 2},
      {PlaceValueOperation::compose, {1, 9999}, 0, {}, 3},
      {PlaceValueOperation::compose, {7, 450}, 2, {}, 3},
  };
  for (const PlaceValueSettings& settings : cases) {
    SCOPED_TRACE(static_cast<int>(settings.operation));
    std::set<std::string> listed;
    for (const auto& [value, text] : listed_numbers(settings)) {
      if (settings.operation == PlaceValueOperation::compose) {
        listed.insert(text);
        continue;
      }
      for (const std::int64_t factor : settings.factors)
        if (settings.operation == PlaceValueOperation::multiply ||
            decimal_text(value / Rational(factor), settings.answer_places))
          listed.insert(text + (settings.operation == PlaceValueOperation::multiply ? " \u00d7 " : " \u00f7 ") +
                        std::to_string(factor));
    }
    const PlaceValueSpace space(settings);
    ASSERT_EQ(space.size(), listed.size());
    std::set<std::string> drawn;
    for (std::uint64_t index = 0; index < space.size(); ++index) {
      const RationalProblem problem = space.at(index);
      Rational worked;
      if (settings.operation == PlaceValueOperation::compose) {
        for (const Token& token : problem.expression)
          if (token.type == Token::Type::number) worked = worked + token.number.value;
        drawn.insert(term_text(problem.answer));
      } else {
        const Rational number = problem.expression[0].number.value, factor = problem.expression[2].number.value;
        worked = settings.operation == PlaceValueOperation::multiply ? number * factor : number / factor;
        drawn.insert(expression_text(problem.expression));
      }
      EXPECT_EQ(problem.answer.value, worked) << expression_text(problem.expression);
      EXPECT_EQ(space.index_of(*read_problem(expression_text(problem.expression))), index);
    }
    EXPECT_EQ(drawn, listed);
  }
}

TEST(PlaceValueSpace, TextAndAnswer) {
  const auto only = [](PlaceValueSettings settings, const std::string& text) {
    const PlaceValueSpace space(settings);
    for (std::uint64_t index = 0; index < space.size(); ++index)
      if (expression_text(space.at(index).expression) == text) return term_text(space.at(index).answer);
    return std::string("(not drawn)");
  };
  EXPECT_EQ(only({PlaceValueOperation::multiply, {1, 99}, 1, {100}, 3}, "3.4 \u00d7 100"), "340");
  EXPECT_EQ(only({PlaceValueOperation::divide, {1, 999}, 0, {100}, 3}, "560 \u00f7 100"), "5.6");
  EXPECT_EQ(only({PlaceValueOperation::divide, {1, 9}, 1, {10}, 3}, "0.7 \u00f7 10"), "0.07");
  EXPECT_EQ(only({PlaceValueOperation::compose, {1, 9999}, 0, {}, 3}, "4000 + 300 + 6"), "4306");
  EXPECT_EQ(only({PlaceValueOperation::compose, {1, 999}, 2, {}, 3}, "7 + 0.3 + 0.05"), "7.35");
}

TEST(PlaceValueSpace, Refusals) {
  EXPECT_EQ(refusal({PlaceValueOperation::multiply, {1, 9}, 0, {10, 20}, 3}, 1),
            "factors: different factors of 10, 100 and 1000 (now 10,20)");
  EXPECT_EQ(refusal({PlaceValueOperation::multiply, {0, 9}, 0, {10}, 3}, 1),
            "numbers: from 1 to 999999, the lower first (now 0-9)");
  EXPECT_EQ(refusal({PlaceValueOperation::divide, {1, 9}, 1, {1000}, 3}, 9), std::nullopt);  // 0.7 ÷ 1000 has 4 places
  EXPECT_EQ(refusal({PlaceValueOperation::divide, {1, 9}, 1, {1000}, 3}, 10),
            "these settings allow 9 different problems; the sheet asks for 10; widen the numbers (now 1-9), the "
            "places (now 1), the factors (now 1000), the answer places (now 3) or ask for fewer problems");
}

}  // namespace
}  // namespace sumforge::practice::kinds
