#include "printout/practice_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "practice/sheet_words.h"
#include "printout/fraction_figure.h"

namespace sumforge {

using practice::Decimal;
using practice::DrawnSheet;
using practice::Layout;
using practice::Problem;

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kPointsPerMillimetre = kPointsPerInch / 25.4;
// Where a line of text stands in its line's height.
constexpr double kBaselineShare = 0.78;
constexpr double kDrillDigitSize = 14;

// A number as written: its whole part ("-12") and its places ("05").
struct Written {
  std::string whole;
  std::string fraction;
};

Written written(const Decimal& number) {
  const std::string text = practice::decimal_text(number);
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return {text, ""};
  return {text.substr(0, point), text.substr(point + 1)};
}

// Whether the whole part is written in groups of three: where it has five digits or more.
bool grouped_number(const Written& parts) { return parts.whole.size() >= 5 && parts.whole.front() != '-'; }

// Whether a number's groups stand apart in its figure.
bool gapped(const Written& parts, const CellSizes& sizes) { return sizes.grouped_columns || grouped_number(parts); }

// The width of a whole part of `digits` digits, with the gaps between its groups when `gaps`.
double whole_width(std::size_t digits, const CellSizes& sizes, bool gaps) {
  const double width = static_cast<double>(digits) * sizes.digit;
  if (!gaps || digits == 0) return width;
  return width + static_cast<double>((digits - 1) / 3) * sizes.group;
}

// How many digits a number has, leading zeros left out ("0.25": 2).
int significant_digits(const Decimal& number) {
  const std::uint64_t magnitude = number.scaled < 0 ? 0 - static_cast<std::uint64_t>(number.scaled)
                                                    : static_cast<std::uint64_t>(number.scaled);
  return static_cast<int>(std::to_string(magnitude).size());
}

std::string_view sign_text(frame::Operation operation) {
  switch (operation) {
    case frame::Operation::add: return "+";
    case frame::Operation::subtract: return "\u2212";
    case frame::Operation::multiply: return "\u00d7";
    case frame::Operation::divide: return "\u00f7";
  }
  return "?";
}

// Where a row of digits stands when its row's box starts at `top`.
double row_baseline(const CellSizes& sizes, double top) { return top + (sizes.row + sizes.digit_height) / 2; }

void append_cell(CellText& text, std::string_view character, double left, double width) {
  text.text += character;
  text.left.push_back(left);
  text.width.push_back(width);
}

// A number in columns: its units end at `point` (the left of the decimal point's column), its
// places follow the point.
CellText number_cells(const Decimal& number, double point, const CellSizes& sizes, double baseline, Face face,
                      Ink ink) {
  const Written parts = written(number);
  CellText cells{.baseline = baseline, .face = face, .size = sizes.size, .ink = ink};
  const std::size_t whole = parts.whole.size();
  const bool gaps = gapped(parts, sizes);
  // Digits wider apart than a run of text, on squares or in groups, still read back as one number.
  if (sizes.squared || (gaps && whole > 3)) cells.spaced = sizes.digit;
  const bool separated = grouped_number(parts);
  for (std::size_t index = 0; index < whole; ++index) {
    const std::size_t from_units = whole - index;  // 1 for the units
    const double left = point - whole_width(from_units, sizes, gaps);
    if (separated && index > 0 && from_units % 3 == 0) {
      // Centred between the digit before and this one.
      const double middle = (point - whole_width(from_units + 1, sizes, gaps) + sizes.digit + left) / 2;
      const double width = sizes.group > 0 ? sizes.group : sizes.group_glyph;
      append_cell(cells, sizes.marks.group, middle - width / 2, width);
    }
    append_cell(cells, parts.whole.substr(index, 1), left, sizes.digit);
  }
  if (!parts.fraction.empty()) {
    // On squared paper the point sits on the line between the units' square and the tenths'.
    if (sizes.squared) {
      append_cell(cells, sizes.marks.decimal, point - sizes.point_glyph / 2, sizes.point_glyph);
    } else {
      append_cell(cells, sizes.marks.decimal, point, sizes.point);
    }
  }
  for (std::size_t index = 0; index < parts.fraction.size(); ++index) {
    append_cell(cells, parts.fraction.substr(index, 1),
                point + sizes.point + static_cast<double>(index) * sizes.digit, sizes.digit);
  }
  return cells;
}

double number_width(const Decimal& number, const CellSizes& sizes) {
  const Written parts = written(number);
  double width = whole_width(parts.whole.size(), sizes, gapped(parts, sizes));
  if (!parts.fraction.empty()) width += sizes.point + static_cast<double>(parts.fraction.size()) * sizes.digit;
  return width;
}

// Where the units of a number end when its last place ends at `right`.
double point_for_right(const Decimal& number, double right, const CellSizes& sizes) {
  const Written parts = written(number);
  if (parts.fraction.empty()) return right;
  return right - sizes.point - static_cast<double>(parts.fraction.size()) * sizes.digit;
}

CellText sign_cell(std::string_view sign, double left, const CellSizes& sizes, double baseline) {
  CellText cell{.baseline = baseline, .face = Face::digits, .size = sizes.size, .ink = Ink::print};
  append_cell(cell, sign, left, sizes.sign);
  return cell;
}

// The characters of `text` side by side, each in a cell as wide as itself.
CellText plain_cells(std::string_view text, double left, double baseline, Face face, double size, Ink ink,
                     const TypeMeasure& measure) {
  CellText cells{.baseline = baseline, .face = face, .size = size, .ink = ink};
  double x = left;
  for (std::size_t index = 0; index < text.size();) {
    std::size_t length = 1;
    while (index + length < text.size() && (static_cast<unsigned char>(text[index + length]) & 0xC0) == 0x80) {
      ++length;
    }
    const std::string_view character = text.substr(index, length);
    const double width = measure.width(character, face, size);
    append_cell(cells, character, x, width);
    x += width;
    index += length;
  }
  return cells;
}

double cells_width(const CellText& cells) {
  return cells.left.empty() ? 0 : cells.left.back() + cells.width.back() - cells.left.front();
}

CellText right_aligned_cells(std::string_view text, double right, double baseline, Face face, double size, Ink ink,
                             const TypeMeasure& measure) {
  CellText cells = plain_cells(text, 0, baseline, face, size, ink, measure);
  const double shift = right - cells_width(cells);
  for (double& left : cells.left) left += shift;
  return cells;
}

int whole_columns(const Decimal& number) { return static_cast<int>(written(number).whole.size()); }
int fraction_columns(const Decimal& number) { return static_cast<int>(written(number).fraction.size()); }

Grid squares_under(const Figure& figure, const CellSizes& sizes) {
  return Grid{.left = 0,
              .top = 0,
              .columns = static_cast<int>(std::lround(figure.width / sizes.digit)),
              .rows = static_cast<int>(std::lround(figure.height / sizes.row)),
              .side = sizes.digit};
}

// A number as a kind's text writes it, "4.7"; none for a word that is not one.
std::optional<Decimal> text_number(std::string_view word) {
  const std::size_t point = word.find('.');
  std::string digits(word.substr(0, point));
  if (point != std::string_view::npos) digits += word.substr(point + 1);
  const int places = point == std::string_view::npos ? 0 : static_cast<int>(word.size() - point - 1);
  std::int64_t scaled = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), scaled);
  if (digits.empty() || digits.size() > 18 || point == 0 || error != std::errc{} || end != digits.data() + digits.size() ||
      !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return Decimal{scaled, places};
}

