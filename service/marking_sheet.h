// A practice sheet's problems as a scan reads them: where each answer's digits are written on the
// pupil's pages, and the key's digit for each.
#pragma once

#include <string>
#include <vector>

#include "practice/drawn_sheet.h"
#include "printout/practice_layout.h"
#include "scan/page_marking.h"

namespace sumforge {

struct SheetProblem {
  int page = 1;  // of the sheet, from 1
  // The place before the answer's first digit (where a digit too many would stand, to be left
  // empty), then each digit's box, with the key's digits; no boxes when the sheet's boxes do not
  // hold the key's digits one each (the problem is then left to the teacher).
  scan::ProblemBoxes boxes;
  std::string key;  // the answer's digits: the quotient's, then the remainder's
};

// The sheet's problems in its order, numbered from 1, as practice_pdf sets its pupils' pages.
std::vector<SheetProblem> sheet_problems(const practice::DrawnSheet& sheet, const PracticePageOptions& options);

}  // namespace sumforge
