// What a worksheet set is made of, for every worksheet program: its operation and parameters, the
// values the parameter questions accept, the random source of its draws, and its problems as
// printed.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/worksheet_parameters.h"

namespace sumforge::frame {

// The record of a set's parameters, as every layer passes it on.
using sumforge::kOperations;
using sumforge::named_operation;
using sumforge::Operation;
using sumforge::operation_name;
using sumforge::WorksheetParameters;

// The operation's number, 1 (add) to 4 (divide), as the option bar and the shared block give it.
int operation_number(Operation operation);
std::optional<Operation> numbered_operation(int number);

// The sign a problem of the operation is printed with; ")" is the division bracket.
std::string_view operation_sign(Operation operation);

// Whole values from `low` to `high`, every `step`th from `low` on; a range with `high` below `low`
// holds none.
struct Range {
  int low = 0;
  int high = 0;
  int step = 1;
  bool holds(double value) const {
    return value >= low && value <= high && (step == 1 || std::fmod(value - low, step) == 0);
  }
};

inline constexpr Range kFirstDigits{2, 4};
// The problem counts every program accepts: the multiples of 3 from 3 to 99.
inline constexpr Range kProblemCounts{3, 99, 3};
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

// The two pools of candidate operands a program draws its problems from, entries 0 to 99 each, in
// its own type of value.
template <typename Value>
struct Pools {
  std::array<Value, 100> first{};
  std::array<Value, 100> second{};
};

// A set as it is drawn: its sheet number and its problems, problem 1 at index 0, each of a
// program's own problem type or, once laid out, as its texts.
template <typename Problem>
struct ProblemSet {
  int sheet_number = 0;
  std::vector<Problem> problems;
};

// A generated set, laid out.
using GeneratedSet = ProblemSet<ProblemTexts>;

using Generation = std::function<GeneratedSet(const WorksheetParameters&, const RandomUnit&)>;

// A program's generation from its own: `generate` draws its set of its own problem type and
// `texts_of` lays out each problem.
template <typename Problem>
Generation generation(ProblemSet<Problem> (*generate)(const RandomUnit&, const WorksheetParameters&),
                      ProblemTexts (*texts_of)(const Problem&, const WorksheetParameters&)) {
  return [generate, texts_of](const WorksheetParameters& parameters, const RandomUnit& random) {
    const ProblemSet<Problem> set = generate(random, parameters);
    GeneratedSet printed{set.sheet_number, {}};
    printed.problems.reserve(set.problems.size());
    for (const Problem& problem : set.problems) printed.problems.push_back(texts_of(problem, parameters));
    return printed;
  };
}

}  // namespace sumforge::frame