std::string answer_text(const Problem& problem, const practice::NumberMarks& marks) {
  if (!problem.kind.empty()) {
    const std::optional<Decimal> number = text_number(problem.answer_text);
    return number ? practice::sheet_number_text(*number, marks) : problem.answer_text;
  }
  if (problem.missing_part) return practice::sheet_number_text(problem.second, marks);
  std::string text = practice::sheet_number_text(problem.answer, marks);
  if (problem.remainder) text += " R " + practice::sheet_number_text(*problem.remainder, marks);
  return text;
}

// The sheet's marks for its numbers.
practice::NumberMarks sheet_marks(const DrawnSheet& sheet) { return practice::number_marks(sheet.language, sheet.decimal); }

// A word of the sheet's, in its language.
std::string word(const DrawnSheet& sheet, std::string_view english) { return practice::sheet_word(sheet.language, english); }

// "Sheet 12 · page 2" in the sheet's language.
std::string sheet_page_text(const DrawnSheet& sheet, std::size_t page) {
  return word(sheet, "Sheet") + " " + std::to_string(sheet.sheet_number) + " \u00b7 " + word(sheet, "page") + " " +
         std::to_string(page);
}

// "Column addition (continued)" in the sheet's language.
std::string continued_text(const DrawnSheet& sheet, const std::string& text) {
  return text + " (" + word(sheet, "continued") + ")";
}

// Pages being filled, one after another.
class PageFiller {
 public:
  PageFiller(PaperSize paper, int sheet_number) : paper_(paper), sheet_number_(sheet_number) {}

  LaidOutPage& start_page() {
    pages_.push_back(LaidOutPage{.sheet_number = sheet_number_, .width = paper_.width, .height = paper_.height});
    return pages_.back();
  }
  LaidOutPage& page() { return pages_.back(); }
  int page_count() const { return static_cast<int>(pages_.size()); }
  double bottom() const { return paper_.height - kPageMargin; }
  double left() const { return kPageMargin; }
  double right() const { return paper_.width - kPageMargin; }
  std::vector<LaidOutPage> take() { return std::move(pages_); }

 private:
  PaperSize paper_;
  int sheet_number_;
  std::vector<LaidOutPage> pages_;
};

TextLine text_line(std::string text, double x, double baseline, Align align, Face face, double size,
                   Ink ink = Ink::print) {
  return TextLine{.text = std::move(text), .x = x, .baseline = baseline, .align = align, .face = face, .size = size,
                  .ink = ink};
}

// "Name ______": the label and its line, from `left` to `right`; returns where the line starts.
double field(Figure& ink, std::string label, double left, double right, double baseline, const PageProfile& profile,
             const TypeMeasure& measure) {
  const double start = left + measure.width(label + " ", Face::text, profile.text_size);
  ink.lines.push_back(text_line(std::move(label), left, baseline, Align::left, Face::text, profile.text_size));
  ink.rules.push_back(Rule{.x0 = start, .y0 = baseline + 2, .x1 = right, .y1 = baseline + 2, .width = 0.6});
  return start;
}

// `lead` and the items, comma-separated, broken into lines of at most `width`, an item never split.
std::vector<std::string> listed_lines(const std::string& lead, const std::vector<std::string>& items, double width,
                                      Face face, double size, const TypeMeasure& measure) {
  std::vector<std::string> lines{lead};
  for (std::size_t index = 0; index < items.size(); ++index) {
    const std::string item = items[index] + (index + 1 < items.size() ? "," : "");
    std::string& line = lines.back();
    const bool starts_line = line.empty() || (lines.size() == 1 && line == lead);
    if (starts_line || measure.width(line + " " + item, face, size) <= width) {
      line += (starts_line ? "" : " ") + item;
    } else {
      lines.push_back(item);
    }
  }
  return lines;
}

int problem_count(const DrawnSheet& sheet) {
  int count = 0;
  for (const practice::DrawnSection& section : sheet.sections) count += static_cast<int>(section.problems.size());
  return count;
}

