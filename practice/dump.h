// What was drawn, as JSON for `--dump FILE.json`: one object a sheet, numbers as decimal strings,
// with the sheet's code and the pupil it is made for where it has them.
//   [{"sheet": 235, "code": "K7QF3M", "pupil": "Ada Byron", "problems": [{"section": 1, "operation": "add", "operands": ["347", "285"],
//     "answer": "632", "remainder": null, "boxes": [{"page": 1, "x": 96.5, "y": 180, "w": 20, "h": 20}]}]}]
// where the boxes of each problem's answer digits are given.
#pragma once

#include <string>
#include <vector>

#include "practice/answer_box.h"
#include "practice/drawn_sheet.h"

namespace sumforge::practice {

// The sheets as a JSON array, one sheet a line, ending in a newline.
std::string dump_json(const std::vector<DrawnSheet>& sheets);

// The same, each problem with its answer's boxes; `boxes` has one entry a sheet.
std::string dump_json(const std::vector<DrawnSheet>& sheets, const std::vector<SheetBoxes>& boxes);

}  // namespace sumforge::practice
