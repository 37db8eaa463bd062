/*
 * Checks an order against the catalogue and its program's rules, and finds the program that prints
 * it. refusal() goes from exercise to operation to parameters, since each lookup needs the one
 * before, and looks at the copies last. program_for() dereferences both lookups unchecked, so it
 * is for orders whose exercise and operation passed.
 */
#include "service/class_set_order.h"

#include <algorithm>

namespace sumforge {

std::string_view field_of(frame::Parameter parameter) {
  switch (parameter) {
    case frame::Parameter::first_digits:
      return kFieldFirstDigits;
    case frame::Parameter::second_digits:
      return kFieldSecondDigits;
    case frame::Parameter::decimal_places:
      return kFieldPlaces;
    case frame::Parameter::problem_count:
      // Leaves the switch for the return below it, which also gives every path a value.
      break;
  }
  return kFieldProblems;
}

const catalogue::Exercise* exercise_of(const ClassSetOrder& order) { return catalogue::exercise_named(order.exercise); }

const frame::WorksheetProgram& program_for(const ClassSetOrder& order) {
  return *catalogue::program_for(*exercise_of(order), order.parameters.operation);
}

std::optional<OrderRefusal> refusal(const ClassSetOrder& order) {
  const catalogue::Exercise* exercise = exercise_of(order);
  if (!exercise || exercise->programs.empty()) {
    return OrderRefusal{kFieldProgram, catalogue::either(catalogue::printed_exercise_ids())};
  }
  const frame::WorksheetProgram* program = catalogue::program_for(*exercise, order.parameters.operation);
  if (!program) {
    std::vector<std::string> names;
    for (Operation operation : exercise->operations) names.emplace_back(operation_name(operation));
    return OrderRefusal{kFieldOperation, catalogue::either(names)};
  }
  if (std::optional<frame::Parameter> refused = frame::refused_parameter(program->rules, order.parameters)) {
    // The range is worked out from the whole order, because one parameter's limits can depend on
    // another's value.
    return OrderRefusal{field_of(*refused),
                        catalogue::range_text(frame::accepted_range(program->rules, *refused, order.parameters))};
  }
  if (!kCopies.holds(order.copies)) return OrderRefusal{kFieldCopies, catalogue::range_text(kCopies)};
  return std::nullopt;
}

}  // namespace sumforge
