// What a worksheet set is made of, for every worksheet program: its operation and parameters, the
// values the parameter questions accept, the random source of its draws, and its problems as
// printed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sumforge::frame {

enum class Operation { add, subtract, multiply, divide };

// The operation's number, 1 (add) to 4 (divide), as the option bar and the shared block give it.
int operation_number(Operation operation);
std::optional<Operation> numbered_operation(int number);

struct WorksheetParameters {
  Operation operation = Operation::add;
  int first_digits = 2;
  int second_digits = 1;
  int decimal_places = 0;  // 0 for whole numbers
  int problem_count = 3;
};

// Whole values from `low` to `high`; a range with `high` below `low` holds none.
struct Range {
  int low = 0;
  int high = 0;
  bool holds(double value) const { return value >= low && value <= high; }
};

inline constexpr Range kFirstDigits{2, 4};
// The problem counts every program accepts: the multiples of 3 from 3 to 99.
bool is_problem_count(double count);

// A fresh uniform number in [0, 1) at every call.
using RandomUnit = std::function<double()>;

// The sheet number, 0 to 999, from one draw.
int draw_sheet_number(const RandomUnit& random);

std::int64_t power_of_ten(int exponent);

// One problem as its rows print it: the operand texts laid out by the program's patterns, and the
// answer (with the remainder, where the key shows one).
struct ProblemTexts {
  std::string first;   // the dividend in a division
  std::string second;  // the divisor in a division
  std::string answer;
  std::string remainder;
};

// A generated set: its sheet number and its problems, problem 1 at index 0.
struct GeneratedSet {
  int sheet_number = 0;
  std::vector<ProblemTexts> problems;
};

// The texts of every problem of a program's own set type (sheet_number and problems).
template <typename ProblemSet, typename TextsOf>
GeneratedSet printed_texts(const ProblemSet& set, TextsOf texts_of) {
  GeneratedSet printed{set.sheet_number, {}};
  printed.problems.reserve(set.problems.size());
  for (const auto& problem : set.problems) printed.problems.push_back(texts_of(problem));
  return printed;
}

}  // namespace sumforge::frame
