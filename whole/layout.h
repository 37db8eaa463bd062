// The printed rows of the whole-number sheets: problems written out for working by hand, and
// their answers.
#pragma once

#include <string_view>
#include <vector>

#include "runtime/runtime.h"
#include "whole/generation.h"

namespace sumforge::whole {

struct Patterns {
  std::string_view operand;  // W columns
  std::string_view answer;   // V columns
};
Patterns patterns_for(int first_digits);

class RowPrinter {
 public:
  // `problems` holds problem 1 at index 0.
  RowPrinter(Runtime& runtime, const std::vector<Problem>& problems, Operation operation, int first_digits);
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

}  // namespace sumforge::whole
