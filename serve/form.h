// The make form: its fields with what each allows, and reading a request out of what a browser
// (or anybody) sent. Reading checks the form's shape and each value's kind; the service's check()
// is the authority on the ranges, which the hints only show.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "service/worksheet_service.h"

namespace sumforge {

enum class FieldKind { choice, number, text };

struct FieldChoice {
  std::string value;
  std::string label;
};

// A field, its choices and its hint made from the catalogue and its rules.
struct FormField {
  std::string_view name;
  std::string_view label;
  FieldKind kind;
  std::vector<FieldChoice> choices = {};  // choice fields only
  int min = 0;                            // number fields: the HTML bounds, the widest the rules allow
  int max = 0;
  int step = 1;
  std::string hint;  // what is allowed, as the page shows it beside the field
};

// Every field of the form, in the page's order.
std::span<const FormField> form_fields();
const FormField& form_field(std::string_view name);

// The field values as sent, one for each field of the form.
using FormValues = std::map<std::string, std::string, std::less<>>;

// A request made by hand that is not the form's: one line saying what is wrong.
struct MalformedForm {
  std::string message;
};

// The web takes smaller class sets than the command line, so that one request cannot keep the
// server busy for long.
inline constexpr int kMaxCopiesOnTheWeb = 100;

// The form's values out of the decoded parameters; every field exactly once, no others.
std::variant<FormValues, MalformedForm> read_form_values(const std::multimap<std::string, std::string>& parameters);

// The values that show `request` in the form; the heading in UTF-8.
FormValues form_values_of(const ClassSetOrder& request);

// The request in the values, each parsed and of its kind, copies at most kMaxCopiesOnTheWeb, the
// heading in code page 437. The places are read only for an exercise whose questions ask for them
// (0 otherwise), though a value sent must be a number.
std::variant<ClassSetOrder, Refusal> read_make_request(const FormValues& values);

// "LABEL: HINT", the line that says what the field allows.
std::string allowed_line(const FormField& field);

}  // namespace sumforge