// The first page's header; returns where the sections may start.
double first_header(Figure& ink, const DrawnSheet& sheet, const PracticePageOptions& options,
                    const PageProfile& profile, const TypeMeasure& measure, double left, double right) {
  const double text_line_height = measure.line_height(Face::text, profile.text_size);
  const double title_line_height = measure.line_height(Face::title, profile.title_size);
  double y = kPageMargin;
  double baseline = y + text_line_height * kBaselineShare;
  ink.lines.push_back(text_line(sheet.heading, left, baseline, Align::left, Face::text, profile.text_size));
  ink.lines.push_back(text_line(sheet_label(sheet), right, baseline, Align::right, Face::text_bold, profile.text_size));
  y += text_line_height;
  baseline = y + title_line_height * kBaselineShare;
  ink.lines.push_back(text_line(word(sheet, sheet.title), left, baseline, Align::left, Face::title, profile.title_size));
  if (options.answers) {
    ink.lines.push_back(text_line(word(sheet, "Answer key"), right, baseline, Align::right, Face::title,
                                  profile.title_size, Ink::answer));
  }
  y += title_line_height * 1.2;

  const double width = right - left;
  const double gap = profile.text_size;
  baseline = y + text_line_height * 1.1;
  const double name_start = field(ink, word(sheet, "Name"), left, left + width * 0.5 - gap, baseline, profile, measure);
  // A sheet made for a pupil prints their name; a set made for no one, the options' name.
  const std::string& name = sheet.pupil.empty() ? options.pupil_name : sheet.pupil;
  if (!name.empty()) {
    ink.lines.push_back(text_line(name, name_start + profile.text_size * 0.3, baseline, Align::left,
                                  Face::text, profile.text_size));
  }
  const double class_end = left + width * 0.72 - gap;
  const double class_start = field(ink, word(sheet, "Class"), left + width * 0.5, class_end, baseline, profile, measure);
  if (!sheet.pupil_class.empty()) {
    // A long class name is set smaller rather than run into the Date field.
    const double room = class_end - class_start - profile.text_size * 0.3;
    const double natural = measure.width(sheet.pupil_class, Face::text, profile.text_size);
    const double size = natural > room ? profile.text_size * room / natural : profile.text_size;
    ink.lines.push_back(text_line(sheet.pupil_class, class_start + profile.text_size * 0.3, baseline, Align::left,
                                  Face::text, size));
  }
  field(ink, word(sheet, "Date"), left + width * 0.72, right, baseline, profile, measure);
  y += text_line_height * 1.7;
  if (options.score_fields) {
    baseline = y + text_line_height * 1.1;
    field(ink, word(sheet, "Time"), left, left + width * 0.28 - gap, baseline, profile, measure);
    // Room for a score of three digits whatever the print size.
    const double correct_end = left + width * 0.64 - gap - measure.width(" / 000", Face::text, profile.text_size);
    field(ink, word(sheet, "Correct"), left + width * 0.28, correct_end, baseline, profile, measure);
    ink.lines.push_back(text_line(" / " + std::to_string(problem_count(sheet)), correct_end, baseline, Align::left,
                                  Face::text, profile.text_size));
    y += text_line_height * 1.7;
  }
  ink.rules.push_back(Rule{.x0 = left, .y0 = y, .x1 = right, .y1 = y, .width = 0.6, .ink = Ink::faint});
  return y + profile.section_gap * 0.6;
}

// The header of the pages after the first.
double continued_header(Figure& ink, const std::string& title, const std::string& right_text,
                        const PageProfile& profile, const TypeMeasure& measure, double left, double right) {
  const double text_line_height = measure.line_height(Face::text, profile.text_size);
  const double baseline = kPageMargin + text_line_height * kBaselineShare;
  ink.lines.push_back(text_line(title, left, baseline, Align::left, Face::text, profile.text_size, Ink::faint));
  ink.lines.push_back(text_line(right_text, right, baseline, Align::right, Face::text, profile.text_size, Ink::faint));
  const double y = kPageMargin + text_line_height * 1.3;
  ink.rules.push_back(Rule{.x0 = left, .y0 = y, .x1 = right, .y1 = y, .width = 0.6, .ink = Ink::faint});
  return y + profile.section_gap * 0.6;
}

Figure problem_figure(const Problem& problem, const practice::DrawnSection& section, const TypeMeasure& measure,
                      const PageProfile& profile, const CellSizes& plain, const HorizontalColumns& columns,
                      bool answer) {
  if (section.form == practice::ProblemForm::line_with_box) return box_line_figure(problem, plain, answer);
  if (section.layout == Layout::horizontal) return horizontal_figure(problem, plain, columns, answer);
  const bool squared = section.squared_paper && worked_long(problem, section.layout);
  const CellSizes sizes = squared ? cell_sizes(measure, profile, true, plain.marks) : plain;
  return problem.operation == frame::Operation::divide ? division_figure(problem, sizes, answer)
                                                       : vertical_figure(problem, sizes, answer);
}

}  // namespace

void Figure::add(const Figure& other, double x, double y) {
  for (Grid grid : other.grids) {
    grid.left += x;
    grid.top += y;
    grids.push_back(grid);
  }
  for (Rule rule : other.rules) {
    rule.x0 += x;
    rule.x1 += x;
    rule.y0 += y;
    rule.y1 += y;
    rules.push_back(rule);
  }
  for (Bracket bracket : other.brackets) {
    bracket.x += x;
    bracket.right += x;
    bracket.top += y;
    bracket.bottom += y;
    brackets.push_back(bracket);
  }
  for (CellText text : other.cells) {
    for (double& left : text.left) left += x;
    text.baseline += y;
    cells.push_back(std::move(text));
  }
  for (TextLine line : other.lines) {
    line.x += x;
    line.baseline += y;
    lines.push_back(std::move(line));
  }
}

PageProfile page_profile(practice::PrintSize size) {
  if (size == practice::PrintSize::large) {
    return PageProfile{.digit_size = 24,
                       .text_size = 16,
                       .title_size = 22,
                       .label_size = 13,
                       .row_gap = 34,
                       .column_gap = 40,
                       .section_gap = 28,
                       .rule = 1.5,
                       .most_vertical = 3,
                       .most_horizontal = 2};
  }
  return PageProfile{.digit_size = 16,
                     .text_size = 11,
                     .title_size = 16,
                     .label_size = 9,
                     .row_gap = 22,
                     .column_gap = 18,
                     .section_gap = 18,
                     .rule = 1,
                     .most_vertical = 5,
                     .most_horizontal = 3};
}

