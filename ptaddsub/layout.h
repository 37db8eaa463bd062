// The printed rows of the decimal addition and subtraction sheets, decimal points aligned.
#pragma once

#include <string>
#include <vector>

#include "ptaddsub/generation.h"
#include "runtime/runtime.h"

namespace sumforge::ptaddsub {

// Fixed for a run by the decimal places (1 to 3).
struct Patterns {
  std::string operand;      // "####,." and one "#" a place
  std::string answer;       // "##" and the operand pattern
  std::string answer_rule;  // one underscore more than the operand pattern is long
};
Patterns patterns_for(int decimal_places);

class RowPrinter {
 public:
  // `problems` holds problem 1 at index 0.
  RowPrinter(Runtime& runtime, const std::vector<Problem>& problems, Operation operation, int decimal_places);
  // Problems first, first + 1 and first + 2 with the empty lines that follow them.
  void worksheet_row(int first) const;
  void key_row(int first) const;

 private:
  const Problem& problem(int number) const { return problems_[static_cast<std::size_t>(number - 1)]; }

  Runtime& runtime_;
  const std::vector<Problem>& problems_;
  Operation operation_;
  Patterns patterns_;
};

}  // namespace sumforge::ptaddsub
