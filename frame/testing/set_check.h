// The one answer check of a printed worksheet set, for every program's tests.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "frame/testing/printed_sheet.h"
#include "frame/worksheet.h"

namespace sumforge::testing {

// A printed set's pages, without the empty line after the form feed that closes it; checks that
// every line ends with CR LF and that the closing form feed ends the stream.
std::vector<std::vector<std::string>> read_set_pages(std::string_view printed);

// Every answer is right for its problem as printed, with the places the set prints, and the
// operands are below the digits asked for: whole numbers (no decimal places) have a second operand
// of at least 2 below the first and a remainder in division; decimal addition and subtraction a
// second operand at most the first; decimal products are exact and quotients rounded to twice the
// places. Failures are fatal to the calling test.
void check_answers(const std::map<int, PrintedProblem>& problems, const frame::WorksheetParameters& parameters);

}  // namespace sumforge::testing
