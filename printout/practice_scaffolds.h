// The scaffolds of a problem's figure and the working of a worked key, drawn over and among its
// columns: digit boxes, carry boxes and borrow marks, place-value headers, and the carries,
// borrows, partial products and long-division steps of practice/working.h. Used by the figures of
// practice_layout.h once their numbers are set out.
#pragma once

#include "practice/drawn_sheet.h"
#include "printout/practice_layout.h"

namespace sumforge {

// Where the columns of a problem's figure stand: counted from the right, 0 for the last place.
struct FigureColumns {
  CellSizes sizes{};
  double point = 0;  // the left of the decimal point's column, where the units end
  int places = 0;    // the columns right of the point
  int whole = 0;     // the columns left of it

  double left(int column) const;
};

// The rows of a vertical addition, subtraction or multiplication: the first number's row, and
// the answer's; the partial products' rows lie between the two lines above the answer.
struct ColumnRows {
  int first = 0;
  int answer = 0;
};

// The scaffolds and working of a vertical addition, subtraction or multiplication, then room over
// it for the carries and the columns' names.
void add_column_scaffolds(Figure& figure, const practice::Problem& problem, const FigureColumns& columns,
                          const ColumnRows& rows, const FigureScaffolds& scaffolds);

// The same for a long division: the quotient on row 0, the dividend on row 1, then two rows a step.
void add_division_scaffolds(Figure& figure, const practice::Problem& problem, const FigureColumns& columns,
                            const FigureScaffolds& scaffolds);

// A horizontal problem's answer boxes, drawn.
void add_answer_outlines(Figure& figure, const FigureScaffolds& scaffolds);

}  // namespace sumforge
