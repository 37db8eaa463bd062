#include "printout/practice_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "practice/working.h"
#include "printout/practice_scaffolds.h"

// The figures of single problems: their numbers set out in columns, their answers and their
// scaffolds; where they go on the pages is practice_layout.cpp's.
namespace sumforge {

using practice::Decimal;
using practice::Layout;
using practice::Problem;

namespace {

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

// The cells of the digits among `cells`, in a row from `top` of `height`.
std::vector<Box> digit_boxes(const CellText& cells, double top, double height) {
  std::vector<Box> boxes;
  std::size_t character = 0;
  for (std::size_t index = 0; index < cells.text.size(); ++character) {
    std::size_t length = 1;
    while (index + length < cells.text.size() &&
           (static_cast<unsigned char>(cells.text[index + length]) & 0xC0) == 0x80) {
      ++length;
    }
    if (length == 1 && cells.text[index] >= '0' && cells.text[index] <= '9') {
      boxes.push_back(Box{.x = cells.left[character], .y = top, .w = cells.width[character], .h = height});
    }
    index += length;
  }
  return boxes;
}

void append_boxes(std::vector<Box>& boxes, const std::vector<Box>& more) {
  boxes.insert(boxes.end(), more.begin(), more.end());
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
  const auto add_boxes = [x, y](const std::vector<Box>& theirs, std::vector<Box>& mine) {
    for (Box box : theirs) {
      box.x += x;
      box.y += y;
      mine.push_back(box);
    }
  };
  add_boxes(other.answer_boxes, answer_boxes);
  add_boxes(other.outlines, outlines);
}

FigureScaffolds figure_scaffolds(const Problem& problem, const practice::DrawnSection& section, bool worked_keys,
                                 bool answer) {
  const bool regrouping = practice::regroups(problem);
  const auto applies = [regrouping](practice::Scaffold scaffold) {
    return scaffold == practice::Scaffold::always || (scaffold == practice::Scaffold::when_regrouping && regrouping);
  };
  FigureScaffolds scaffolds{.boxes = applies(section.scaffolds.boxes),
                            .carry_boxes = applies(section.scaffolds.carry_boxes),
                            .place_value = applies(section.scaffolds.place_value)};
  const bool divides = problem.operation == frame::Operation::divide;
  if (divides) scaffolds.carry_boxes = false;
  // A worked key's carries need their row on the sheet too, so that the key's pages are the sheet's.
  scaffolds.carry_row = section.layout == Layout::vertical && !divides && (scaffolds.carry_boxes || worked_keys);
  scaffolds.working = answer && worked_keys && section.layout == Layout::vertical;
  return scaffolds;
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

Figure vertical_figure(const Problem& problem, const CellSizes& given, bool answer, const FigureScaffolds& scaffolds) {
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
  CellText answer_cells = number_cells(problem.answer, point, sizes, row_baseline(sizes, answer_row * sizes.row),
                                       Face::digits_bold, Ink::answer);
  figure.answer_boxes = digit_boxes(answer_cells, answer_row * sizes.row, sizes.row);
  if (answer) figure.cells.push_back(std::move(answer_cells));
  if (sizes.squared && sizes.grid) figure.grids.push_back(squares_under(figure, sizes));
  add_column_scaffolds(figure, problem,
                       FigureColumns{.sizes = sizes, .point = point, .places = places,
                                     .whole = std::max(whole, whole_columns(problem.answer))},
                       ColumnRows{.first = 0, .answer = answer_row}, scaffolds);
  return figure;
}

Figure division_figure(const Problem& problem, const CellSizes& given, bool answer, const FigureScaffolds& scaffolds) {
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
  CellText quotient_cells = number_cells(problem.answer, point, sizes, quotient_baseline, Face::digits_bold, Ink::answer);
  figure.answer_boxes = digit_boxes(quotient_cells, 0, sizes.row);
  if (problem.remainder) {
    // Room beside the quotient for "R" and the remainder, which is never wider than the divisor.
    const double remainder_left = right + (sizes.squared ? 0 : sizes.gap * 2);
    const double remainder_point =
        remainder_left + sizes.sign + sizes.gap +
        columns_width(std::max(whole_columns(divisor), whole_columns(*problem.remainder)), sizes);
    figure.width = remainder_point;
    CellText remainder_cells = number_cells(*problem.remainder, point_for_right(*problem.remainder, remainder_point, sizes),
                                            sizes, quotient_baseline, Face::digits_bold, Ink::answer);
    append_boxes(figure.answer_boxes, digit_boxes(remainder_cells, 0, sizes.row));
    if (answer) {
      figure.cells.push_back(sign_cell("R", remainder_left, sizes, quotient_baseline));
      figure.cells.back().ink = Ink::answer;
      figure.cells.back().face = Face::digits_bold;
      figure.cells.push_back(std::move(remainder_cells));
    }
  }
  if (answer) figure.cells.push_back(std::move(quotient_cells));
  if (sizes.squared && sizes.grid) figure.grids.push_back(squares_under(figure, sizes));
  add_division_scaffolds(figure, problem, FigureColumns{.sizes = sizes, .point = point, .places = places, .whole = whole},
                         scaffolds);
  return figure;
}

Figure horizontal_figure(const Problem& problem, const CellSizes& sizes, const HorizontalColumns& columns,
                         bool answer, const FigureScaffolds& scaffolds) {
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
    CellText cells = number_cells(value, point_for_right(value, x + inset + number_width(value, sizes), sizes), sizes,
                                  baseline, Face::digits_bold, Ink::answer);
    append_boxes(figure.answer_boxes, digit_boxes(cells, 0, sizes.row));
    if (answer) figure.cells.push_back(std::move(cells));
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
  add_answer_outlines(figure, scaffolds);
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
  CellText part_cells = number_cells(
      problem.second, point_for_right(problem.second, x + inset + number_width(problem.second, sizes), sizes), sizes,
      baseline, Face::digits_bold, Ink::answer);
  figure.answer_boxes = digit_boxes(part_cells, 0, sizes.row);
  if (answer) figure.cells.push_back(std::move(part_cells));
  x += length + sizes.gap;
  figure.cells.push_back(sign_cell("=", x, sizes, baseline));
  x += sizes.sign + sizes.gap;
  figure.cells.push_back(number_cells(problem.answer, point_for_right(problem.answer, x + columns.answer, sizes), sizes,
                                      baseline, Face::digits, Ink::print));
  figure.width = x + columns.answer;
  return figure;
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

Figure box_line_figure(const Problem& problem, const CellSizes& sizes, bool answer, const FigureScaffolds& scaffolds) {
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
      // Digit boxes stand in the line as its other digits do; one box leaves room to spare.
      const bool digit_boxes_asked = filled && scaffolds.boxes;
      const double width = digit_boxes_asked
                               ? number_width(*filled, sizes)
                               : std::max((filled ? number_width(*filled, sizes) : 0) + 2 * inset, 3 * sizes.digit);
      const double top = baseline - sizes.digit_height - sizes.row * 0.15;
      const double bottom = baseline + sizes.row * 0.2;
      CellText cells;
      if (filled) {
        const double right = x + (width + number_width(*filled, sizes)) / 2;
        cells = number_cells(*filled, point_for_right(*filled, right, sizes), sizes, baseline, Face::digits_bold,
                             Ink::answer);
      }
      if (digit_boxes_asked) {
        // A box for each digit where the answer goes, drawn by the scaffold's outlines.
        figure.answer_boxes = digit_boxes(cells, 0, sizes.row);
        add_answer_outlines(figure, scaffolds);
      } else {
        const double line = sizes.rule * 0.7;
        figure.rules.push_back(Rule{.x0 = x, .y0 = top, .x1 = x + width, .y1 = top, .width = line});
        figure.rules.push_back(Rule{.x0 = x, .y0 = bottom, .x1 = x + width, .y1 = bottom, .width = line});
        figure.rules.push_back(Rule{.x0 = x, .y0 = top, .x1 = x, .y1 = bottom, .width = line});
        figure.rules.push_back(Rule{.x0 = x + width, .y0 = top, .x1 = x + width, .y1 = bottom, .width = line});
        figure.answer_boxes.push_back(Box{.x = x, .y = top, .w = width, .h = bottom - top});
      }
      if (answer && filled) figure.cells.push_back(std::move(cells));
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

}  // namespace sumforge
