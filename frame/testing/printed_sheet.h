// Printed bytes read back as the paper shows them: lines, pages, and the problems and answers of a
// worksheet set, so that tests can check printed sets by their properties.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/rows.h"

namespace sumforge {
class Runtime;
}

namespace sumforge::testing {

// The lines of a printed stream, each without its CR LF; `unended` holds what follows the last
// CR LF (nothing when every line was ended).
struct PrintedLines {
  std::vector<std::string> lines;
  std::string unended;
};
PrintedLines split_lines(std::string_view printed);

// What `print` sends to the printer when it runs as `program` on a fresh FakePlatform, as lines:
// one row printer's output, for its layout to be checked byte for byte.
PrintedLines lines_printed_by(std::string_view program, const std::function<void(Runtime&)>& print);

// One row of problems `first` to `first` + 2 of `problems` (problem 1 at index 0) in `shapes`, as
// lines: the worksheet row or the key row.
enum class Row { worksheet, key };
PrintedLines row_printed(const frame::RowShapes& shapes, std::span<const frame::ProblemTexts> problems, int first,
                         Row row);
// The same for a program's own problems, through its texts and row shapes.
template <typename Problem>
PrintedLines row_printed(const std::vector<Problem>& problems, const frame::WorksheetParameters& parameters,
                         frame::ProblemTexts (*texts_of)(const Problem&, const frame::WorksheetParameters&),
                         frame::RowShapes (*shapes_of)(const frame::WorksheetParameters&), int first, Row row) {
  std::vector<frame::ProblemTexts> texts;
  for (const Problem& problem : problems) texts.push_back(texts_of(problem, parameters));
  return row_printed(shapes_of(parameters), texts, first, row);
}

// A printed stream split into pages at the lines that hold only a form feed. The page after a form
// feed starts with the empty line its line end makes; the last page is what follows the last form
// feed ({""} when a form feed ended the stream). A form feed inside a longer line does not split.
struct PrintedPages {
  std::vector<std::vector<std::string>> pages;
  std::string unended;        // as in PrintedLines
  int inline_form_feeds = 0;  // form feeds inside longer lines (0 when each has a line of its own)
};
PrintedPages split_pages(std::string_view printed);

// The first `count` lines of a page, or all of them when it has fewer.
std::vector<std::string> first_lines(const std::vector<std::string>& page, std::size_t count);

// A number as printed: blanks around it, commas between digit groups, maybe a point. `units` are
// its digits read as one whole number, `places` how many of them follow the point.
struct PrintedNumber {
  std::int64_t units = 0;
  int places = 0;
};
std::optional<PrintedNumber> read_printed_number(std::string_view text);

// One problem of a printed set, its numbers as printed.
struct PrintedProblem {
  // From the worksheet: rows of three problems, each "N." with the first operand and below it the
  // sign with the second; in division "N." over the rule and below it "DIVISOR )DIVIDEND".
  std::string first, second;  // for division the dividend and the divisor
  char sign = 0;              // '+', '-', 'x' or ')'
  // Columns from 0: where the sign or ")" stands, and just past each operand's last character,
  // for checks that the printer keeps its fields aligned.
  int sign_column = -1;
  int first_end = -1, second_end = -1;
  int worksheet_page = -1;   // index into the pages
  int worksheet_order = -1;  // how many problems the worksheet shows before it (at its last showing)
  int worksheet_rows = 0;    // how often the worksheet shows it (1 in a sound set)
  // From the answer key (from the line holding "ANSWER KEY" on): "N." with the answer, or in
  // whole-number division "N .  QUOTIENT ; R = REMAINDER".
  std::string answer, remainder;
  int answer_end = -1;  // the column just past the answer
  int key_page = -1;
  int key_order = -1;  // as worksheet_order, in the key
  int key_rows = 0;
};
// Every problem of the set by its number.
std::map<int, PrintedProblem> read_problems(const std::vector<std::vector<std::string>>& pages);

}  // namespace sumforge::testing
