// The printed rows the worksheet programs share: three problems a row in column groups 28
// columns apart, stacked for working by hand or as long-division brackets, and the answer-key line.
// A program lays out its numbers with its own patterns and hands over the texts.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "frame/worksheet.h"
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

// Whole-number division's key line (3 lines): per problem, at the next zone, "N .", the quotient
// and "; R =" with the remainder; then two empty lines. Quotient and remainder texts carry their
// own blanks.
void print_quotient_line(Runtime& runtime, int first_number, std::span<const ProblemTexts, 3> problems);

void print_blank_lines(Runtime& runtime, int count);

// The row shapes of one set, as its program lays them out.
struct RowShapes {
  enum class Problems { stacked, division_brackets } problems = Problems::stacked;
  std::string sign;     // stacked: stands before the second operand
  std::string rule;     // the answer rule under stacked problems, the bar over division brackets
  int rule_column = 6;  // stacked
  enum class Answers { answer_line, quotient_and_remainder } answers = Answers::answer_line;
  std::array<int, 3> number_columns{1, 29, 57};  // answer line
  int answer_column = 7;                         // answer line
};

// Problems `first` to `first` + 2 of `problems` (problem 1 at index 0) in the shapes: the
// worksheet row, and the key row.
void print_problem_row(Runtime& runtime, const RowShapes& shapes, std::span<const ProblemTexts> problems, int first);
void print_key_row(Runtime& runtime, const RowShapes& shapes, std::span<const ProblemTexts> problems, int first);

// A problem's number as the rows show it: the digits and a point, "7.".
std::string problem_number(int number);

}  // namespace sumforge::frame
