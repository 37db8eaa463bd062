#include "printout/practice_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "practice/sheet_words.h"
#include "printout/fraction_figure.h"

namespace sumforge {

using practice::DrawnSheet;
using practice::Layout;
using practice::Problem;

namespace {

// Lengths on the page are in points, so paper sizes given in inches or millimetres are converted
// through these two constants.
constexpr double kPointsPerInch = 72.0;
// An inch is 25.4 mm, so a 210 mm wide page comes to about 595.3 points.
constexpr double kPointsPerMillimetre = kPointsPerInch / 25.4;
// Where a line of text stands in its line's height.
constexpr double kBaselineShare = 0.78;
// Replaces the normal profile's digit size of 16 in drills only; large print keeps its 24.
constexpr double kDrillDigitSize = 14;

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
    cells.text += character;
    cells.left.push_back(x);
    cells.width.push_back(width);
    x += width;
    index += length;
  }
  return cells;
}

// The boxes of a figure placed at (x, y).
std::vector<Box> moved(std::vector<Box> boxes, double x, double y) {
  for (Box& box : boxes) {
    box.x += x;
    box.y += y;
  }
  return boxes;
}

// Measures from the first cell's left edge to the last cell's right edge, which needs the cells in
// left-to-right order. Text without cells has width 0, and the test keeps back() and front() off
// empty vectors.
double cells_width(const CellText& cells) {
  return cells.left.empty() ? 0 : cells.left.back() + cells.width.back() - cells.left.front();
}

// The width is known only once the cells are made, so they are laid out from 0 and then moved. A
// label 18 wide that must end at 50 is shifted by 32.
CellText right_aligned_cells(std::string_view text, double right, double baseline, Face face, double size, Ink ink,
                             const TypeMeasure& measure) {
  CellText cells = plain_cells(text, 0, baseline, face, size, ink, measure);
  const double shift = right - cells_width(cells);
  for (double& left : cells.left) left += shift;
  return cells;
}

std::string answer_text(const Problem& problem, const practice::NumberMarks& marks) {
  if (!problem.kind.empty()) {
    const std::optional<practice::Decimal> number = text_number(problem.answer_text);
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
  // Gives every page the same size and sheet number. The layouts must call start_page before page,
  // since there is no page to return until then.
  PageFiller(PaperSize paper, int sheet_number) : paper_(paper), sheet_number_(sheet_number) {}

  // The reference lasts only until the next start_page, because growing the vector may move the
  // pages. Callers therefore use it at once or ask page() again.
  LaidOutPage& start_page() {
    pages_.push_back(LaidOutPage{.sheet_number = sheet_number_, .width = paper_.width, .height = paper_.height});
    return pages_.back();
  }
  LaidOutPage& page() { return pages_.back(); }
  int page_count() const { return static_cast<int>(pages_.size()); }
  // The lowest y that content should reach; layouts compare the bottom of a block with it before
  // placing the block.
  double bottom() const { return paper_.height - kPageMargin; }
  double left() const { return kPageMargin; }
  double right() const { return paper_.width - kPageMargin; }
  // Moves the pages out and leaves the filler without them, so it is the last call a layout makes.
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
  // Measured with a trailing space, which leaves a small gap between the label and its line. This
  // must come before the next statement, which moves the label away.
  const double start = left + measure.width(label + " ", Face::text, profile.text_size);
  ink.lines.push_back(text_line(std::move(label), left, baseline, Align::left, Face::text, profile.text_size));
  // The line lies two points under the baseline, so that writing on it stands level with the
  // label.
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

// Counts across all sections. It gives the total after "Correct" and the widest problem number
// that the label column must hold.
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

Figure problem_figure(const Problem& problem, const practice::DrawnSection& section, const DrawnSheet& sheet,
                      const TypeMeasure& measure, const PageProfile& profile, const CellSizes& plain,
                      const HorizontalColumns& columns, bool answer) {
  FigureScaffolds scaffolds = figure_scaffolds(problem, section, sheet.worked_keys, answer);
  scaffolds.language = sheet.language;
  if (section.form == practice::ProblemForm::line_with_box) return box_line_figure(problem, plain, answer, scaffolds);
  if (section.layout == Layout::horizontal) return horizontal_figure(problem, plain, columns, answer, scaffolds);
  const bool squared = section.squared_paper && worked_long(problem, section.layout);
  const CellSizes sizes = squared ? cell_sizes(measure, profile, true, plain.marks) : plain;
  return problem.operation == frame::Operation::divide ? division_figure(problem, sizes, answer, scaffolds)
                                                       : vertical_figure(problem, sizes, answer, scaffolds);
}

// The cells of a section's problems: squares to write in where it has digit boxes, without the
// squared paper's grid.
CellSizes section_sizes(const practice::DrawnSection& section, const TypeMeasure& measure, const PageProfile& profile,
                        const CellSizes& plain) {
  if (section.scaffolds.boxes == practice::Scaffold::never) return plain;
  CellSizes boxed = cell_sizes(measure, profile, true, plain.marks);
  boxed.grid = false;
  return boxed;
}

}  // namespace

// Width first, then height, both upright. Any value other than a4 gets 8.5 by 11 inches, which is
// 612 by 792 points.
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
                                                    .height = figure.height,
                                                    .answer_boxes = moved(figure.answer_boxes, slot_left + label_width, top)});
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
    const CellSizes sizes = section_sizes(section, measure, profile, plain);
    const HorizontalColumns columns = horizontal_columns(section.problems, sizes);
    std::vector<Figure> figures;
    double widest = 0;
    double tallest = 0;
    for (const Problem& problem : section.problems) {
      figures.push_back(section.form == practice::ProblemForm::line_with_fractions
                            ? fraction_line_figure(problem, plain, measure, word(sheet, "of"), options.answers)
                            : problem_figure(problem, section, sheet, measure, profile, sizes, columns, options.answers));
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
                                                      .height = figure.height,
                                                      .answer_boxes = moved(figure.answer_boxes, slot_left + label_width, y)});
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
