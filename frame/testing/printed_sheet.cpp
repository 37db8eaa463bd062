/*
 * Turns the bytes sent to a printer back into lines, pages and numbered problems, and runs the row
 * printers on a fresh platform so that their output can be read the same way. The bytes are cut at
 * CR LF and the lines grouped at form feeds; read_problems then tries row shapes on each line
 * through a RowReader, a cursor that only moves forward. A shape gives nothing at the first piece
 * that does not match, and read_row then drops the whole line. Results gather in a map by problem
 * number, where the worksheet and the key entries of one problem meet.
 */
#include "frame/testing/printed_sheet.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>

#include "runtime/runtime.h"
#include "runtime/testing/fake_platform.h"

namespace sumforge::testing {
namespace {

// The cast is needed because std::isdigit is undefined for negative values, which bytes above 0x7F
// become where char is signed.
bool is_digit(char character) { return std::isdigit(static_cast<unsigned char>(character)) != 0; }

// A piece of a line as read, and the column (from 0) just past it.
struct Field {
  std::string text;
  int end = 0;
};

// Reads a printed line piece by piece; a piece that is not there fails, and the line is then not
// of the shape asked for. Hand-made rather than regular expressions: soak tests read thousands of
// sets.
class RowReader {
 public:
  // Only a view is kept, so the line must outlive the reader. The full size is stored because
  // rest_ shrinks and columns are counted from the line's start.
  explicit RowReader(std::string_view line) : line_size_(line.size()), rest_(line) {}

  // Asking moves the reader: blanks before the next piece are consumed, so a shape called
  // afterwards starts on a character that is not blank.
  bool at_end() {
    skip_blanks();
    return rest_.empty();
  }
  void skip_blanks() {
    while (!rest_.empty() && rest_.front() == ' ') rest_.remove_prefix(1);
  }
  // Demands at least one blank, where skip_blanks is content with none.
  bool blanks() {
    if (rest_.empty() || rest_.front() != ' ') return false;
    skip_blanks();
    return true;
  }
  // Consumes nothing when it fails, so another piece can still be tried at the same place.
  bool text(std::string_view wanted) {
    if (!rest_.starts_with(wanted)) return false;
    rest_.remove_prefix(wanted.size());
    return true;
  }
  // `wanted` as a field of its own.
  std::optional<Field> field(std::string_view wanted) {
    if (!text(wanted)) return std::nullopt;
    // The text is already consumed here, so the column is the one past it: a ")" at column 14
    // gives an end of 15.
    return Field{std::string(wanted), column()};
  }
  std::optional<Field> one_of(std::string_view characters) {
    if (rest_.empty() || characters.find(rest_.front()) == std::string_view::npos) return std::nullopt;
    return field(rest_.substr(0, 1));
  }
  // Characters of `characters`, at least one, starting with a digit.
  std::optional<Field> run_of(std::string_view characters) {
    // Without this a lone "." or "," would count as a number, since both are among the characters
    // number() allows.
    if (rest_.empty() || !is_digit(rest_.front())) return std::nullopt;
    std::size_t length = 0;
    while (length < rest_.size() && characters.find(rest_[length]) != std::string_view::npos) ++length;
    return field(rest_.substr(0, length));
  }
  std::optional<Field> digits() { return run_of("0123456789"); }
  // A problem number: a few digits.
  std::optional<Field> problem_number() {
    auto number = run_of("0123456789");
    // A longer run is refused whole, not cut to four digits; this also keeps the later std::stoi
    // within range.
    if (!number || number->text.size() > 4) return std::nullopt;
    return number;
  }
  std::optional<Field> number() { return run_of("0123456789.,"); }
  bool rule() {
    if (!text("_")) return false;
    while (text("_")) {
    }
    return true;
  }

 private:
  int column() const { return static_cast<int>(line_size_ - rest_.size()); }

