/*
 * Finds what the rules allow by asking them: a parameter's accepted range is read for each printed
 * operation at each count of first-number digits, and the answers are grouped by shape. A shape is
 * either a fixed range or one whose top follows the first number's digits. The shape that reaches
 * highest becomes the widest text and the others the narrower one. The two Wordings supply phrases
 * alone, so both audiences are told the same limits.
 */
#include "catalogue/limits.h"

#include <algorithm>
#include <map>
#include <optional>

#include "runtime/ascii_case.h"

namespace sumforge::catalogue {
namespace {

// A rule's shape for one exercise and operation: from `low` to either `high` or the first number's
// digits less `fewer`.
struct Shape {
  // As a map key, a shape is ordered by `low`, then fixed before relative, then `high`; equal
  // shapes of different operations meet in one entry.
  int low = 0;
  bool relative = false;
  int high = 0;  // the highest value, or `fewer` when relative
  auto operator<=>(const Shape&) const = default;

  // The top for the longest first number, which lets fixed and relative shapes be compared: with
  // first numbers of up to 4 digits, "1 to D1 - 1" reaches 3 and ranks level with a fixed "1 to
  // 3".
  int highest() const { return relative ? frame::kFirstDigits.high - high : high; }
};

// One operation that has a shape, and the digit counts at which it has it. `exercise` points to a
// row of exercises() and is compared by address.
struct Case {
  const Exercise* exercise;
  Operation operation;
  std::vector<int> first_digits;  // empty: every count
};

// In the command line's words {1, true, 0} reads "1 to D1", {1, true, 1} reads "1 to D1 - 1" and
// {1, false, 2} reads "1 to 2".
std::string shape_text(const Shape& shape, const Wording& wording) {
  const std::string high = !shape.relative   ? std::to_string(shape.high)
                           : shape.high == 0 ? wording.first_digits
                                             : wording.fewer_digits(shape.high);
  return std::to_string(shape.low) + " to " + high;
}

std::vector<int> first_digit_counts() {
  std::vector<int> counts;
  for (int count = frame::kFirstDigits.low; count <= frame::kFirstDigits.high; ++count) counts.push_back(count);
  return counts;
}

// The operations of several exercises, each exercise's together.
std::string operations_text(const std::vector<Case>& cases, const Wording& wording, bool name_exercise) {
  std::vector<std::string> parts;
  // Walking the catalogue rather than the cases puts the exercises in the rows' order; within one,
  // the operations keep the order of the cases. An exercise without a case here adds nothing.
  for (const Exercise& exercise : exercises()) {
    std::vector<Operation> operations;
    for (const Case& c : cases) {
      if (c.exercise == &exercise) operations.push_back(c.operation);
    }
    if (!operations.empty()) parts.push_back(wording.operations(exercise, operations, name_exercise));
  }
  return both(parts);
}

}  // namespace

Wording command_line_wording() {
  return {
      .operations =
          [](const Exercise& exercise, const std::vector<Operation>& operations, bool name_exercise) {
            std::vector<std::string> names;
            for (Operation operation : operations) names.emplace_back(operation_name(operation));
            return (name_exercise ? std::string(exercise.id) + " " : "") + both(names);
          },
      .first_digits = "D1",
      .fewer_digits = [](int fewer) { return "D1 - " + std::to_string(fewer); },
      .with_first_digits =
          [](const std::vector<int>& counts) {
            std::vector<std::string> texts;
            for (int count : counts) texts.push_back(std::to_string(count));
            return "with D1 " + either(texts);
          },
      .exercise = [](const Exercise& exercise) { return std::string(exercise.id); },
  };
}

Wording page_wording() {
  return {
      .operations =
          [](const Exercise& exercise, const std::vector<Operation>& operations, bool name_exercise) {
            std::vector<std::string> labels;
            // The labels are written for the form, with a capital; inside a sentence "Division"
            // has to be "division".
            for (Operation operation : operations) labels.push_back(ascii_lowered(operation_label(operation)));
            return (name_exercise ? std::string(exercise.adjective) + " " : "") + both(labels);
          },
      .first_digits = "the digits of the first number",
      .fewer_digits =
          [](int fewer) { return fewer == 1 ? std::string("one fewer") : std::to_string(fewer) + " fewer"; },
      .with_first_digits =
          [](const std::vector<int>& counts) {
            std::vector<std::string> texts;
            for (int count : counts) texts.push_back(std::to_string(count));
            return "when the first number has " + either(texts) + " digits";
          },
      .exercise = [](const Exercise& exercise) { return ascii_lowered(exercise.label); },
  };
}

LimitSummary summarise(frame::Parameter parameter, const Wording& wording) {
  const std::vector<int> counts = first_digit_counts();
  LimitSummary summary;
  // Starts upside down, so that the first range asked for replaces both ends. If no program asks
  // for the parameter, it stays so and both texts stay empty.
  summary.bounds = {1 << 30, -(1 << 30)};
  std::map<Shape, std::vector<Case>> by_shape;
  for (const Exercise& exercise : exercises()) {
    bool asked = false;
    for (Operation operation : exercise.operations) {
      const frame::WorksheetProgram* program = program_for(exercise, operation);
      // Sheets made from descriptions have no program, and so no rules to ask.
      if (!program) continue;
      std::map<Shape, std::vector<int>> shapes;  // absolute shapes, by the digit counts that have them
      bool fixed_low = true;
      bool relative = true;
      std::optional<frame::Range> first;
      int first_count = 0;
      for (int count : counts) {
        // The digit count is the one value that varies between these questions, so a difference
        // between the answers comes from it.
        const frame::Range range = frame::accepted_range(program->rules, parameter, {operation, count, 1, 0, 3});
        if (range.low == 0 && range.high == 0) continue;  // not asked
        summary.bounds = {std::min(summary.bounds.low, range.low), std::max(summary.bounds.high, range.high),
                          range.step};
        if (!first) {
          first = range;
          first_count = count;
        }
        // Each answer is compared with the first. The rule is relative while the distance from the
        // digit count to the top stays the same: tops of 1, 2 and 3 at 2, 3 and 4 digits keep a
        // distance of 1, but tops of 3, 2 and 2 do not.
        fixed_low = fixed_low && range.low == first->low;
        relative = relative && count - range.high == first_count - first->high;
        shapes[{range.low, false, range.high}].push_back(count);
      }
      if (!first) continue;
      asked = true;
      // Has to be tried first: a rule asked at a single count would also pass as relative, having
      // nothing to differ from.
      if (shapes.size() == 1) {
        by_shape[shapes.begin()->first].push_back({&exercise, operation, {}});
      } else if (fixed_low && relative) {
        by_shape[{first->low, true, first_count - first->high}].push_back({&exercise, operation, {}});
      } else {
        // Neither fixed nor relative, so each range goes in with the counts that have it: decimal
        // addition allows 1 to 3 places at 2 digits, and 1 to 2 at 3 or 4.
        for (const auto& [shape, having] : shapes) by_shape[shape].push_back({&exercise, operation, having});
      }
    }
    if (asked) summary.asking.push_back(&exercise);
  }
  if (by_shape.empty()) return summary;
  std::vector<Shape> shapes;
  for (const auto& entry : by_shape) shapes.push_back(entry.first);
  // The sort is stable, so shapes that reach equally high keep the map's order: the smaller `low`
  // first, then fixed before relative.
  std::ranges::stable_sort(shapes,
                           [](const Shape& one, const Shape& other) { return one.highest() > other.highest(); });
  summary.widest = shape_text(shapes.front(), wording);
  const bool name_exercise = summary.asking.size() > 1;
  std::vector<std::string> narrower;
  for (std::size_t index = 1; index < shapes.size(); ++index) {
    const std::vector<Case>& cases = by_shape[shapes[index]];
    // Operations that have the shape at every count are said first. The others are gathered by
    // equal lists of counts, so that add and subtract share one "with D1 3 or 4".
    std::vector<Case> everywhere;
    std::map<std::vector<int>, std::vector<Case>> by_counts;
    for (const Case& c : cases) {
      if (c.first_digits.empty()) {
        everywhere.push_back(c);
      } else {
        by_counts[c.first_digits].push_back(c);
      }
    }
    std::vector<std::string> groups;
    if (!everywhere.empty()) groups.push_back(operations_text(everywhere, wording, name_exercise));
    for (const auto& [having, group] : by_counts) {
      groups.push_back(operations_text(group, wording, name_exercise) + " " + wording.with_first_digits(having));
    }
    std::string text = shape_text(shapes[index], wording) + " for ";
    for (std::size_t group = 0; group < groups.size(); ++group) text += (group > 0 ? ", and for " : "") + groups[group];
    narrower.push_back(text);
  }
  for (const std::string& text : narrower) summary.narrower += (summary.narrower.empty() ? "" : "; ") + text;
  return summary;
}

}  // namespace sumforge::catalogue
