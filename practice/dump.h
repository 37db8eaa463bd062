// What was drawn, as JSON for `--dump FILE.json`: one object a sheet, numbers as decimal strings,
// with the sheet's code and the pupil it is made for where it has them.
//   [{"sheet": 235, "code": "K7QF3M", "pupil": "Ada Byron", "problems": [{"section": 1, "operation": "add", "operands": ["347", "285"],
//     "answer": "632", "remainder": null}]}]
// A problem of a kind (practice/kinds/problem_kind.h) gives its kind, the kind's own fields, its
// line as printed and the answer: {"section": 2, "kind": "missing", "operation": "add",
// "text": "□ + 7 = 12", "answer": "5"}.
#pragma once

#include <string>
#include <vector>

#include "practice/drawn_sheet.h"

namespace sumforge::practice {

// The sheets as a JSON array, one sheet a line, ending in a newline.
std::string dump_json(const std::vector<DrawnSheet>& sheets);

}  // namespace sumforge::practice
