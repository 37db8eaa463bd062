// A problem of the fraction, percentage, place-value and order-of-operations kinds as it is
// printed: numbers, each in the form it is written in, signs and brackets, in one line. The text
// form is what the dump holds ("3/4 + 1/8", "2 1/3 − 1 3/4", "25% of 240", "(12 − 4) ÷ 2"); the
// typesetting draws the same tokens with stacked fractions.
#pragma once

#include <string>
#include <vector>

#include "practice/rational.h"

namespace sumforge::practice {

enum class NumberForm { whole, decimal, fraction, mixed, percent };

// A number and the form it is written in; a decimal is written with `places` places, a percent
// is the value times 100 followed by %.
struct WrittenTerm {
  NumberForm form = NumberForm::whole;
  Rational value;
  int places = 0;

  bool operator==(const WrittenTerm&) const = default;
};

enum class Sign { plus, minus, times, divided_by, of };

struct Token {
  enum class Type { number, sign, open, close };
  Type type = Type::number;
  WrittenTerm number = {};
  Sign sign = Sign::plus;

  bool operator==(const Token&) const = default;
};

using Expression = std::vector<Token>;

Token number_token(WrittenTerm number);
Token sign_token(Sign sign);
Token open_token();
Token close_token();

// "3/4", "2 1/3", "0.07", "25%", "4000".
std::string term_text(const WrittenTerm& term);
// "+", "−", "×", "÷", "of".
std::string sign_text(Sign sign);
// The tokens in one line: signs between spaces, brackets against what they enclose.
std::string expression_text(const Expression& expression);

// A drawn problem: what is printed and its answer in the form the key gives it.
struct RationalProblem {
  Expression expression;
  WrittenTerm answer;

  bool operator==(const RationalProblem&) const = default;
};

}  // namespace sumforge::practice
