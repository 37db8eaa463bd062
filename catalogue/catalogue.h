// The catalogue of exercises: one row for each exercise the suite offers, as the command line, the
// page, the suite's program table, the journal's labels, `log` and the manual page read it. Nothing
// else lists the exercises, their operations or the programs that print them.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/engine.h"
#include "runtime/runtime.h"

namespace sumforge::catalogue {

// A suite program that prints sets of an exercise: its description (its name, the operations it
// prints itself and its parameter rules), which the engine also starts it from.
struct SuiteProgram {
  const frame::WorksheetProgram& (*description)();
};

// The types of description that an exercise no suite program prints draws its sheets from.
enum class DescriptionType {
  practice_sheet,  // practice/description.h, as TOML; typeset by printout/practice_pages.h
};

// The journal's program for the practice sheets, as `log` shows it.
inline constexpr std::string_view kPracticeProgram = "PRACTICE";

// How an exercise that no suite program prints makes its sheets: from a description of its own
// type, which the journal keeps with each sheet under the exercise's program name.
struct DescribedSheets {
  DescriptionType type;
  std::string_view journal_program;
};

// One exercise. An exercise whose sheets no suite program prints has no programs, and makes its
// sheets from a description of its own type.
struct Exercise {
  std::string_view id;         // as `make` and the form take it: "whole", "decimals", "practice"
  std::string_view label;      // the form's choice: "Whole numbers"
  std::string_view adjective;  // before an operation's label in a hint: "decimal division"
  std::vector<Operation> operations;
  std::vector<SuiteProgram> programs;       // each printing the operations its description lists
  std::optional<DescribedSheets> described = {};  // when it has no programs
};

// Every exercise, in the order the choices show them.
std::span<const Exercise> exercises();
// The exercises that suite programs print, in the rows' order: the choices of `make PROGRAM` and of
// the page's worksheet form.
std::vector<const Exercise*> printed_exercises();
// The ids of those exercises.
std::vector<std::string> printed_exercise_ids();
// The exercise drawn from descriptions of that type.
const Exercise& described_exercise(DescriptionType type);
// The exercise with that id; none for any other text.
const Exercise* exercise_named(std::string_view id);
// The program that prints the exercise's sets of `operation`; none when no suite program prints it.
const frame::WorksheetProgram* program_for(const Exercise& exercise, Operation operation);
// The suite program of that name that prints an exercise (WHOLE, PTADDSUB, PTMULDIV); none for any other.
const frame::WorksheetProgram* worksheet_program_named(std::string_view name);
// The exercise that the suite program of that name prints, or whose sheets the journal keeps under
// that program name; none for any other name.
const Exercise* exercise_printed_by(std::string_view program);
// How the suite starts each program that prints an exercise, for the driver's table.
std::vector<ProgramEntry> suite_programs();
// The names of those programs, in the rows' order.
std::vector<std::string> program_names();

// A set as the journal's list and the page name it: the exercise and the operation, "whole divide";
// for a program that prints no exercise, its name.
std::string set_label(std::string_view program, Operation operation);

// The operation as the form labels it: "Addition", "Subtraction", "Multiplication", "Division".
std::string_view operation_label(Operation operation);

// "a", "a or b", "a, b or c": the choices of a list as a sentence says them.
std::string either(const std::vector<std::string>& choices);
// "a", "a and b", "a, b and c".
std::string both(const std::vector<std::string>& items);

// A range as a user is told it: "2 to 4", "3", "a multiple of 3 from 3 to 99".
std::string range_text(frame::Range range);

}  // namespace sumforge::catalogue
