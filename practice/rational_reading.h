// Reading back the text of a fraction, percentage, place-value or order-of-operations problem,
// as the dump holds it ("2 1/3 − 1 3/4", "25% of 240", "(12 − 4) ÷ 2"), and working it out
// exactly by the rules of precedence: brackets first, then ×, ÷ and "of", then + and −, each
// from the left. Written apart from the kinds' drawing, so that their checks read a problem
// afresh; the typesetting and the search for a problem's number read the text with it too.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "practice/rational.h"

namespace sumforge::practice {

struct ReadNumber {
  std::string text;  // as written: "3/4", "2 1/3", "25%", "0.05"
  Rational value;
  bool fraction = false;  // written with a bar
  bool mixed = false;     // a whole part beside a fraction
  bool percent = false;
};

struct ReadProblem {
  std::vector<ReadNumber> numbers;  // in the order written
  std::vector<std::string> signs;   // between them: "+", "−", "×", "÷", "of"
  // Each pair of brackets: the places of the first and the last number it holds.
  std::vector<std::pair<int, int>> brackets;
  std::string tree;                 // the working's order, every step in brackets: "((12 − 4) ÷ 2)"
  std::vector<Rational> steps;      // each step's value, in the order worked
  Rational answer;
};

// None when the text is not a problem of this notation, or divides by zero.
std::optional<ReadProblem> read_problem(std::string_view text);

}  // namespace sumforge::practice
