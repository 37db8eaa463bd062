// What line_input makes of a typed line, kept apart from the screen so that it can be tried on
// any text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sumforge {

enum class InputKind { integer, real, text };

// What line_input read: `number` for the integer and real kinds, `text` for the text kind.
struct InputValue {
  double number = 0;
  std::string text;
};

// `text` without the blanks before and after it.
std::string_view trim_blanks(std::string_view text);

// Reads a typed line as `kind` asks. Integer kind: a whole number in the 16-bit range; real kind:
// a finite decimal number; blanks around it are allowed and empty input gives 0. The text kind
// takes the line as typed. Nullopt when the line does not convert.
std::optional<InputValue> convert_input(std::string_view typed, InputKind kind);

}  // namespace sumforge