CellSizes cell_sizes(const TypeMeasure& measure, const PageProfile& profile, bool squared,
                     const practice::NumberMarks& marks) {
  const double size = profile.digit_size;
  double digit = 0;
  for (char c = '0'; c <= '9'; ++c) digit = std::max(digit, measure.width(std::string(1, c), Face::digits, size));
  double sign = 0;
  for (std::string_view text : {"+", "\u2212", "\u00d7", "\u00f7", "=", "R"}) {
    sign = std::max(sign, measure.width(text, Face::digits, size));
  }
  CellSizes sizes{.point_glyph = measure.width(marks.decimal, Face::digits, size),
                  .digit_height = measure.digit_height(Face::digits, size),
                  .size = size,
                  .rule = profile.rule,
                  .squared = squared,
                  .marks = marks,
                  .group_glyph = measure.width(marks.group, Face::digits, size)};
  // A gap between groups that shows even when the separator is a thin space.
  if (!squared) sizes.group = std::max(sizes.group_glyph, digit * 0.4);
  if (squared) {
    // One digit a square, a little larger than the digit itself; the operators have squares too.
    const double side = std::round(size * 1.25 * 4) / 4;
    sizes.digit = side;
    sizes.point = 0;
    sizes.sign = side;
    sizes.gap = 0;
    sizes.row = side;
  } else {
    sizes.digit = digit;
    sizes.point = sizes.point_glyph;
    sizes.sign = sign;
    sizes.gap = size * 0.3;
    sizes.row = size * 1.35;
  }
  return sizes;
}

HorizontalColumns horizontal_columns(const std::vector<Problem>& problems, const CellSizes& sizes) {
  HorizontalColumns columns;
  for (const Problem& problem : problems) {
    columns.first = std::max(columns.first, number_width(problem.first, sizes));
    columns.second = std::max(columns.second, number_width(problem.second, sizes));
    columns.answer = std::max(columns.answer, number_width(problem.answer, sizes));
    if (problem.remainder) columns.remainder = std::max(columns.remainder, number_width(*problem.remainder, sizes));
  }
  return columns;
}

bool worked_long(const Problem& problem, Layout layout) {
  if (layout != Layout::vertical) return false;
  if (problem.operation == frame::Operation::divide) return true;
  return problem.operation == frame::Operation::multiply && significant_digits(problem.second) >= 2;
}

// The sizes for one problem's figure: its numbers' groups apart in every row where one of them is
// grouped.
CellSizes figure_sizes(const Problem& problem, const CellSizes& given) {
  CellSizes sizes = given;
  for (const Decimal* number : {&problem.first, &problem.second, &problem.answer}) {
    sizes.grouped_columns = sizes.grouped_columns || grouped_number(written(*number));
  }
  if (problem.remainder) sizes.grouped_columns = sizes.grouped_columns || grouped_number(written(*problem.remainder));
  return sizes;
}

// The width of the whole digits of a column of the figure.
double columns_width(int digits, const CellSizes& sizes) {
  return whole_width(static_cast<std::size_t>(std::max(digits, 0)), sizes, sizes.grouped_columns);
}

Figure vertical_figure(const Problem& problem, const CellSizes& given, bool answer) {
  const CellSizes sizes = figure_sizes(problem, given);
  // The operator stands left of the wider operand; a sum's carried digit goes under it, as a
  // teacher writes it, and a wider product widens the columns.
  const int whole = std::max({whole_columns(problem.first), whole_columns(problem.second),
                              whole_columns(problem.answer) - 1});
  const int places = std::max({fraction_columns(problem.first), fraction_columns(problem.second),
                               fraction_columns(problem.answer)});
  const double point = std::max(sizes.sign + sizes.gap, sizes.digit) + columns_width(whole, sizes);
  const double right = point + (places > 0 ? sizes.point + places * sizes.digit : 0);
  // Long multiplication leaves a row for each partial product, then a second line for their sum.
  const int partial_rows = worked_long(problem, Layout::vertical) ? significant_digits(problem.second) : 0;
  const int answer_row = 2 + partial_rows;

  Figure figure;
  figure.width = right;
  figure.height = (answer_row + 1) * sizes.row;
  figure.first_baseline = row_baseline(sizes, 0);
  figure.cells.push_back(number_cells(problem.first, point, sizes, figure.first_baseline, Face::digits, Ink::print));
  const double second_baseline = row_baseline(sizes, sizes.row);
  figure.cells.push_back(sign_cell(sign_text(problem.operation), 0, sizes, second_baseline));
  figure.cells.push_back(number_cells(problem.second, point, sizes, second_baseline, Face::digits, Ink::print));
  for (int line_row : {2, answer_row}) {
    const double y = line_row * sizes.row;
    figure.rules.push_back(Rule{.x0 = 0, .y0 = y, .x1 = right, .y1 = y, .width = sizes.rule});
    if (partial_rows == 0) break;
  }
  if (answer) {
    figure.cells.push_back(number_cells(problem.answer, point, sizes, row_baseline(sizes, answer_row * sizes.row),
                                        Face::digits_bold, Ink::answer));
  }
  if (sizes.squared) figure.grids.push_back(squares_under(figure, sizes));
  return figure;
}

