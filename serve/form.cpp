/*
 * Builds the nine fields of the make form once, from the catalogue and its rules, and turns a
 * form's values into a class set order and back. Sent parameters go first through
 * read_form_values, which makes sure that every field is there exactly once, and then through
 * read_make_request, which parses each value. That order matters, because the second looks values
 * up without checking that they exist. A helper that cannot accept a value throws a RefusedField,
 * which read_make_request catches and turns into a Refusal carrying the field's own hint.
 */
#include "serve/form.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "catalogue/limits.h"
#include "runtime/ascii_case.h"
#include "runtime/cp437.h"

namespace sumforge {
namespace {

// The order of the entries is the order on the page. Names and labels are views, so they must
// point at text that lives as long as the program; choices and hints own theirs.
std::vector<FormField> make_fields() {
  std::vector<FieldChoice> exercises;
  std::vector<std::string> exercise_names;
  for (const catalogue::Exercise* exercise : catalogue::printed_exercises()) {
    exercises.push_back({std::string(exercise->id), std::string(exercise->label)});
    exercise_names.push_back(ascii_lowered(exercise->label));
  }
  std::vector<FieldChoice> operations;
  std::vector<std::string> operation_names;
  for (Operation operation : kOperations) {
    operations.push_back({std::string(operation_name(operation)), std::string(catalogue::operation_label(operation))});
    operation_names.push_back(ascii_lowered(catalogue::operation_label(operation)));
  }
  const catalogue::Wording wording = catalogue::page_wording();
  const catalogue::LimitSummary second = catalogue::summarise(frame::Parameter::second_digits, wording);
  const catalogue::LimitSummary places = catalogue::summarise(frame::Parameter::decimal_places, wording);
  std::vector<std::string> asking_places;
  for (const catalogue::Exercise* exercise : places.asking) asking_places.push_back(wording.exercise(*exercise));
  // Gives the widest range alone when nothing narrows it, otherwise both parts with a semicolon
  // between, as in "1 to 3; 1 to 2 for division".
  auto with_narrower = [](const catalogue::LimitSummary& summary) {
    return summary.widest + (summary.narrower.empty() ? "" : "; " + summary.narrower);
  };
  // The upper bound here has to be the one read_make_request enforces, so that the number box, the
  // hint and the refusal agree.
  const frame::Range web_copies{kCopies.low, kMaxCopiesOnTheWeb};
  return {
      {.name = kFieldProgram,
       .label = "Numbers",
       .kind = FieldKind::choice,
       .choices = exercises,
       .hint = catalogue::either(exercise_names)},
      {.name = kFieldOperation,
       .label = "Operation",
       .kind = FieldKind::choice,
       .choices = operations,
       .hint = catalogue::either(operation_names)},
      {.name = kFieldFirstDigits,
       .label = "Digits of the first number",
       .kind = FieldKind::number,
       .min = frame::kFirstDigits.low,
       .max = frame::kFirstDigits.high,
       .hint = catalogue::range_text(frame::kFirstDigits)},
      {.name = kFieldSecondDigits,
       .label = "Digits of the second number",
       .kind = FieldKind::number,
       .min = second.bounds.low,
       .max = second.bounds.high,
       .hint = with_narrower(second)},
      {.name = kFieldPlaces,
       .label = "Decimal places",
       .kind = FieldKind::number,
       .min = places.bounds.low,
       .max = places.bounds.high,
       .hint = catalogue::either(asking_places) + " only: " + with_narrower(places)},
      {.name = kFieldProblems,
       .label = "Problems on each sheet",
       .kind = FieldKind::number,
       .min = frame::kProblemCounts.low,
       .max = frame::kProblemCounts.high,
       .step = frame::kProblemCounts.step,
       .hint = catalogue::range_text(frame::kProblemCounts)},
      {.name = kFieldCopies,
       .label = "Sheets (one for each pupil, all different)",
       .kind = FieldKind::number,
       .min = web_copies.low,
       .max = web_copies.high,
       .hint = catalogue::range_text(web_copies) + " here (sumforge make takes up to " + std::to_string(kCopies.high) +
               ")"},
      {.name = kFieldOwner,
       .label = "Heading",
       .kind = FieldKind::text,
       .hint = "printed at the top of every sheet; may be empty"},
      {.name = kFieldPaper,
       .label = "Paper",
       .kind = FieldKind::choice,
       .choices = {{"letter", "Letter"}, {"a4", "A4"}},
       .hint = "Letter or A4"},
  };
}

// Built on the first call and kept until the program ends, so the references and spans handed out
// stay valid. The language makes that first call safe between threads.
const std::vector<FormField>& fields() {
  static const std::vector<FormField> all = make_fields();
  return all;
}

// Carries a refusal from choice_value or number_value out to read_make_request. The name is a view
// of a field name constant, so it outlives the throw.
struct RefusedField {
  std::string_view name;
};

// The field must be present: the result of find is used unchecked. Values from read_form_values
// and form_values_of hold every field.
const std::string& value_of(const FormValues& values, std::string_view name) { return values.find(name)->second; }

// Compares with the choices' values, not their labels, and exactly: "a4" passes, "A4" is refused.
std::string choice_value(const FormValues& values, std::string_view name) {
  const std::string& value = value_of(values, name);
  for (const FieldChoice& choice : form_field(name).choices) {
    if (choice.value == value) return value;
  }
  throw RefusedField{name};
}

// from_chars accepts no leading space or plus sign and reports a number too big for int; comparing
// end with the end of the text catches leftovers, so "12x" gives nothing. A minus sign is
// accepted: "-3" gives -3, and its range is left to later checks.
std::optional<int> parse_whole_number(std::string_view text) {
  int number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// Whether the exercise's questions ask for decimal places, for some operation.
bool exercise_asks_places(const catalogue::Exercise& exercise) {
  const catalogue::LimitSummary places =
      catalogue::summarise(frame::Parameter::decimal_places, catalogue::page_wording());
  // Compares addresses, so the exercise must be the catalogue's own object; a copy of it would
  // never be found.
  return std::ranges::find(places.asking, &exercise) != places.asking.end();
}

int number_value(const FormValues& values, std::string_view name) {
  if (std::optional<int> number = parse_whole_number(value_of(values, name))) return *number;
  throw RefusedField{name};
}

}  // namespace

std::span<const FormField> form_fields() { return fields(); }

// An unknown name is a mistake in the program, not in the request: read_make_request does not
// catch this exception.
const FormField& form_field(std::string_view name) {
  for (const FormField& field : fields()) {
    if (field.name == name) return field;
  }
  throw std::logic_error("no form field " + std::string(name));
}

std::string allowed_line(const FormField& field) { return std::string(field.label) + ": " + std::string(field.hint); }

std::variant<FormValues, MalformedForm> read_form_values(const std::multimap<std::string, std::string>& parameters) {
  FormValues values;
  for (const auto& [name, value] : parameters) {
    bool known = false;
    for (const FormField& field : fields()) known = known || field.name == name;
    if (!known) return MalformedForm{"unknown field: " + name};
    // emplace leaves the first value in place and reports false for a second one, so two "copies"
    // parameters end here instead of one silently winning.
    if (!values.emplace(name, value).second) return MalformedForm{"field given twice: " + name};
  }
  // An empty value counts as present; whether it is acceptable is decided when the request is
  // read.
  for (const FormField& field : fields()) {
    if (!values.contains(field.name)) return MalformedForm{"missing field: " + std::string(field.name)};
  }
  return values;
}

// Zero decimal places are shown as 1. The order still reads back the same if its exercise asks for
// no places, since read_make_request then sets them to 0 whatever the field says.
FormValues form_values_of(const ClassSetOrder& request) {
  const WorksheetParameters& parameters = request.parameters;
  return {
      {std::string(kFieldProgram), request.exercise},
      {std::string(kFieldOperation), std::string(operation_name(parameters.operation))},
      {std::string(kFieldFirstDigits), std::to_string(parameters.first_digits)},
      {std::string(kFieldSecondDigits), std::to_string(parameters.second_digits)},
      {std::string(kFieldPlaces), parameters.decimal_places > 0 ? std::to_string(parameters.decimal_places) : "1"},
      {std::string(kFieldProblems), std::to_string(parameters.problem_count)},
      {std::string(kFieldCopies), std::to_string(request.copies)},
      {std::string(kFieldOwner), cp437_to_utf8(request.owner_heading)},
      {std::string(kFieldPaper), request.paper},
  };
}

// Stops at the first value refused, so the order of the reads decides which field is reported when
// several are wrong.
std::variant<ClassSetOrder, Refusal> read_make_request(const FormValues& values) {
  try {
    ClassSetOrder request;
    WorksheetParameters& parameters = request.parameters;
    request.exercise = choice_value(values, kFieldProgram);
    // choice_value has already matched the name against the choices built from kOperations, which
    // is why the result is dereferenced unchecked; the exercise below relies on printed_exercises
    // in the same way.
    parameters.operation = *named_operation(choice_value(values, kFieldOperation));
    parameters.first_digits = number_value(values, kFieldFirstDigits);
    parameters.second_digits = number_value(values, kFieldSecondDigits);
    const catalogue::Exercise& exercise = *catalogue::exercise_named(request.exercise);
    const bool asks_places = exercise_asks_places(exercise);
    const bool places_sent = !value_of(values, kFieldPlaces).empty();
    // An exercise that asks for places needs a number, so an empty field is refused. For one that
    // does not, empty gives 0, "2" is parsed and then dropped, and "abc" is refused.
    const int places = places_sent || asks_places ? number_value(values, kFieldPlaces) : 0;
    parameters.decimal_places = asks_places ? places : 0;
    parameters.problem_count = number_value(values, kFieldProblems);
    request.copies = number_value(values, kFieldCopies);
    if (request.copies > kMaxCopiesOnTheWeb) throw RefusedField{kFieldCopies};
    request.owner_heading = text_to_cp437(value_of(values, kFieldOwner));
    request.paper = choice_value(values, kFieldPaper);
    return request;
  } catch (const RefusedField& refused) {
    return Refusal{std::string(refused.name), allowed_line(form_field(refused.name))};
  }
}

}  // namespace sumforge
