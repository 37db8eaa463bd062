// The printed rows of the decimal multiplication and division sheets: problems with their decimal
// points aligned, written out for working by hand, and their answers.
#pragma once

#include <string_view>
#include <vector>

#include "ptmuldiv/generation.h"
#include "runtime/runtime.h"

namespace sumforge::ptmuldiv {

struct Patterns {
  std::string_view operand;  // L columns
  std::string_view answer;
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
  std::string operand_text(std::int64_t units) const;

  Runtime& runtime_;
  const std::vector<Problem>& problems_;
  Operation operation_;
  Patterns patterns_;
  double scale_;
  double answer_scale_;
};

}  // namespace sumforge::ptmuldiv