Figure division_figure(const Problem& problem, const CellSizes& given, bool answer) {
  const CellSizes sizes = figure_sizes(problem, given);
  const Decimal& divisor = problem.second;
  const Decimal& dividend = problem.first;
  const double divisor_point = columns_width(whole_columns(divisor), sizes);
  const double divisor_right =
      divisor_point + (fraction_columns(divisor) > 0 ? sizes.point + fraction_columns(divisor) * sizes.digit : 0);
  // The bracket has a column of its own: a square on squared paper.
  const double bracket_width = sizes.squared ? sizes.digit : sizes.digit * 0.8;
  const double bracket_x = divisor_right + bracket_width * (sizes.squared ? 0.3 : 0.25);
  const double start = divisor_right + bracket_width;
  const int whole = std::max(whole_columns(dividend), whole_columns(problem.answer));
  const int places = std::max(fraction_columns(dividend), fraction_columns(problem.answer));
  const double point = start + columns_width(whole, sizes);
  const double right = point + (places > 0 ? sizes.point + places * sizes.digit : 0);
  // Each digit of the quotient takes two rows of working: the product taken away, and what is left.
  const int working_rows = 2 * significant_digits(problem.answer);

  Figure figure;
  figure.width = right;
  figure.height = (2 + working_rows) * sizes.row;
  const double quotient_baseline = row_baseline(sizes, 0);
  const double dividend_baseline = row_baseline(sizes, sizes.row);
  figure.first_baseline = dividend_baseline;
  figure.cells.push_back(number_cells(divisor, divisor_point, sizes, dividend_baseline, Face::digits, Ink::print));
  figure.cells.push_back(number_cells(dividend, point, sizes, dividend_baseline, Face::digits, Ink::print));
  const double overhang = sizes.squared ? 0 : sizes.digit * 0.2;
  figure.brackets.push_back(Bracket{.x = bracket_x,
                                    .top = sizes.row,
                                    .bottom = sizes.squared ? 2 * sizes.row : sizes.row * 1.95,
                                    .right = right + overhang,
                                    .bow = bracket_width * (sizes.squared ? 0.4 : 0.45),
                                    .width = sizes.rule});
  if (problem.remainder) {
    // Room beside the quotient for "R" and the remainder, which is never wider than the divisor.
    const double remainder_left = right + (sizes.squared ? 0 : sizes.gap * 2);
    const double remainder_point =
        remainder_left + sizes.sign + sizes.gap +
        columns_width(std::max(whole_columns(divisor), whole_columns(*problem.remainder)), sizes);
    figure.width = remainder_point;
    if (answer) {
      figure.cells.push_back(sign_cell("R", remainder_left, sizes, quotient_baseline));
      figure.cells.back().ink = Ink::answer;
      figure.cells.back().face = Face::digits_bold;
      figure.cells.push_back(number_cells(*problem.remainder, point_for_right(*problem.remainder, remainder_point, sizes),
                                          sizes, quotient_baseline, Face::digits_bold, Ink::answer));
    }
  }
  if (answer) {
    figure.cells.push_back(
        number_cells(problem.answer, point, sizes, quotient_baseline, Face::digits_bold, Ink::answer));
  }
  if (sizes.squared) figure.grids.push_back(squares_under(figure, sizes));
  return figure;
}

Figure horizontal_figure(const Problem& problem, const CellSizes& sizes, const HorizontalColumns& columns,
                         bool answer) {
  Figure figure;
  const double baseline = row_baseline(sizes, 0);
  figure.first_baseline = baseline;
  figure.height = sizes.row;
  figure.cells.push_back(number_cells(problem.first, point_for_right(problem.first, columns.first, sizes), sizes,
                                      baseline, Face::digits, Ink::print));
  double x = columns.first + sizes.gap;
  figure.cells.push_back(sign_cell(sign_text(problem.operation), x, sizes, baseline));
  x += sizes.sign + sizes.gap;
  const double second_right = x + columns.second;
  figure.cells.push_back(number_cells(problem.second, point_for_right(problem.second, second_right, sizes), sizes,
                                      baseline, Face::digits, Ink::print));
  x = second_right + sizes.gap;
  figure.cells.push_back(sign_cell("=", x, sizes, baseline));
  x += sizes.sign + sizes.gap;

  // The blank to write on: a line a little under the baseline, with room to spare.
  const double line_y = baseline + sizes.row * 0.2;
  const double inset = sizes.digit * 0.4;
  const auto blank = [&](const Decimal& value, double length) {
    figure.rules.push_back(Rule{.x0 = x, .y0 = line_y, .x1 = x + length, .y1 = line_y, .width = sizes.rule * 0.7});
    if (answer) {
      figure.cells.push_back(number_cells(value, point_for_right(value, x + inset + number_width(value, sizes), sizes),
                                          sizes, baseline, Face::digits_bold, Ink::answer));
    }
    x += length;
  };
  blank(problem.answer, std::max(columns.answer + 2 * inset, 3 * sizes.digit));
  if (problem.remainder) {
    x += sizes.gap;
    figure.cells.push_back(sign_cell("R", x, sizes, baseline));
    x += sizes.sign + sizes.gap;
    blank(*problem.remainder, std::max(columns.remainder + 2 * inset, 2 * sizes.digit));
  }
  figure.width = x;
  return figure;
}

Figure drill_figure(const Problem& problem, const CellSizes& sizes, const HorizontalColumns& columns, bool answer) {
  if (!problem.missing_part) return horizontal_figure(problem, sizes, columns, answer);
  Figure figure;
  const double baseline = row_baseline(sizes, 0);
  figure.first_baseline = baseline;
  figure.height = sizes.row;
  figure.cells.push_back(number_cells(problem.first, point_for_right(problem.first, columns.first, sizes), sizes,
                                      baseline, Face::digits, Ink::print));
  double x = columns.first + sizes.gap;
  figure.cells.push_back(sign_cell(sign_text(problem.operation), x, sizes, baseline));
  x += sizes.sign + sizes.gap;
  // The blank is as long as a horizontal problem's answer line, so that the signs stand in
  // columns down a page of bonds.
  const double inset = sizes.digit * 0.4;
  const double length = std::max(columns.second + 2 * inset, 3 * sizes.digit);
  const double line_y = baseline + sizes.row * 0.2;
  figure.rules.push_back(Rule{.x0 = x, .y0 = line_y, .x1 = x + length, .y1 = line_y, .width = sizes.rule * 0.7});
  if (answer) {
    figure.cells.push_back(number_cells(problem.second,
                                        point_for_right(problem.second, x + inset + number_width(problem.second, sizes),
                                                        sizes),
                                        sizes, baseline, Face::digits_bold, Ink::answer));
  }
  x += length + sizes.gap;
  figure.cells.push_back(sign_cell("=", x, sizes, baseline));
  x += sizes.sign + sizes.gap;
  figure.cells.push_back(number_cells(problem.answer, point_for_right(problem.answer, x + columns.answer, sizes), sizes,
                                      baseline, Face::digits, Ink::print));
  figure.width = x + columns.answer;
  return figure;
}

