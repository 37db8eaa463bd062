// Marking an answer typed on a screen as a teacher marks one on paper: the number is what counts,
// however it is written.
#pragma once

#include <string_view>

#include "practice/drawn_sheet.h"

namespace sumforge {

// Whether a problem's answer is right, each number read as practice/typed_number.h reads it: its
// answer (a number bond's missing part, a kind's problem's box as its kind marks it) and, where it
// asks for one, its remainder in a box of its own as "3", "R3" or "r 3" (or after the answer in its box,
// "12 R3", when that one is empty).
bool problem_right(std::string_view typed_answer, std::string_view typed_remainder, const practice::Problem& problem);

}  // namespace sumforge
