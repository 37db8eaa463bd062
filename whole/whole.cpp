/*
 * Describes the whole-number program to the shared engine: its screen texts, the questions with
 * their limits, the page style for an operation, and the functions that generate problems and lay
 * them out. The engine drives the run and calls back into these.
 */
#include "whole/whole.h"

#include "whole/generation.h"
#include "whole/layout.h"

namespace sumforge::whole {
namespace {

constexpr std::string_view kDateLine =
    "DATE ___/___/___  PERIOD ____  UNIT_____________  NAME _________________________";

frame::SheetStyle style_for(Operation operation) {
  frame::SheetStyle style;
  style.date_line = kDateLine;
  if (operation == Operation::divide) {
    // Division waits longer: 15 problems pause for 15 x 1200 = 18000 after the worksheet and 15 x
    // 300 = 4500 after the key. The other operations keep the style's defaults.
    style.worksheet_pause_per_problem = 1200;
    style.key_pause_per_problem = 300;
    style.elite_pitch = true;
    style.pica_codes_after_return_line = 2;
  }
  return style;
}

frame::WorksheetProgram make_description() {
  frame::WorksheetProgram program;
  // The menu lines, operations and captions below are matched by position, so a change to one list
  // must be made in all three.
  program.name = "WHOLE";
  program.screen_title = " WHOLE NUMBERS ";
  program.operation_lines = {"1. Add Whole Numbers", "2. Subtract Whole Numbers", "3. Multiply Whole Numbers",
                             "4. Divide Whole Numbers"};
  program.operations = {Operation::add, Operation::subtract, Operation::multiply, Operation::divide};
  program.captions = {" - WHOLE NUMBER ADDITION", " - WHOLE NUMBER SUBTRACTION", " - WHOLE NUMBER MULTIPLICATION",
                      " - WHOLE NUMBER DIVISION"};
  program.style = style_for;
  // The second number may have at most as many digits as the first. The rules are filled in before
  // the questions, as the second question is built from them.
  program.rules.second_digits = [](int first_digits, Operation) { return frame::Range{1, first_digits}; };
  program.rules.decimal_places = [](int, Operation) { return frame::Range{0, 0}; };
  program.questions = {
      frame::first_digits_question(5, "Digits of the first number: (2 - 4) "),
      frame::second_digits_question(7, program.rules),
      frame::problem_count_question(9, "Problems you want? (Multiples of 3 up to 99)",
                                    [](double) { return frame::Verdict{frame::Verdict::clear_field}; }),
  };
  program.generate = frame::generation(generate, problem_texts);
  program.row_shapes = row_shapes;
  return program;
}

}  // namespace

const frame::WorksheetProgram& description() { return frame::described_once<make_description>(); }

}  // namespace sumforge::whole
