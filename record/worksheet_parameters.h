// The parameters of a worksheet set, one record from the command line, the form or a program's
// questions to the printed set and the journal. Header only, below every layer that passes one on.
#pragma once

#include <optional>
#include <string_view>

namespace sumforge {

enum class Operation { add, subtract, multiply, divide };

// The four, in their numbers' order.
inline constexpr Operation kOperations[] = {Operation::add, Operation::subtract, Operation::multiply,
                                            Operation::divide};

// Its name as the command line, the form and the journal give it: "add", "subtract", "multiply" or
// "divide".
constexpr std::string_view operation_name(Operation operation) {
  constexpr std::string_view kNames[] = {"add", "subtract", "multiply", "divide"};
  return kNames[static_cast<int>(operation)];
}

// The operation of that name; none for any other text.
constexpr std::optional<Operation> named_operation(std::string_view name) {
  for (Operation operation : kOperations) {
    if (operation_name(operation) == name) return operation;
  }
  return std::nullopt;
}

struct WorksheetParameters {
  Operation operation = Operation::add;
  int first_digits = 2;
  int second_digits = 1;
  int decimal_places = 0;  // 0 for whole numbers
  int problem_count = 3;

  bool operator==(const WorksheetParameters&) const = default;
};

}  // namespace sumforge