  std::size_t line_size_;
  std::string_view rest_;
};

// Fields of the problems of one line: the line's shape is read for every problem in turn, and
// the line fits only when every character of it does. Empty when it does not fit.
using Fields = std::vector<Field>;
// A shape must consume something whenever it succeeds, or this loop would not end. One bad group
// discards the good ones before it, and a blank line gives an empty row too, so callers cannot
// tell the two apart.
std::vector<Fields> read_row(std::string_view line, const std::function<std::optional<Fields>(RowReader&)>& shape) {
  std::vector<Fields> row;
  RowReader reader(line);
  while (!reader.at_end()) {
    std::optional<Fields> fields = shape(reader);
    if (!fields) return {};
    row.push_back(std::move(*fields));
  }
  return row;
}

// "N." and a number: worksheet rows outside division, answer-key rows.
std::optional<Fields> numbered_value(RowReader& reader) {
  auto number = reader.problem_number();
  // The blank after the point is required, so "7.5" is not taken for problem 7 with the value 5.
  if (!number || !reader.text(".") || !reader.blanks()) return std::nullopt;
  auto value = reader.number();
  if (!value) return std::nullopt;
  return Fields{*number, *value};
}

// "N." over the rule of a division.
std::optional<Fields> numbered_rule(RowReader& reader) {
  auto number = reader.problem_number();
  if (!number || !reader.text(".") || !reader.blanks() || !reader.rule()) return std::nullopt;
  // A single field, without a value: read_problems tells division from the other operations by
  // this size.
  return Fields{*number};
}

// The sign and the second operand.
std::optional<Fields> signed_operand(RowReader& reader) {
  auto sign = reader.one_of("+-x");
  if (!sign) return std::nullopt;
  reader.skip_blanks();
  auto operand = reader.number();
  if (!operand) return std::nullopt;
  return Fields{*sign, *operand};
}

// "DIVISOR )DIVIDEND": the bracket, the dividend and the divisor.
std::optional<Fields> division_operands(RowReader& reader) {
  auto divisor = reader.number();
  if (!divisor || !reader.text(" ")) return std::nullopt;
  auto bracket = reader.field(")");
  if (!bracket) return std::nullopt;
  reader.skip_blanks();
  auto dividend = reader.number();
  if (!dividend) return std::nullopt;
  // The bracket goes first although the divisor is printed first, so that index 0 holds the sign
  // in both kinds of operand row.
  return Fields{*bracket, *dividend, *divisor};
}

// "N .  QUOTIENT ; R = REMAINDER".
std::optional<Fields> quotient_and_remainder(RowReader& reader) {
  auto number = reader.problem_number();
  // The blank before the point keeps this shape apart from numbered_value, which wants the point
  // right after the digits; no key row can fit both.
  if (!number || !reader.text(" .") || !reader.blanks()) return std::nullopt;
  auto quotient = reader.digits();
  if (!quotient || !reader.text(" ; R = ")) return std::nullopt;
  auto remainder = reader.digits();
  if (!remainder) return std::nullopt;
  return Fields{*number, *quotient, *remainder};
}

}  // namespace

// "A\r\nB" gives the line "A" and the unended text "B". A CR or LF standing alone does not end a
// line and stays in its text.
PrintedLines split_lines(std::string_view printed) {
  PrintedLines result;
  std::size_t start = 0;
  for (auto end = printed.find("\r\n"); end != std::string_view::npos; end = printed.find("\r\n", start)) {
    result.lines.emplace_back(printed.substr(start, end - start));
    start = end + 2;
  }
  result.unended = std::string(printed.substr(start));
  return result;
}

PrintedLines lines_printed_by(std::string_view program, const std::function<void(Runtime&)>& print) {
  // Declared before the runtime built on it, so it is destroyed after it.
  FakePlatform fake;
  Runtime runtime(fake, std::string(program));
  print(runtime);
  return split_lines(fake.printed);
}

PrintedLines row_printed(const frame::RowShapes& shapes, std::span<const frame::ProblemTexts> problems, int first,
                         Row row) {
  return lines_printed_by("TEST", [&](Runtime& runtime) {
    if (row == Row::key) {
      frame::print_key_row(runtime, shapes, problems, first);
    } else {
      frame::print_problem_row(runtime, shapes, problems, first);
    }
  });
}

PrintedPages split_pages(std::string_view printed) {
  PrintedLines lines = split_lines(printed);
  PrintedPages result;
  // The first page exists before any line is read, so pages.back() is valid even for an empty
  // stream.
  result.pages.emplace_back();
  for (std::string& line : lines.lines) {
    if (line == "\x0c") {
      result.pages.emplace_back(1, "");
    } else {
      // Counted before the line is moved away on the next step, which leaves its content
      // unspecified.
      result.inline_form_feeds += static_cast<int>(std::ranges::count(line, '\x0c'));
      result.pages.back().push_back(std::move(line));
    }
  }
  result.unended = std::move(lines.unended);
  return result;
}

std::vector<std::string> first_lines(const std::vector<std::string>& page, std::size_t count) {
  // The smaller of the two counts keeps the end iterator inside a short page.
  return {page.begin(), page.begin() + static_cast<std::ptrdiff_t>(std::min(count, page.size()))};
}

// "1,234.50" gives 123450 units and 2 places. Text with anything but blanks around its one number,
// such as "12 3", gives nothing, as does empty text.
std::optional<PrintedNumber> read_printed_number(std::string_view text) {
  RowReader reader(text);
  reader.skip_blanks();
  auto field = reader.number();
  if (!field || !reader.at_end()) return std::nullopt;
  const std::string& number = field->text;
  PrintedNumber result;
  const std::size_t point = number.find('.');
  // One point at most, and digit groups only left of it.
  if (point != std::string::npos && number.find_first_of(".,", point + 1) != std::string::npos) {
    return std::nullopt;
  }
  for (std::size_t at = 0; at < number.size(); ++at) {
    char character = number[at];
    if (!is_digit(character)) continue;
    // Up to this limit, ten times the units plus a digit of 9 still fits in 64 bits; a longer
    // number is refused before it can overflow.
    if (result.units > (INT64_MAX - 9) / 10) return std::nullopt;
    result.units = result.units * 10 + (character - '0');
    if (point != std::string::npos && at > point) ++result.places;
  }
  return result;
}

// Worksheet rows need two lines, the numbers and the operands below them, while a key row stands
// alone. A problem shown again overwrites its earlier texts and places, and only the row counts
// tell that it was repeated.
std::map<int, PrintedProblem> read_problems(const std::vector<std::vector<std::string>>& pages) {
  std::map<int, PrintedProblem> problems;
  bool in_key = false;
  int worksheet_shown = 0;
  int key_shown = 0;
  for (std::size_t page = 0; page < pages.size(); ++page) {
    const std::vector<std::string>& lines = pages[page];
    for (std::size_t at = 0; at < lines.size(); ++at) {
      const std::string& line = lines[at];
      // Stays set over the following pages, so the key may run on without a new heading. The
      // heading line itself fits neither key shape and adds nothing.
      if (line.find("ANSWER KEY") != std::string::npos) in_key = true;
      // The last line of a page gets an empty next line, so operands are not taken from the page
      // after it.
      const std::string_view next = at + 1 < lines.size() ? std::string_view(lines[at + 1]) : std::string_view();
      if (in_key) {
        std::vector<Fields> row = read_row(line, quotient_and_remainder);
        if (row.empty()) row = read_row(line, numbered_value);
        for (const Fields& fields : row) {
          PrintedProblem& problem = problems[std::stoi(fields[0].text)];
          problem.answer = fields[1].text;
          problem.answer_end = fields[1].end;
          if (fields.size() > 2) problem.remainder = fields[2].text;
          problem.key_page = static_cast<int>(page);
          problem.key_order = key_shown++;
          ++problem.key_rows;
        }
        continue;
      }
      // A division's number line fails this shape, because its rule is no number, and is tried as
      // numbered_rule below.
      std::vector<Fields> numbers = read_row(line, numbered_value);
      std::vector<Fields> operands;
      if (!numbers.empty()) {
        operands = read_row(next, signed_operand);
      } else {
        numbers = read_row(line, numbered_rule);
        if (numbers.empty()) continue;
        operands = read_row(next, division_operands);
      }
      for (std::size_t k = 0; k < numbers.size(); ++k) {
        PrintedProblem& problem = problems[std::stoi(numbers[k][0].text)];
        problem.worksheet_page = static_cast<int>(page);
        problem.worksheet_order = worksheet_shown++;
        ++problem.worksheet_rows;
        // Numbers and operands are paired by position. When the line below does not fit or holds
        // fewer groups, the problem is still counted, but its sign and operands are left as they
        // were.
        if (k >= operands.size()) continue;
        // Outside division the first operand stands beside the number, in division after the bracket.
        const Field& first = numbers[k].size() > 1 ? numbers[k][1] : operands[k][1];
        const Field& second = numbers[k].size() > 1 ? operands[k][1] : operands[k][2];
        problem.sign = operands[k][0].text[0];
        // The sign is one character wide, so an end of 6 means that it stands at column 5.
        problem.sign_column = operands[k][0].end - 1;
        problem.first = first.text;
        problem.first_end = first.end;
        problem.second = second.text;
        problem.second_end = second.end;
      }
    }
  }
  return problems;
}

}  // namespace sumforge::testing
