// Marking an answer typed on a screen as a teacher marks one on paper: the number is what counts,
// however it is written.
#pragma once

#include <string_view>

#include "practice/drawn_sheet.h"

namespace sumforge {

// Whether `typed` is the number `expected`: blanks around it, a leading +, trailing zeros of its
// places (7 = 7.0 = 7.00), the decimal comma (3,5) and thousands separators (12,345 12.345 12 345
// 12'345) are all taken; an empty answer, or anything that is no number, is wrong.
bool answer_right(std::string_view typed, const practice::Decimal& expected);

// Whether a problem's answer is right: its answer (a number bond's missing part) and, where it asks
// for one, its remainder in a box of its own as "3", "R3" or "r 3" (or after the answer in its box,
// "12 R3", when that one is empty).
bool problem_right(std::string_view typed_answer, std::string_view typed_remainder, const practice::Problem& problem);

}  // namespace sumforge
