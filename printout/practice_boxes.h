// Where each answer digit of a practice sheet is written on the pupils' pages, as the pages are
// printed: what a scan of the filled-in sheet is read by, and what `--dump` gives for each problem.
#pragma once

#include <vector>

#include "practice/answer_box.h"
#include "practice/drawn_sheet.h"
#include "printout/practice_layout.h"

namespace sumforge {

// For each problem of the laid-out sheet, in the sheet's order (section by section, as numbered),
// the boxes of its answer's digits, left to right: the quotient's, then the remainder's.
practice::SheetBoxes answer_boxes(const std::vector<LaidOutPage>& pages);

// The same for the sheet as practice_pdf sets its pupils' pages with `options` (not its key's).
practice::SheetBoxes answer_boxes(const practice::DrawnSheet& sheet, const PracticePageOptions& options);

}  // namespace sumforge
