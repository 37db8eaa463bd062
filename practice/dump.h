// What was drawn, as JSON for `--dump FILE.json`: one object a sheet, numbers as decimal strings.
//   [{"sheet": 235, "problems": [{"section": 1, "operation": "add", "operands": ["347", "285"],
//     "answer": "632", "remainder": null}]}]
#pragma once

#include <string>
#include <vector>

#include "practice/drawn_sheet.h"

namespace sumforge::practice {

// The sheets as a JSON array, one sheet a line, ending in a newline.
std::string dump_json(const std::vector<DrawnSheet>& sheets);

}  // namespace sumforge::practice
