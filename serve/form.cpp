#include "serve/form.h"

#include <array>
#include <charconv>
#include <stdexcept>

namespace sumforge {
namespace {

constexpr std::array kPrograms = {FieldChoice{"whole", "Whole numbers"}, FieldChoice{"decimals", "Decimals"}};
constexpr std::array kOperations = {FieldChoice{"add", "Addition"}, FieldChoice{"subtract", "Subtraction"},
                                    FieldChoice{"multiply", "Multiplication"}, FieldChoice{"divide", "Division"}};
constexpr std::array kPapers = {FieldChoice{"letter", "Letter"}, FieldChoice{"a4", "A4"}};

constexpr std::array kFields = {
    FormField{.name = kFieldProgram,
              .label = "Numbers",
              .kind = FieldKind::choice,
              .choices = kPrograms,
              .hint = "whole numbers or decimals"},
    FormField{.name = kFieldOperation,
              .label = "Operation",
              .kind = FieldKind::choice,
              .choices = kOperations,
              .hint = "addition, subtraction, multiplication or division"},
    FormField{.name = kFieldFirstDigits,
              .label = "Digits of the first number",
              .kind = FieldKind::number,
              .min = 2,
              .max = 4,
              .hint = "2 to 4"},
    FormField{.name = kFieldSecondDigits,
              .label = "Digits of the second number",
              .kind = FieldKind::number,
              .min = 1,
              .max = 4,
              .hint = "1 to the digits of the first number; 1 to one fewer for decimal multiplication and division"},
    FormField{.name = kFieldPlaces,
              .label = "Decimal places",
              .kind = FieldKind::number,
              .min = 1,
              .max = 3,
              .hint = "decimals only: 1 to 3; 1 to 2 for division, and for addition and subtraction when the first "
                      "number has 3 or 4 digits"},
    FormField{.name = kFieldProblems,
              .label = "Problems on each sheet",
              .kind = FieldKind::number,
              .min = 3,
              .max = 99,
              .step = 3,
              .hint = "a multiple of 3 from 3 to 99"},
    FormField{.name = kFieldCopies,
              .label = "Sheets (one for each pupil, all different)",
              .kind = FieldKind::number,
              .min = 1,
              .max = kMaxCopiesOnTheWeb,
              .hint = "1 to 100 here (sumforge make takes up to 500)"},
    FormField{.name = kFieldOwner,
              .label = "Heading",
              .kind = FieldKind::text,
              .hint = "printed at the top of every sheet; may be empty"},
    FormField{
        .name = kFieldPaper, .label = "Paper", .kind = FieldKind::choice, .choices = kPapers, .hint = "Letter or A4"},
};

struct RefusedField {
  std::string_view name;
};

const std::string& value_of(const FormValues& values, std::string_view name) { return values.find(name)->second; }

std::string choice_value(const FormValues& values, std::string_view name) {
  const std::string& value = value_of(values, name);
  for (const FieldChoice& choice : form_field(name).choices) {
    if (choice.value == value) return value;
  }
  throw RefusedField{name};
}

std::optional<int> parse_whole_number(std::string_view text) {
  int number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return number;
}

int number_value(const FormValues& values, std::string_view name) {
  if (std::optional<int> number = parse_whole_number(value_of(values, name))) return *number;
  throw RefusedField{name};
}

}  // namespace

std::span<const FormField> form_fields() { return kFields; }

const FormField& form_field(std::string_view name) {
  for (const FormField& field : kFields) {
    if (field.name == name) return field;
  }
  throw std::logic_error("no form field " + std::string(name));
}

std::string allowed_line(const FormField& field) { return std::string(field.label) + ": " + std::string(field.hint); }

std::variant<FormValues, MalformedForm> read_form_values(const std::multimap<std::string, std::string>& parameters) {
  FormValues values;
  for (const auto& [name, value] : parameters) {
    bool known = false;
    for (const FormField& field : kFields) known = known || field.name == name;
    if (!known) return MalformedForm{"unknown field: " + name};
    if (!values.emplace(name, value).second) return MalformedForm{"field given twice: " + name};
  }
  for (const FormField& field : kFields) {
    if (!values.contains(field.name)) return MalformedForm{"missing field: " + std::string(field.name)};
  }
  return values;
}

FormValues form_values_of(const MakeRequest& request) {
  return {
      {std::string(kFieldProgram), request.program},
      {std::string(kFieldOperation), request.operation},
      {std::string(kFieldFirstDigits), std::to_string(request.first_digits)},
      {std::string(kFieldSecondDigits), std::to_string(request.second_digits)},
      {std::string(kFieldPlaces), request.decimal_places > 0 ? std::to_string(request.decimal_places) : "1"},
      {std::string(kFieldProblems), std::to_string(request.problems)},
      {std::string(kFieldCopies), std::to_string(request.copies)},
      {std::string(kFieldOwner), request.owner_heading},
      {std::string(kFieldPaper), request.paper},
  };
}

std::variant<MakeRequest, Refusal> read_make_request(const FormValues& values) {
  try {
    MakeRequest request;
    request.program = choice_value(values, kFieldProgram);
    request.operation = choice_value(values, kFieldOperation);
    request.first_digits = number_value(values, kFieldFirstDigits);
    request.second_digits = number_value(values, kFieldSecondDigits);
    const bool places_sent = !value_of(values, kFieldPlaces).empty();
    const int places = places_sent || request.program == "decimals" ? number_value(values, kFieldPlaces) : 0;
    request.decimal_places = request.program == "decimals" ? places : 0;
    request.problems = number_value(values, kFieldProblems);
    request.copies = number_value(values, kFieldCopies);
    if (request.copies > kMaxCopiesOnTheWeb) throw RefusedField{kFieldCopies};
    request.owner_heading = value_of(values, kFieldOwner);
    request.paper = choice_value(values, kFieldPaper);
    return request;
  } catch (const RefusedField& refused) {
    return Refusal{std::string(refused.name), allowed_line(form_field(refused.name))};
  }
}

}  // namespace sumforge
