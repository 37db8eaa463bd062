#include "practice/rational_answer.h"

#include <gtest/gtest.h>

namespace sumforge::practice {
namespace {

TEST(FractionAnswer, TypedFormsUnderTheTeachersRules) {
  const FractionAnswerRules strict{false, true};
  const FractionAnswerRules decimals{true, true};
  const FractionAnswerRules unsimplified{false, false};
  struct Case {
    const char* typed;
    Rational answer;
    FractionAnswerRules rules;
    bool right;
  };
  for (const Case& c : {
           Case{"3/4", Rational(3, 4), strict, true},
           Case{" 3 / 4 ", Rational(3, 4), strict, true},
           Case{"6/8", Rational(3, 4), strict, false},
           Case{"6/8", Rational(3, 4), unsimplified, true},
           Case{"0.75", Rational(3, 4), strict, false},
           Case{"0.75", Rational(3, 4), decimals, true},
           Case{"0.8", Rational(3, 4), decimals, false},
           Case{"2 1/3", Rational(7, 3), strict, true},
           Case{"7/3", Rational(7, 3), strict, true},
           Case{"2  1/3", Rational(7, 3), strict, true},
           Case{"2 2/6", Rational(7, 3), strict, false},
           Case{"2 2/6", Rational(7, 3), unsimplified, true},
           Case{"4/2", Rational(2), strict, false},
           Case{"2", Rational(2), strict, true},
           Case{"1/3", Rational(2, 3), strict, false},
           Case{"", Rational(2, 3), unsimplified, false},
           Case{"two thirds", Rational(2, 3), unsimplified, false},
       })
    EXPECT_EQ(is_fraction_answer(c.typed, c.answer, c.rules), c.right) << '"' << c.typed << '"';
}

}  // namespace
}  // namespace sumforge::practice
