// A problem of fractions, mixed numbers, percentages, place value or the order of operations set
// out on one line as the pupil reads it: each fraction stacked, its numerator over a bar over its
// denominator, a mixed number's whole part beside its fraction, the signs (+, −, ×, ÷, "of", %) and
// the sheet's decimal mark, then "=" and a box for the answer, which the key fills in.
#pragma once

#include <string_view>

#include "practice/drawn_sheet.h"
#include "printout/practice_layout.h"

namespace sumforge {

// The problem's line (its text, problem.text) at (0, 0), "of" written as `of` in the sheet's
// language; the same size with and without the answer.
Figure fraction_line_figure(const practice::Problem& problem, const CellSizes& sizes, const TypeMeasure& measure,
                            std::string_view of, bool answer);

}  // namespace sumforge
