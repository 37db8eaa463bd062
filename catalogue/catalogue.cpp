#include "catalogue/catalogue.h"

#include <algorithm>
#include <stdexcept>

#include "ptaddsub/ptaddsub.h"
#include "ptmuldiv/ptmuldiv.h"
#include "whole/whole.h"

namespace sumforge::catalogue {

std::span<const Exercise> exercises() {
  static const std::vector<Exercise> rows = {
      {.id = "whole",
       .label = "Whole numbers",
       .adjective = "whole-number",
       .operations = {std::begin(kOperations), std::end(kOperations)},
       .programs = {{whole::description}}},
      {.id = "decimals",
       .label = "Decimals",
       .adjective = "decimal",
       .operations = {std::begin(kOperations), std::end(kOperations)},
       .programs = {{ptaddsub::description}, {ptmuldiv::description}}},
      {.id = "practice",
       .label = "Practice sheets",
       .adjective = "practice",
       .operations = {std::begin(kOperations), std::end(kOperations)},
       .programs = {},
       .described = DescribedSheets{DescriptionType::practice_sheet, kPracticeProgram}},
  };
  return rows;
}

std::vector<const Exercise*> printed_exercises() {
  std::vector<const Exercise*> printed;
  for (const Exercise& exercise : exercises()) {
    if (!exercise.programs.empty()) printed.push_back(&exercise);
  }
  return printed;
}

std::vector<std::string> printed_exercise_ids() {
  std::vector<std::string> ids;
  for (const Exercise* exercise : printed_exercises()) ids.emplace_back(exercise->id);
  return ids;
}

const Exercise& described_exercise(DescriptionType type) {
  for (const Exercise& exercise : exercises()) {
    if (exercise.described && exercise.described->type == type) return exercise;
  }
  throw std::logic_error("catalogue: no exercise of that description type");
}

const Exercise* exercise_named(std::string_view id) {
  for (const Exercise& exercise : exercises()) {
    if (exercise.id == id) return &exercise;
  }
  return nullptr;
}

const frame::WorksheetProgram* program_for(const Exercise& exercise, Operation operation) {
  for (const SuiteProgram& program : exercise.programs) {
    const frame::WorksheetProgram& description = program.description();
    if (std::ranges::find(description.operations, operation) != description.operations.end()) return &description;
  }
  return nullptr;
}

const frame::WorksheetProgram* worksheet_program_named(std::string_view name) {
  for (const Exercise& exercise : exercises()) {
    for (const SuiteProgram& program : exercise.programs) {
      if (program.description().name == name) return &program.description();
    }
  }
  return nullptr;
}

const Exercise* exercise_printed_by(std::string_view program) {
  for (const Exercise& exercise : exercises()) {
    if (exercise.described && exercise.described->journal_program == program) return &exercise;
    for (const SuiteProgram& entry : exercise.programs) {
      if (entry.description().name == program) return &exercise;
    }
  }
  return nullptr;
}

std::vector<ProgramEntry> suite_programs() {
  std::vector<ProgramEntry> entries;
  for (const Exercise& exercise : exercises()) {
    for (const SuiteProgram& program : exercise.programs) {
      entries.push_back(frame::program_entry(program.description()));
    }
  }
  return entries;
}

std::vector<std::string> program_names() {
  std::vector<std::string> names;
  for (const ProgramEntry& entry : suite_programs()) names.push_back(entry.name);
  return names;
}

std::string set_label(std::string_view program, Operation operation) {
  const Exercise* exercise = exercise_printed_by(program);
  return std::string(exercise ? exercise->id : program) + " " + std::string(operation_name(operation));
}

std::string_view operation_label(Operation operation) {
  constexpr std::string_view kLabels[] = {"Addition", "Subtraction", "Multiplication", "Division"};
  return kLabels[static_cast<int>(operation)];
}

namespace {

std::string listed(const std::vector<std::string>& items, std::string_view last_joint) {
  std::string text;
  for (std::size_t index = 0; index < items.size(); ++index) {
    if (index > 0) text += index + 1 == items.size() ? last_joint : ", ";
    text += items[index];
  }
  return text;
}

}  // namespace

std::string either(const std::vector<std::string>& choices) { return listed(choices, " or "); }

std::string both(const std::vector<std::string>& items) { return listed(items, " and "); }

std::string range_text(frame::Range range) {
  const std::string low = std::to_string(range.low);
  const std::string high = std::to_string(range.high);
  if (range.step != 1) return "a multiple of " + std::to_string(range.step) + " from " + low + " to " + high;
  return range.low == range.high ? low : low + " to " + high;
}

}  // namespace sumforge::catalogue
