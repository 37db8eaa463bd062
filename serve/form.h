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

#include "serve/worksheet_service.h"

namespace sumforge {

enum class FieldKind { choice, number, text };

struct FieldChoice {
  std::string_view value;
  std::string_view label;
};

struct FormField {
  std::string_view name;
  std::string_view label;
  FieldKind kind;
  std::span<const FieldChoice> choices = {};  // choice fields only
  int min = 0;                                // number fields: the HTML bounds, the widest the service allows
  int max = 0;
  int step = 1;
  std::string_view hint;  // what is allowed, as the page shows it beside the field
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

// The values that show `request` in the form.
FormValues form_values_of(const MakeRequest& request);

// The request in the values, each parsed and of its kind, copies at most kMaxCopiesOnTheWeb. The
// places are read for decimals only (0 for whole numbers), though a value sent must be a number.
std::variant<MakeRequest, Refusal> read_make_request(const FormValues& values);

// "LABEL: HINT", the line that says what the field allows.
std::string allowed_line(const FormField& field);

}  // namespace sumforge
