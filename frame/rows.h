// The printed rows the worksheet programs share: three problems a row in column groups 28
// columns apart, stacked for working by hand or as long-division brackets, and the answer-key line.
// A program lays out its numbers with its own patterns and hands over the texts.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "runtime/runtime.h"

namespace sumforge::frame {

inline constexpr int kGroupWidth = 28;

// One problem's operand texts, already laid out by the program's operand pattern.
struct OperandTexts {
  std::string first;   // the dividend in a division
  std::string second;  // the divisor in a division
};
using RowOperands = std::array<OperandTexts, 3>;

// Problems `first_number` to `first_number` + 2, stacked (11 lines): per group, the problem number
// at column 1 and the first operand from column 7; the sign at column 6 and the second operand
// from column 7; the answer rule from `rule_column`; then eight empty lines.
void print_stacked_problems(Runtime& runtime, int first_number, const RowOperands& operands, std::string_view sign,
                            std::string_view rule, int rule_column);

// Long-division brackets (12 lines): per group, the problem number at column 2 and the bar from
// column 15; the divisor ending at column 13, a blank, ")" at column 15 and the dividend right of
// it; then ten empty lines. The bar is one column wider than the operand field.
void print_division_brackets(Runtime& runtime, int first_number, const RowOperands& operands, std::string_view bar);

// The answer-key line of three answers (3 lines): per group, the problem number at its column and
// the answer from `answer_column` (28 columns further in each next group); then two empty lines.
void print_answer_line(Runtime& runtime, int first_number, const std::array<std::string, 3>& answers,
                       const std::array<int, 3>& number_columns, int answer_column);

void print_blank_lines(Runtime& runtime, int count);

// A problem's number as the rows show it: the digits and a point, "7.".
std::string problem_number(int number);

}  // namespace sumforge::frame
