// What a practice sheet's pages carry for a scanner: a Data Matrix of the sheet's code and the
// page, and four corner marks by which a scanned page is registered, all in the margins.
//
// The matrix is a square ECC 200 Data Matrix of 7.4 mm, centred at the foot of the page, its
// lower edge 19 points above the paper's; it holds the ASCII text "CODE/PAGE" (the sheet's code,
// a slash, the page of the sheet from 1: "K7QF3M/2"). The corner marks are filled squares of 8
// points, their outer corners 20 points in from each of the paper's edges.
#pragma once

#include <cairo.h>

#include "printout/practice_layout.h"

namespace sumforge {

inline constexpr double kMatrixSide = 21;        // points: 7.4 mm
inline constexpr double kMatrixAboveFoot = 19;   // points from the paper's lower edge
inline constexpr double kCornerMarkSide = 8;     // points
inline constexpr double kCornerMarkInset = 20;   // points from the paper's edges

// The matrix and corner marks of a page whose mark is not empty; nothing otherwise.
cairo_status_t draw_sheet_marks(cairo_t* context, const LaidOutPage& page);

}  // namespace sumforge
