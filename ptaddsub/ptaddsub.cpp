#include "ptaddsub/ptaddsub.h"

#include <cmath>

#include "frame/frame.h"
#include "ptaddsub/generation.h"
#include "ptaddsub/layout.h"

namespace sumforge::ptaddsub {
namespace {

// Multiplication and division show no line here: PTMULDIV draws its own.
constexpr frame::OperationLines kOperationLines = {"", "1. Add Decimals", "2. Subtract Decimals", "", ""};
constexpr std::string_view kCaptions[] = {"", " - ADDITION OF DECIMALS", " - SUBTRACTION OF DECIMALS"};

constexpr std::string_view kDateLine =
    "DATE ___/___/___ PERIOD ____  UNIT______________  NAME ________________________";

frame::Verdict within(double value, int low, int high) {
  return {value >= low && value <= high ? frame::Verdict::accept : frame::Verdict::read_again};
}

frame::Verdict judge_decimal_places(double places, int bound) {
  if (places == 0) return {frame::Verdict::read_again};
  return {places >= 1 && places <= bound ? frame::Verdict::accept : frame::Verdict::clear_field};
}

// Accepts the multiples of 3 from 3 to 99.
frame::Verdict judge_problem_count(double count) {
  if (count == 0) return {frame::Verdict::read_again};
  bool whole_multiple = std::floor(count / 3) * 3 == count;
  return {whole_multiple && count >= 2 && count <= 100 ? frame::Verdict::accept : frame::Verdict::clear_field};
}

frame::SheetStyle sheet_style() {
  frame::SheetStyle style;
  style.date_line = kDateLine;
  style.blank_lines_after_sheet_line = 3;
  style.blank_lines_after_key_continuation = 3;
  style.worksheet_pause_per_problem = 1200;
  style.key_pause_per_problem = 500;
  style.printer_prompt_pause = 1000;
  return style;
}

}  // namespace

void run_ptaddsub(Runtime& runtime) {
  const std::string owner_heading = frame::owner_heading(read_owner_line(runtime));
  frame::show_first_screen(runtime, " DECIMALS ");
  const int chosen = frame::choose_operation(runtime, kOperationLines);
  if (chosen != add && chosen != subtract) {
    runtime.shared_block() = static_cast<std::int16_t>(chosen);
    runtime.chain_program("PTMULDIV");
  }
  const auto operation = static_cast<Operation>(chosen);

  const int first_digits = static_cast<int>(frame::ask(runtime, {4, "Digits of the first number: (2 - 4)", "# = "},
                                                       [](double value) { return within(value, 2, 4); }));
  const int second_digits = static_cast<int>(
      frame::ask(runtime, {6, "Digits of the second number: (1 - " + frame::whole_text(first_digits) + ")", "# = "},
                 [&](double value) { return within(value, 1, first_digits); }));
  const int places_bound = first_digits >= 3 ? 2 : 3;
  const int decimal_places = static_cast<int>(
      frame::ask(runtime, {8, "Decimal places ? (1 - " + frame::whole_text(places_bound) + ")", "# = "},
                 [&](double value) { return judge_decimal_places(value, places_bound); }));
  const int count = static_cast<int>(frame::ask(
      runtime, {10, "Problems you want? (Multiples of 3 up to 100)", "N = ", InputKind::real}, judge_problem_count));

  frame::show_work_box(runtime, 38);
  runtime.random_seed_from_clock();
  const ProblemSet set = generate([&runtime] { return runtime.random_unit(); },
                                  {first_digits, second_digits, decimal_places, operation, count});

  const RowPrinter rows(runtime, set.problems, operation, decimal_places);
  frame::print_set(runtime, sheet_style(),
                   {owner_heading, std::string(kCaptions[operation]), set.sheet_number, count,
                    [&](int first) { rows.worksheet_row(first); }, [&](int first) { rows.key_row(first); }});
  frame::return_to_menu(runtime);
}

}  // namespace sumforge::ptaddsub
