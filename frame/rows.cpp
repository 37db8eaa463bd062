/*
 * Prints one row of three problems, either as worksheet problems or as answer-key lines.
 * print_problem_row and print_key_row pick the three entries and choose a layout from the
 * RowShapes; the layout functions place the texts by printer column, one group of kGroupWidth
 * columns per problem. Text is written with the line held open, and an empty write then ends it.
 * The blank lines that close a row count towards the page length.
 */
#include "frame/rows.h"

#include "frame/frame.h"

namespace sumforge::frame {

void print_blank_lines(Runtime& runtime, int count) {
  for (int line = 0; line < count; ++line) runtime.printer_write("");
}

std::string problem_number(int number) { return whole_text(number) + "."; }

void print_stacked_problems(Runtime& runtime, int first_number, const RowOperands& operands, std::string_view sign,
                            std::string_view rule, int rule_column) {
  for (int k = 0; k < 3; ++k) {
    runtime.printer_tab(1 + kGroupWidth * k);
    runtime.printer_write(problem_number(first_number + k), LineEnd::stay);
    runtime.printer_tab(7 + kGroupWidth * k);
    runtime.printer_write(operands[static_cast<std::size_t>(k)].first, LineEnd::stay);
  }
  runtime.printer_write("");
  for (int k = 0; k < 3; ++k) {
    // The sign stands one column left of the first operand, so the digits line up when both texts
    // have the same length.
    runtime.printer_tab(6 + kGroupWidth * k);
    runtime.printer_write(std::string(sign) + operands[static_cast<std::size_t>(k)].second, LineEnd::stay);
  }
  runtime.printer_write("");
  for (int k = 0; k < 3; ++k) {
    runtime.printer_tab(rule_column + kGroupWidth * k);
    runtime.printer_write(rule, LineEnd::stay);
  }
  runtime.printer_write("");
  print_blank_lines(runtime, 8);
}

void print_division_brackets(Runtime& runtime, int first_number, const RowOperands& operands, std::string_view bar) {
  // The bar covers the bracket and the dividend. With "___" the width is 2, so the divisor starts
  // at column 12, and a two-digit divisor puts ")" at column 15, right under the start of the bar.
  const int width = static_cast<int>(bar.size()) - 1;
  for (int k = 0; k < 3; ++k) {
    runtime.printer_tab(2 + kGroupWidth * k);
    runtime.printer_write(problem_number(first_number + k), LineEnd::stay);
    runtime.printer_tab(15 + kGroupWidth * k);
    runtime.printer_write(bar, LineEnd::stay);
  }
  runtime.printer_write("");
  for (int k = 0; k < 3; ++k) {
    const OperandTexts& texts = operands[static_cast<std::size_t>(k)];
    runtime.printer_tab(14 - width + kGroupWidth * k);
    runtime.printer_write(texts.second + " )" + texts.first, LineEnd::stay);
  }
  runtime.printer_write("");
  print_blank_lines(runtime, 10);
}

void print_answer_line(Runtime& runtime, int first_number, const std::array<std::string, 3>& answers,
                       const std::array<int, 3>& number_columns, int answer_column) {
  for (int k = 0; k < 3; ++k) {
    runtime.printer_tab(number_columns[static_cast<std::size_t>(k)]);
    runtime.printer_write(problem_number(first_number + k), LineEnd::stay);
    runtime.printer_tab(answer_column + kGroupWidth * k);
    runtime.printer_write(answers[static_cast<std::size_t>(k)], LineEnd::stay);
  }
  runtime.printer_write("");
  print_blank_lines(runtime, 2);
}

void print_quotient_line(Runtime& runtime, int first_number, std::span<const ProblemTexts, 3> problems) {
  for (int k = 0; k < 3; ++k) {
    const int number = first_number + k;
    const ProblemTexts& texts = problems[static_cast<std::size_t>(k)];
    const std::string gap = number < 10 ? "  " : "   ";
    // Zone spacing, not tabs, separates the problems here. No empty write follows the loop: the
    // row test expects three lines in total, so the third zone write has already ended the text
    // line.
    runtime.printer_write(number_text(number) + " ." + gap + texts.answer + "; R =" + texts.remainder, LineEnd::zone);
  }
  print_blank_lines(runtime, 2);
}

void print_problem_row(Runtime& runtime, const RowShapes& shapes, std::span<const ProblemTexts> problems, int first) {
  // Problem numbers start at 1: first = 4 takes entries 3 to 5. Three entries must remain from
  // there, since the span does not promise a bounds check.
  const auto row = problems.subspan(static_cast<std::size_t>(first - 1)).first<3>();
  RowOperands operands;
  for (std::size_t k = 0; k < 3; ++k) operands[k] = {row[k].first, row[k].second};
  if (shapes.problems == RowShapes::Problems::division_brackets) {
    print_division_brackets(runtime, first, operands, shapes.rule);
  } else {
    print_stacked_problems(runtime, first, operands, shapes.sign, shapes.rule, shapes.rule_column);
  }
}

void print_key_row(Runtime& runtime, const RowShapes& shapes, std::span<const ProblemTexts> problems, int first) {
  const auto row = problems.subspan(static_cast<std::size_t>(first - 1)).first<3>();
  if (shapes.answers == RowShapes::Answers::quotient_and_remainder) return print_quotient_line(runtime, first, row);
  // The number columns are absolute, one per problem, whereas answer_column is for the first group
  // and is shifted for the others.
  print_answer_line(runtime, first, {row[0].answer, row[1].answer, row[2].answer}, shapes.number_columns,
                    shapes.answer_column);
}

}  // namespace sumforge::frame
