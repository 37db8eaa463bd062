// Whether what a pupil typed is a fraction answer: "3/4", "2 1/3", "7/3", and "0.75" where the
// teacher allows decimals; an answer not in simplest form ("6/8", "1 4/4") is right only where the
// teacher says so. Spaces around the answer and around its bar do not count.
#pragma once

#include <string_view>

#include "practice/rational.h"

namespace sumforge::practice {

struct FractionAnswerRules {
  bool decimals_allowed = false;
  bool simplest_form_required = true;
};

bool is_fraction_answer(std::string_view typed, const Rational& answer, const FractionAnswerRules& rules);

}  // namespace sumforge::practice