Figure box_line_figure(const Problem& problem, const CellSizes& sizes, bool answer) {
  Figure figure;
  const double baseline = row_baseline(sizes, 0);
  figure.first_baseline = baseline;
  figure.height = sizes.row;
  const double inset = sizes.digit * 0.4;
  const std::optional<Decimal> filled = text_number(problem.answer_text);
  double x = 0;
  for (std::size_t start = 0; start < problem.text.size();) {
    const std::size_t end = std::min(problem.text.find(' ', start), problem.text.size());
    const std::string_view word = std::string_view(problem.text).substr(start, end - start);
    start = end + 1;
    if (x > 0) x += sizes.gap;
    if (word == practice::kBox) {
      const double width = std::max((filled ? number_width(*filled, sizes) : 0) + 2 * inset, 3 * sizes.digit);
      const double top = baseline - sizes.digit_height - sizes.row * 0.15;
      const double bottom = baseline + sizes.row * 0.2;
      const double line = sizes.rule * 0.7;
      figure.rules.push_back(Rule{.x0 = x, .y0 = top, .x1 = x + width, .y1 = top, .width = line});
      figure.rules.push_back(Rule{.x0 = x, .y0 = bottom, .x1 = x + width, .y1 = bottom, .width = line});
      figure.rules.push_back(Rule{.x0 = x, .y0 = top, .x1 = x, .y1 = bottom, .width = line});
      figure.rules.push_back(Rule{.x0 = x + width, .y0 = top, .x1 = x + width, .y1 = bottom, .width = line});
      if (answer && filled) {
        const double right = x + (width + number_width(*filled, sizes)) / 2;
        figure.cells.push_back(number_cells(*filled, point_for_right(*filled, right, sizes), sizes, baseline,
                                            Face::digits_bold, Ink::answer));
      }
      x += width;
    } else if (const std::optional<Decimal> number = text_number(word)) {
      const double width = number_width(*number, sizes);
      figure.cells.push_back(number_cells(*number, point_for_right(*number, x + width, sizes), sizes, baseline,
                                          Face::digits, Ink::print));
      x += width;
    } else if (std::ranges::count_if(word, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }) <= 1) {
      figure.cells.push_back(sign_cell(word, x, sizes, baseline));
      x += sizes.sign;
    } else {
      // A word such as "3/4" or "25%": each character in a digit's cell.
      CellText cells{.baseline = baseline, .face = Face::digits, .size = sizes.size, .ink = Ink::print};
      for (std::size_t at = 0; at < word.size();) {
        std::size_t length = 1;
        while (at + length < word.size() && (static_cast<unsigned char>(word[at + length]) & 0xC0) == 0x80) ++length;
        append_cell(cells, word.substr(at, length), x, sizes.digit);
        x += sizes.digit;
        at += length;
      }
      figure.cells.push_back(std::move(cells));
    }
  }
  figure.width = x;
  return figure;
}

PaperSize paper_size(Paper paper) {
  if (paper == Paper::a4) return {210 * kPointsPerMillimetre, 297 * kPointsPerMillimetre};
  return {8.5 * kPointsPerInch, 11 * kPointsPerInch};
}

namespace {

// A drill's facts in a compact grid, numbered down each column: as many columns as they need, up
// to as many as fit (five at most); the rows spread over the page they fill, closer than a
// sheet's rows where there are many.
std::vector<LaidOutPage> lay_out_drill(const DrawnSheet& sheet, const PracticePageOptions& options,
                                       const TypeMeasure& measure) {
  const practice::DrawnSection& section = sheet.sections.front();
  PageProfile profile = page_profile(sheet.size);
  // A hundred facts in four columns on one page: a drill's digits are a little smaller in normal
  // print, as on the drill sheets teachers know; large print keeps its own.
  if (sheet.size == practice::PrintSize::normal) profile.digit_size = kDrillDigitSize;
  const CellSizes sizes = cell_sizes(measure, profile, false, sheet_marks(sheet));
  PageFiller pages(paper_size(options.paper), sheet.sheet_number);
  const double left = pages.left();
  const double right = pages.right();
  PracticePageOptions with_scores = options;
  with_scores.score_fields = true;
  double y = first_header(pages.start_page().ink, sheet, with_scores, profile, measure, left, right);
  if (!section.instruction.empty()) {
    const double instruction_height = measure.line_height(Face::text_bold, profile.text_size) * 1.3;
    pages.page().ink.lines.push_back(
        text_line(word(sheet, section.instruction), left, y + instruction_height * 0.7, Align::left, Face::text_bold,
                  profile.text_size));
    y += instruction_height;
  }

  const HorizontalColumns columns = horizontal_columns(section.problems, sizes);
  std::vector<Figure> figures;
  double widest = 0;
  for (const Problem& problem : section.problems) {
    figures.push_back(drill_figure(problem, sizes, columns, options.answers));
    widest = std::max(widest, figures.back().width);
  }
  const auto count = static_cast<int>(figures.size());
  const double label_width =
      measure.width(std::to_string(count) + ".", Face::label, profile.label_size) + sizes.digit * 0.5;
  const double slot_width = label_width + widest;
  const double width = right - left;
  const double column_gap = profile.digit_size * 0.6;  // the facts' numbers keep the columns apart
  const int most_across = std::clamp(static_cast<int>((width + column_gap) / (slot_width + column_gap)), 1, 5);
  const double closest = sizes.row + profile.digit_size * 0.12;  // room under each answer line
  const double widest_apart = sizes.row + profile.row_gap * 0.6;
  // As few columns as hold the facts on the first page at the widest spacing, so that a short
  // drill has long columns rather than a band across the top of the page.
  const int spread_rows = std::max(1, static_cast<int>((pages.bottom() - y - sizes.row) / widest_apart) + 1);
  const int across = std::clamp((count + spread_rows - 1) / spread_rows, 1, most_across);
  const double pitch_across = width / across;

  int placed = 0;
  while (placed < count) {
    if (placed > 0) {
      y = continued_header(pages.start_page().ink, continued_text(sheet, word(sheet, sheet.title)),
                           sheet_page_text(sheet, pages.page_count()), profile, measure, left, right);
    }
    const double room = pages.bottom() - y;
    const int most_rows = std::max(1, static_cast<int>((room - sizes.row) / closest) + 1);
    const int on_page = std::min(count - placed, most_rows * across);
    const int rows = (on_page + across - 1) / across;
    const double pitch = rows > 1 ? std::min(widest_apart, (room - sizes.row) / (rows - 1)) : widest_apart;
    pages.page().sections.push_back(PlacedSection{.section = 0, .top = y, .continued = placed > 0});
    for (int at = 0; at < on_page; ++at) {
      const int index = placed + at;
      const Figure& figure = figures[static_cast<std::size_t>(index)];
      const double slot_left = left + (at / rows) * pitch_across;
      const double top = y + (at % rows) * pitch;
      pages.page().ink.cells.push_back(right_aligned_cells(std::to_string(index + 1) + ".",
                                                           slot_left + label_width - sizes.digit * 0.5,
                                                           top + figure.first_baseline, Face::label, profile.label_size,
                                                           Ink::faint, measure));
      pages.page().ink.add(figure, slot_left + label_width, top);
      pages.page().problems.push_back(PlacedProblem{.section = 0,
                                                    .index = index,
                                                    .left = slot_left + label_width,
                                                    .top = top,
                                                    .width = figure.width,
                                                    .height = figure.height});
    }
    placed += on_page;
  }
  return pages.take();
}

}  // namespace

