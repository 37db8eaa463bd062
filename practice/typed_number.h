// A number typed on a screen, read as a teacher reads one written on paper: the number is what
// counts, however it is written.
#pragma once

#include <string_view>

#include "practice/drawn_sheet.h"

namespace sumforge::practice {

// Whether `typed` is the number `expected`: blanks around it, a leading +, trailing zeros of its
// places (7 = 7.0 = 7.00), the decimal comma (3,5) and thousands separators (12,345 12.345 12 345
// 12'345) are all taken; an empty answer, or anything that is no number, is wrong.
bool typed_number_is(std::string_view typed, const Decimal& expected);

}  // namespace sumforge::practice
