/*
 * Fills in the record that the worksheet engine runs: screen texts, permitted operations, bounds,
 * questions, pauses and the functions that generate and lay out problems. Control stays with the
 * engine, which calls back into these functions; callers reach the record through description().
 */
#include "ptaddsub/ptaddsub.h"

#include "ptaddsub/generation.h"
#include "ptaddsub/layout.h"

namespace sumforge::ptaddsub {
namespace {

constexpr std::string_view kDateLine =
    "DATE ___/___/___ PERIOD ____  UNIT______________  NAME ________________________";

// The same for both operations.
frame::SheetStyle sheet_style(Operation) {
  // The per-problem pauses grow with the count: 51 problems give 61,200 for the worksheet and
  // 25,500 for the key.
  return {.date_line = kDateLine,
          .blank_lines_after_sheet_line = 3,
          .blank_lines_after_key_continuation = 3,
          .worksheet_pause_per_problem = 1200,
          .key_pause_per_problem = 500,
          .printer_prompt_pause = 1000};
}

frame::WorksheetProgram make_description() {
  frame::WorksheetProgram program;
  program.name = "PTADDSUB";
  program.screen_title = " DECIMALS ";
  // Multiplication and division show no line here: PTMULDIV draws its own.
  program.operation_lines = {"1. Add Decimals", "2. Subtract Decimals", "", ""};
  // Operations not listed here go to the program named in hands_over_to.
  program.operations = {Operation::add, Operation::subtract};
  program.hands_over_to = "PTMULDIV";
  program.captions = {" - ADDITION OF DECIMALS", " - SUBTRACTION OF DECIMALS", "", ""};
  program.style = sheet_style;
  // The second number may have as many digits as the first but no more: 1 to 3 for a first number
  // of three.
  program.rules.second_digits = [](int first_digits, Operation) { return frame::Range{1, first_digits}; };
  program.rules.decimal_places = [](int first_digits, Operation) { return frame::Range{1, first_digits >= 3 ? 2 : 3}; };
  const frame::Verdict clear_field{frame::Verdict::clear_field};
  // Built after the rules, since two of the questions are given them. The leading numbers are the
  // screen rows.
  program.questions = {
      frame::first_digits_question(4, "Digits of the first number: (2 - 4)"),
      frame::second_digits_question(6, program.rules),
      frame::decimal_places_question(8, "Decimal places ? ", program.rules, clear_field),
      frame::problem_count_question(10, "Problems you want? (Multiples of 3 up to 100)",
                                    [clear_field](double) { return clear_field; }),
  };
  program.generate = frame::generation(generate, problem_texts);
  // Both pools come first (see draw_pools).
  program.draws_before_sheet_number = static_cast<int>(Pools{}.first.size() + Pools{}.second.size());
  program.row_shapes = row_shapes;
  return program;
}

}  // namespace

const frame::WorksheetProgram& description() { return frame::described_once<make_description>(); }

}  // namespace sumforge::ptaddsub