std::string sheet_label(const DrawnSheet& sheet) {
  const std::string number = word(sheet, "Sheet") + " " + std::to_string(sheet.sheet_number);
  return sheet.code.empty() ? number : number + " \u00b7 " + word(sheet, "Code") + " " + sheet.code;
}

std::vector<LaidOutPage> lay_out_sheet(const DrawnSheet& sheet, const PracticePageOptions& options,
                                       const TypeMeasure& measure) {
  if (sheet.sections.size() == 1 && sheet.sections.front().drill) return lay_out_drill(sheet, options, measure);
  const PageProfile profile = page_profile(sheet.size);
  const CellSizes plain = cell_sizes(measure, profile, false, sheet_marks(sheet));
  PageFiller pages(paper_size(options.paper), sheet.sheet_number);
  const double left = pages.left();
  const double right = pages.right();
  const double width = right - left;

  double y = first_header(pages.start_page().ink, sheet, options, profile, measure, left, right);
  const auto new_page = [&] {
    LaidOutPage& page = pages.start_page();
    y = continued_header(page.ink, continued_text(sheet, word(sheet, sheet.title)), sheet_page_text(sheet, pages.page_count()),
                         profile, measure, left, right);
  };

  const double label_width =
      measure.width(std::to_string(problem_count(sheet)) + ".", Face::label, profile.label_size) + plain.digit * 0.5;
  const double instruction_height = measure.line_height(Face::text_bold, profile.text_size) * 1.3;
  int number = 0;
  for (std::size_t section_index = 0; section_index < sheet.sections.size(); ++section_index) {
    const practice::DrawnSection& section = sheet.sections[section_index];
    const HorizontalColumns columns = horizontal_columns(section.problems, plain);
    std::vector<Figure> figures;
    double widest = 0;
    double tallest = 0;
    for (const Problem& problem : section.problems) {
      figures.push_back(section.form == practice::ProblemForm::line_with_fractions
                            ? fraction_line_figure(problem, plain, measure, word(sheet, "of"), options.answers)
                            : problem_figure(problem, section, measure, profile, plain, columns, options.answers));
      widest = std::max(widest, figures.back().width);
      tallest = std::max(tallest, figures.back().height);
    }
    const double slot_width = label_width + widest;
    const int most = section.layout == Layout::vertical ? profile.most_vertical : profile.most_horizontal;
    const int across = std::clamp(static_cast<int>((width + profile.column_gap) / (slot_width + profile.column_gap)),
                                  1, most);
    const double pitch = width / across;
    const double heading = section.instruction.empty() ? 0 : instruction_height;

    const bool page_has_sections = !pages.page().sections.empty();
    const double above = page_has_sections ? profile.section_gap : 0;
    if (page_has_sections && y + above + heading + tallest > pages.bottom()) {
      new_page();
    } else {
      y += above;
    }
    pages.page().sections.push_back(PlacedSection{.section = static_cast<int>(section_index), .top = y});
    if (!section.instruction.empty()) {
      const double baseline = y + instruction_height * 0.7;
      pages.page().ink.lines.push_back(
          text_line(word(sheet, section.instruction), left, baseline, Align::left, Face::text_bold, profile.text_size));
      y += heading;
    }
    for (std::size_t first = 0; first < figures.size(); first += static_cast<std::size_t>(across)) {
      if (y + tallest > pages.bottom() && !pages.page().problems.empty()) {
        new_page();
        pages.page().sections.push_back(
            PlacedSection{.section = static_cast<int>(section_index), .top = y, .continued = true});
      }
      const std::size_t end = std::min(figures.size(), first + static_cast<std::size_t>(across));
      for (std::size_t index = first; index < end; ++index) {
        const Figure& figure = figures[index];
        const double slot_left = left + static_cast<double>(index - first) * pitch;
        ++number;
        pages.page().ink.cells.push_back(right_aligned_cells(std::to_string(number) + ".",
                                                             slot_left + label_width - plain.digit * 0.5,
                                                             y + figure.first_baseline, Face::label,
                                                             profile.label_size, Ink::faint, measure));
        pages.page().ink.add(figure, slot_left + label_width, y);
        pages.page().problems.push_back(PlacedProblem{.section = static_cast<int>(section_index),
                                                      .index = static_cast<int>(index),
                                                      .left = slot_left + label_width,
                                                      .top = y,
                                                      .width = figure.width,
                                                      .height = figure.height});
      }
      y += tallest + profile.row_gap;
    }
    y -= profile.row_gap;
  }
  return pages.take();
}

