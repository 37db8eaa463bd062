// A class set as it is asked for: one record from the command line or the form to the class set
// made and to the journal, and what it may be, checked by the programs' rules as the catalogue
// gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/catalogue.h"

namespace sumforge {

inline constexpr frame::Range kCopies{1, 500};

// One exercise as K different sheets. `make` fills it from its options, the page from the form.
struct ClassSetOrder {
  std::string exercise = "whole";  // a catalogue id
  WorksheetParameters parameters{.problem_count = 24};
  int copies = 1;
  std::optional<std::int64_t> seed = {};  // set 1's seed; none: seeds the journal has never printed
  std::string owner_heading = {};         // code page 437, as the sheets print it
  std::string paper = "letter";           // the PDF's paper on the page: "letter" or "a4"
  std::string teacher = {};               // the account that asked for it on the page; empty at the command line

  bool operator==(const ClassSetOrder&) const = default;
};

// The values of an order, as the form names its fields; a refusal names the field at fault.
inline constexpr std::string_view kFieldProgram = "program";
inline constexpr std::string_view kFieldOperation = "operation";
inline constexpr std::string_view kFieldFirstDigits = "first_digits";
inline constexpr std::string_view kFieldSecondDigits = "second_digits";
inline constexpr std::string_view kFieldPlaces = "places";
inline constexpr std::string_view kFieldProblems = "problems";
inline constexpr std::string_view kFieldCopies = "copies";
inline constexpr std::string_view kFieldOwner = "owner";
inline constexpr std::string_view kFieldPaper = "paper";

// The field of a parameter.
std::string_view field_of(frame::Parameter parameter);

// The exercise of the order; none when the catalogue has no such exercise.
const catalogue::Exercise* exercise_of(const ClassSetOrder& order);
// The worksheet program that prints the order's sets. The order's exercise must be in the
// catalogue, with a program for its operation.
const frame::WorksheetProgram& program_for(const ClassSetOrder& order);

// A value of the order that cannot be made: its field and what the field allows there, made from
// the rules ("2 to 4", "a multiple of 3 from 3 to 99"; "0" for places an exercise does not ask).
struct OrderRefusal {
  std::string_view field;
  std::string allowed;
};
// The first refused value: the exercise, the operation, then the parameters in the order the
// program's questions ask them (by frame::refused_parameter), then the copies; none when the order
// can be made. The paper is not looked at.
std::optional<OrderRefusal> refusal(const ClassSetOrder& order);

}  // namespace sumforge
