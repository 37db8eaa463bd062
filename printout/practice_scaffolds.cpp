#include "printout/practice_scaffolds.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "practice/sheet_words.h"
#include "practice/working.h"

namespace sumforge {

using practice::Decimal;
using practice::Problem;

namespace {

constexpr double kSmallShare = 0.55;    // carries and borrows beside the problem's digits
constexpr double kRowAboveShare = 0.7;  // the rows over the columns, of a digits' row
constexpr double kCornerShare = 0.4;    // a partial product's carries in its cells' corners

// The number in columns of `places` places.
std::int64_t at_places(const Decimal& number, int places) {
  std::int64_t value = number.scaled;
  for (int place = number.places; place < places; ++place) value *= 10;
  return value;
}

// A number's digits in its columns, its last digit in column `last`.
CellText column_digits(std::int64_t value, int last, const FigureColumns& columns, double baseline, Face face,
                       double size, Ink ink) {
  CellText cells{.baseline = baseline, .face = face, .size = size, .ink = ink};
  const std::vector<int> digits = practice::digits_from_right(value);
  for (std::size_t index = digits.size(); index-- > 0;) {
    cells.text += static_cast<char>('0' + digits[index]);
    cells.left.push_back(columns.left(last + static_cast<int>(index)));
    cells.width.push_back(columns.sizes.digit);
  }
  return cells;
}

// A small number, a carry or a borrowed column's value, centred over `column`.
CellText small_number(int value, int column, const FigureColumns& columns, double baseline) {
  const std::string text = std::to_string(value);
  const double size = columns.sizes.size * kSmallShare;
  const double width = columns.sizes.digit * kSmallShare;
  const double start = columns.left(column) + (columns.sizes.digit - width * static_cast<double>(text.size())) / 2;
  CellText cells{.baseline = baseline, .face = Face::digits_bold, .size = size, .ink = Ink::answer};
  for (std::size_t index = 0; index < text.size(); ++index) {
    cells.text += text[index];
    cells.left.push_back(start + static_cast<double>(index) * width);
    cells.width.push_back(width);
  }
  return cells;
}

// A carry of one digit small in the top left corner of `column`'s cell on `row`.
CellText corner_number(int value, int column, const FigureColumns& columns, int row) {
  const double size = columns.sizes.size * kCornerShare;
  const double width = columns.sizes.digit * kCornerShare;
  return CellText{.text = std::to_string(value),
                  .left = {columns.left(column) + columns.sizes.digit * 0.04},
                  .width = {width},
                  .baseline = row * columns.sizes.row + columns.sizes.digit_height * kCornerShare + 1,
                  .face = Face::digits_bold,
                  .size = size,
                  .ink = Ink::answer};
}

// Boxes for `count` digits ending in column `last`, on the row from `top`.
void add_boxes(Figure& figure, const FigureColumns& columns, int last, int count, double top) {
  for (int column = last; column < last + count; ++column) {
    figure.outlines.push_back(
        Box{.x = columns.left(column), .y = top, .w = columns.sizes.digit, .h = columns.sizes.row});
  }
}

int digit_count(std::int64_t value) { return static_cast<int>(practice::digits_from_right(value).size()); }

double baseline_of_row(const CellSizes& sizes, int row) {
  return row * sizes.row + (sizes.row + sizes.digit_height) / 2;
}

// The columns' names, as the sheet's language abbreviates them, for the place-value headers:
// from the last place, the places' then the whole number's.
const char* const kWholeNames[] = {"O", "T", "H", "Th", "TTh", "HTh", "M", "TM", "HM"};
const char* const kPlaceNames[] = {"t", "h", "th", "tth"};

// Things drawn over the figure's columns, in the rows above it.
struct Above {
  std::vector<std::pair<int, int>> small_numbers;  // column, value
  std::vector<int> carry_boxes;                    // columns
};

// Moves the figure down to make room for the rows over it, and draws them.
void add_rows_above(Figure& figure, const FigureColumns& columns, const FigureScaffolds& scaffolds,
                    const Above& above) {
  const double row_above = columns.sizes.row * kRowAboveShare;
  const double header = scaffolds.place_value ? row_above : 0;
  const double carry = scaffolds.carry_row ? row_above : 0;
  if (header + carry == 0) return;
  Figure moved;
  moved.add(figure, 0, header + carry);
  moved.width = figure.width;
  moved.height = figure.height + header + carry;
  moved.first_baseline = figure.first_baseline + header + carry;
  figure = std::move(moved);
  if (scaffolds.place_value) {
    const double size = columns.sizes.size * 0.45;
    for (int column = 0; column < columns.places + columns.whole; ++column) {
      const bool place = column < columns.places;
      const int index = place ? columns.places - 1 - column : column - columns.places;
      const std::string name = place ? kPlaceNames[std::min(index, 3)] : kWholeNames[std::min(index, 8)];
      figure.lines.push_back(TextLine{.text = practice::sheet_word(scaffolds.language, name),
                                      .x = columns.left(column) + columns.sizes.digit / 2,
                                      .baseline = header * 0.8,
                                      .align = Align::centre,
                                      .face = Face::text,
                                      .size = size,
                                      .ink = Ink::faint});
    }
  }
  const double side = std::min(columns.sizes.digit, carry) * 0.8;
  for (const int column : above.carry_boxes) {
    figure.outlines.push_back(Box{.x = columns.left(column) + (columns.sizes.digit - side) / 2,
                                  .y = header + (carry - side) / 2,
                                  .w = side,
                                  .h = side});
  }
  const double small_baseline = header + (carry + columns.sizes.digit_height * kSmallShare) / 2;
  for (const auto& [column, value] : above.small_numbers) {
    figure.cells.push_back(small_number(value, column, columns, small_baseline));
  }
}

}  // namespace

double FigureColumns::left(int column) const {
  if (column < places) return point + sizes.point + (places - 1 - column) * sizes.digit;
  const int digits = column - places + 1;
  const double gaps = sizes.grouped_columns ? static_cast<double>((digits - 1) / 3) * sizes.group : 0;
  return point - digits * sizes.digit - gaps;
}

void add_column_scaffolds(Figure& figure, const Problem& problem, const FigureColumns& columns, const ColumnRows& rows,
                          const FigureScaffolds& scaffolds) {
  const practice::Working worked = practice::working(problem);
  const int places = columns.places;
  const std::int64_t answer = at_places(problem.answer, places);
  Above above;
  if (scaffolds.boxes) {
    figure.outlines.insert(figure.outlines.end(), figure.answer_boxes.begin(), figure.answer_boxes.end());
    for (std::size_t k = 0; k < worked.partial_products.size(); ++k) {
      add_boxes(figure, columns, 0, digit_count(worked.partial_products[k]), (2 + static_cast<int>(k)) * columns.sizes.row);
    }
  }
  if (scaffolds.carry_boxes) {
    if (problem.operation == frame::Operation::subtract) {
      for (int column = 0; column < digit_count(at_places(problem.first, places)); ++column) {
        above.carry_boxes.push_back(column);
      }
    } else {
      for (int column = 1; column < digit_count(answer); ++column) above.carry_boxes.push_back(column);
    }
  }
  if (scaffolds.working) {
    for (std::size_t column = 1; column < worked.carries.size(); ++column) {
      if (worked.carries[column] > 0) above.small_numbers.emplace_back(static_cast<int>(column), worked.carries[column]);
    }
    const std::vector<int> first = practice::digits_from_right(at_places(problem.first, places));
    for (std::size_t column = 0; column < worked.borrowed.size(); ++column) {
      if (worked.borrowed[column] == first[column]) continue;
      // The digit crossed out, its new value over it.
      const double left = columns.left(static_cast<int>(column));
      const double top = rows.first * columns.sizes.row;
      figure.rules.push_back(Rule{.x0 = left + columns.sizes.digit * 0.1,
                                  .y0 = top + columns.sizes.row * 0.85,
                                  .x1 = left + columns.sizes.digit * 0.9,
                                  .y1 = top + columns.sizes.row * 0.15,
                                  .width = columns.sizes.rule,
                                  .ink = Ink::answer});
      above.small_numbers.emplace_back(static_cast<int>(column), worked.borrowed[column]);
    }
    for (std::size_t k = 0; k < worked.partial_products.size(); ++k) {
      const int row = 2 + static_cast<int>(k);
      figure.cells.push_back(column_digits(worked.partial_products[k], 0, columns, baseline_of_row(columns.sizes, row),
                                           Face::digits_bold, columns.sizes.size, Ink::answer));
      // Each carry small in the top corner of the column it goes to, as it is written on the way.
      const std::vector<int>& carries = worked.partial_carries[k];
      for (std::size_t column = 1; column < carries.size(); ++column) {
        if (carries[column] > 0) {
          figure.cells.push_back(corner_number(carries[column], static_cast<int>(column + k), columns, row));
        }
      }
    }
  }
  add_rows_above(figure, columns, scaffolds, above);
}

void add_division_scaffolds(Figure& figure, const Problem& problem, const FigureColumns& columns,
                            const FigureScaffolds& scaffolds) {
  const practice::Working worked = practice::working(problem);
  const std::vector<int> dividend = practice::digits_from_right(problem.first.scaled);
  const double row = columns.sizes.row;
  if (scaffolds.boxes) {
    figure.outlines.insert(figure.outlines.end(), figure.answer_boxes.begin(), figure.answer_boxes.end());
  }
  for (std::size_t step = 0; step < worked.steps.size(); ++step) {
    const practice::DivisionStep& each = worked.steps[step];
    const int product_row = 2 + 2 * static_cast<int>(step);
    // What is left, with the next digit brought down beside it; after the last step, the remainder.
    const bool last = step + 1 == worked.steps.size();
    const int left_column = last ? each.column : each.column - 1;
    const std::int64_t left =
        last ? each.left : each.left * 10 + dividend[static_cast<std::size_t>(each.column - 1)];
    if (scaffolds.boxes) {
      add_boxes(figure, columns, each.column, digit_count(each.product), product_row * row);
      add_boxes(figure, columns, left_column, digit_count(left), (product_row + 1) * row);
    }
    if (!scaffolds.working) continue;
    figure.cells.push_back(column_digits(each.product, each.column, columns, baseline_of_row(columns.sizes, product_row),
                                         Face::digits_bold, columns.sizes.size, Ink::answer));
    const double under = (product_row + 1) * row;
    figure.rules.push_back(Rule{.x0 = columns.left(each.column + digit_count(each.product) - 1),
                                .y0 = under,
                                .x1 = columns.left(each.column) + columns.sizes.digit,
                                .y1 = under,
                                .width = columns.sizes.rule * 0.7,
                                .ink = Ink::answer});
    figure.cells.push_back(column_digits(left, left_column, columns, baseline_of_row(columns.sizes, product_row + 1),
                                         Face::digits_bold, columns.sizes.size, Ink::answer));
  }
  FigureScaffolds over = scaffolds;
  over.carry_row = false;  // long division carries nothing over its columns
  add_rows_above(figure, columns, over, {});
}

void add_answer_outlines(Figure& figure, const FigureScaffolds& scaffolds) {
  if (scaffolds.boxes) figure.outlines.insert(figure.outlines.end(), figure.answer_boxes.begin(), figure.answer_boxes.end());
}

}  // namespace sumforge