std::vector<LaidOutPage> lay_out_compact_key(const std::vector<DrawnSheet>& sheets, Paper paper,
                                             const TypeMeasure& measure) {
  const PageProfile profile = page_profile(practice::PrintSize::normal);
  const double size = profile.text_size;
  PageFiller pages(paper_size(paper), sheets.empty() ? 0 : sheets.front().sheet_number);
  if (sheets.empty()) return {};
  const double left = pages.left();
  const double right = pages.right();
  const double line_height = measure.line_height(Face::text, size);
  const double entry_pitch = line_height * 1.25;

  // The sheets' numbers are drawn, not consecutive: the key says how many it holds and lists them
  // all, as they follow in it, rather than a first and last that read as a range.
  // A class set's sheets share a description, and so a language.
  const DrawnSheet& first = sheets.front();
  const std::string count = sheets.size() == 1 ? word(first, "Sheet") + " " + std::to_string(first.sheet_number)
                                               : std::to_string(sheets.size()) + " " + word(first, "sheets");
  double y = 0;
  const auto new_page = [&] {
    Figure& ink = pages.start_page().ink;
    if (pages.page_count() > 1) {
      y = continued_header(ink, continued_text(first, word(first, "Answer key")),
                           count + " \u00b7 " + word(first, "page") + " " + std::to_string(pages.page_count()), profile,
                           measure, left, right);
      return;
    }
    const double title_height = measure.line_height(Face::title, profile.title_size);
    double baseline = kPageMargin + line_height * kBaselineShare;
    ink.lines.push_back(text_line(sheets.front().heading, left, baseline, Align::left, Face::text, size));
    ink.lines.push_back(text_line(count, right, baseline, Align::right, Face::text_bold, size));
    baseline += line_height * (1 - kBaselineShare) + title_height * kBaselineShare;
    ink.lines.push_back(text_line(word(first, "Answer key"), left, baseline, Align::left, Face::title,
                                  profile.title_size, Ink::answer));
    if (sheets.size() > 1) {
      std::vector<std::string> numbers;
      for (const DrawnSheet& sheet : sheets) numbers.push_back(std::to_string(sheet.sheet_number));
      for (const std::string& line : listed_lines(word(first, "Sheets") + " ", numbers, right - left, Face::text, size, measure)) {
        baseline += line_height;
        ink.lines.push_back(text_line(line, left, baseline, Align::left, Face::text, size, Ink::faint));
      }
    }
    y = baseline + title_height * 0.4;
    ink.rules.push_back(Rule{.x0 = left, .y0 = y, .x1 = right, .y1 = y, .width = 0.6, .ink = Ink::faint});
    y += profile.section_gap * 0.6;
  };

  // One column width for the whole key, so that every sheet's answers line up.
  double widest_label = 0;
  double widest_answer = 0;
  for (const DrawnSheet& sheet : sheets) {
    widest_label = std::max(widest_label, measure.width(std::to_string(problem_count(sheet)) + ".", Face::label, size));
    for (const practice::DrawnSection& section : sheet.sections) {
      for (const Problem& problem : section.problems) {
        widest_answer = std::max(widest_answer, measure.width(answer_text(problem, sheet_marks(sheet)), Face::text, size));
      }
    }
  }
  const double label_gap = size * 0.4;
  const double entry_width = widest_label + label_gap + widest_answer + size * 1.6;
  const int across = std::clamp(static_cast<int>((right - left) / entry_width), 1, 10);
  const double pitch = (right - left) / across;
  const double title_height = line_height * 1.35;

  new_page();
  for (const DrawnSheet& sheet : sheets) {
    const practice::NumberMarks marks = sheet_marks(sheet);
    std::vector<const Problem*> problems;
    for (const practice::DrawnSection& section : sheet.sections) {
      for (const Problem& problem : section.problems) problems.push_back(&problem);
    }
    const auto rows = static_cast<int>((problems.size() + static_cast<std::size_t>(across) - 1) /
                                       static_cast<std::size_t>(across));
    const double block = title_height + rows * entry_pitch;
    const bool page_has_blocks = !pages.page().sections.empty();
    const double above = page_has_blocks ? profile.section_gap * 0.8 : 0;
    // A sheet's answers stay together unless they would not fit on a page of their own.
    if (page_has_blocks && y + above + std::min(block, title_height + entry_pitch) > pages.bottom()) {
      new_page();
    } else if (page_has_blocks && y + above + block > pages.bottom() &&
               block <= pages.bottom() - kPageMargin - 3 * line_height) {
      new_page();
    } else {
      y += above;
    }
    const auto sheet_title = [&](const std::string& suffix) {
      const double baseline = y + line_height * kBaselineShare;
      const std::string number = sheet_label(sheet) + suffix;
      Figure& ink = pages.page().ink;
      ink.lines.push_back(text_line(number, left, baseline, Align::left, Face::text_bold, size));
      ink.lines.push_back(text_line(word(sheet, sheet.title), left + measure.width(number, Face::text_bold, size) + size,
                                    baseline,
                                    Align::left, Face::text, size, Ink::faint));
      y += title_height;
    };
    pages.page().sections.push_back(PlacedSection{.section = sheet.sheet_number, .top = y});
    sheet_title("");
    for (int row = 0; row < rows; ++row) {
      if (y + entry_pitch > pages.bottom()) {
        new_page();
        pages.page().sections.push_back(PlacedSection{.section = sheet.sheet_number, .top = y, .continued = true});
        sheet_title(" (" + word(sheet, "continued") + ")");
      }
      const double baseline = y + line_height * kBaselineShare;
      for (int column = 0; column < across; ++column) {
        const auto index = static_cast<std::size_t>(row * across + column);
        if (index >= problems.size()) break;
        const double x = left + column * pitch;
        Figure& ink = pages.page().ink;
        ink.cells.push_back(right_aligned_cells(std::to_string(index + 1) + ".", x + widest_label, baseline,
                                                Face::label, size, Ink::faint, measure));
        ink.cells.push_back(plain_cells(answer_text(*problems[index], marks), x + widest_label + label_gap, baseline,
                                        Face::text, size, Ink::print, measure));
      }
      y += entry_pitch;
    }
  }
  return pages.take();
}

}  // namespace sumforge
