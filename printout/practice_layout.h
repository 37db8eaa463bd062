// Where everything on a practice sheet's pages goes: each problem set out in cells, digits in
// columns as a teacher writes them, and the pages that hold the problems, as a list of what to draw
// where, in points from the top left of the paper. The fonts are measured through TypeMeasure; the
// drawing is in practice_pages.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "practice/drawn_sheet.h"
#include "practice/sheet_language.h"
#include "printout/page_renderer.h"

namespace sumforge {

// The sizes of a print profile, in points.
struct PageProfile {
  double digit_size;  // the problems' digits
  double text_size;   // the header's fields and the instruction lines
  double title_size;
  double label_size;   // the problems' numbers
  double row_gap;      // between rows of problems
  double column_gap;   // the least room between problems side by side
  double section_gap;  // above a section
  double rule;         // answer lines and the division bracket
  int most_vertical;   // vertical problems side by side, at most
  int most_horizontal;
};

PageProfile page_profile(practice::PrintSize size);

inline constexpr double kPageMargin = 40;  // office printers leave the outer quarter inch or so

enum class Face { digits, digits_bold, text, text_bold, title, label };

// What the layout asks of the fonts.
class TypeMeasure {
 public:
  virtual ~TypeMeasure() = default;
  // The advance of `text` (UTF-8) set on one line.
  virtual double width(std::string_view text, Face face, double size) const = 0;
  // Baseline to baseline.
  virtual double line_height(Face face, double size) const = 0;
  // How high a digit stands above the baseline.
  virtual double digit_height(Face face, double size) const = 0;
};

enum class Ink { print, answer, faint, grid };

// Characters each in a cell of its own, the glyph centred in the cell; so digits stand in columns
// whatever the font's widths.
struct CellText {
  std::string text{};  // UTF-8
  std::vector<double> left{};   // one for each character
  std::vector<double> width{};  // one for each character
  double baseline = 0;
  Face face = Face::digits;
  double size = 0;
  Ink ink = Ink::print;
  // When not 0, the cells are wider apart than the characters of a run of text (squares of this
  // side, or digits in groups): the characters are drawn as outlines, over the same characters set
  // as one run in white, so that such a number still reads back from the PDF as one word.
  double spaced = 0;
};

enum class Align { left, right, centre };

// Text set by the shaper: headings, fields and instructions. `x` is its left edge, its right edge
// or its middle, as `align` says.
struct TextLine {
  std::string text{};
  double x = 0;
  double baseline = 0;
  Align align = Align::left;
  Face face = Face::text;
  double size = 0;
  Ink ink = Ink::print;
};

struct Rule {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double width = 1;
  Ink ink = Ink::print;
};

// The long-division bracket: the curve from (x, top) down to (x, bottom), bowed to the right, and
// the line over the dividend from (x, top) to (right, top).
struct Bracket {
  double x = 0, top = 0, bottom = 0, right = 0;
  double bow = 0;  // how far the curve bows out
  double width = 1;
};

// Squared paper: `columns` by `rows` squares of `side` from (left, top).
struct Grid {
  double left = 0, top = 0;
  int columns = 0, rows = 0;
  double side = 0;
};

// A rectangle, from its top-left corner.
struct Box {
  double x = 0, y = 0, w = 0, h = 0;
};

// The drawing of one thing, at (0, 0) until it is placed.
struct Figure {
  double width = 0, height = 0;
  double first_baseline = 0;  // where its first line of digits stands, for the problem's number
  std::vector<Grid> grids;
  std::vector<Rule> rules;
  std::vector<Bracket> brackets;
  std::vector<CellText> cells;
  std::vector<TextLine> lines;
  // The cells of a problem's answer digits, left to right, where its key writes them: the
  // remainder's after the quotient's. Whether or not the answer is drawn.
  std::vector<Box> answer_boxes;
  std::vector<Box> outlines;  // boxes to write in, drawn faint

  void add(const Figure& other, double x, double y);
};

struct PlacedProblem {
  int section = 0;  // from 0, in the sheet's order
  int index = 0;    // from 0, within its section
  double left = 0, top = 0, width = 0, height = 0;
  std::vector<Box> answer_boxes{};  // on the page
};

struct PlacedSection {
  int section = 0;        // from 0, in the sheet's order; in a compact key, the sheet's number
  double top = 0;         // its instruction line's top, or its first row's when it has none
  bool continued = false;  // the rest of a section begun on an earlier page
};

struct LaidOutPage {
  int sheet_number = 0;
  // What the page's Data Matrix holds, its sheet's code and its page ("K7QF3M/2"), drawn with the
  // corner marks that register a scanned page; empty: neither (a key's pages).
  std::string mark{};
  double width = 0, height = 0;
  Figure ink{};  // everything drawn on the page
  std::vector<PlacedSection> sections{};
  std::vector<PlacedProblem> problems{};
};

struct PracticePageOptions {
  Paper paper = Paper::letter;
  bool answers = false;          // the sheet's key: the same pages with the answers filled in
  std::string pupil_name{};      // written in the Name field of sheets made for no pupil; empty: blank
  bool score_fields = false;     // "Time ____  Correct ___ / N" under the Name line
};

// The sizes of the cells a problem is set out in.
struct CellSizes {
  double digit = 0;  // a digit's cell: the widest digit, or a square of squared paper
  double point = 0;  // the decimal point's column: none on squared paper, where it sits on the line
  double point_glyph = 0;
  double sign = 0;  // an operator's cell
  double gap = 0;   // between an operator and its number
  double row = 0;   // a row of digits, baseline to baseline
  double digit_height = 0;
  double size = 0;  // of the digits
  double rule = 0;
  bool squared = false;
  // Squared cells with the squares drawn under the whole figure; else, on square cells, only the
  // boxes its scaffolds ask for.
  bool grid = true;
  // The sheet's decimal mark and digit groups' separator. Groups of three digits stand a `group`
  // apart, the separator in the gap; on squared paper there is no gap, and the separator sits on the
  // line between two squares, as the point does.
  practice::NumberMarks marks{.decimal = ".", .group = ","};
  double group_glyph = 0;
  double group = 0;
  // Every number of the figure keeps the gaps between groups, whatever its length, so that its
  // columns stay under each other's; else only a number of five digits or more has them.
  bool grouped_columns = false;
};

CellSizes cell_sizes(const TypeMeasure& measure, const PageProfile& profile, bool squared,
                     const practice::NumberMarks& marks = {.decimal = ".", .group = ","});

// The widths that the horizontal problems of one section share, so that their signs and their
// answer lines stand in columns.
struct HorizontalColumns {
  double first = 0, second = 0, answer = 0, remainder = 0;
};

HorizontalColumns horizontal_columns(const std::vector<practice::Problem>& problems, const CellSizes& sizes);

// Whether a problem is worked below its answer line: long multiplication (a multiplier of two
// digits or more) and long division.
bool worked_long(const practice::Problem& problem, practice::Layout layout);

// What a problem's figure shows beyond its numbers.
struct FigureScaffolds {
  bool boxes = false;        // a box for each digit of the answer and of its working
  bool carry_boxes = false;  // small boxes over the columns for carries, or in subtraction borrows
  bool place_value = false;  // the columns' names over them
  // Room over the columns for carries or borrows, on a sheet as on its key: where there are carry
  // boxes, or where the key shows the working.
  bool carry_row = false;
  bool working = false;  // the key shows the written method's working
  practice::Language language = practice::Language::en;  // of the columns' names
};

// The scaffolds of one problem of a section: those the section asks for always, and those it asks
// for when regrouping where the problem's written method regroups; with the working in a worked key.
FigureScaffolds figure_scaffolds(const practice::Problem& problem, const practice::DrawnSection& section,
                                 bool worked_keys, bool answer);

// One problem set out at (0, 0). Its size is the same with and without the answer, so that a key's
// pages are the sheet's pages.
Figure vertical_figure(const practice::Problem& problem, const CellSizes& sizes, bool answer,
                       const FigureScaffolds& scaffolds = {});
Figure division_figure(const practice::Problem& problem, const CellSizes& sizes, bool answer,
                       const FigureScaffolds& scaffolds = {});
Figure horizontal_figure(const practice::Problem& problem, const CellSizes& sizes, const HorizontalColumns& columns,
                         bool answer, const FigureScaffolds& scaffolds = {});
// A number as a kind's text writes it, "4.7"; none for a word that is not one.
std::optional<practice::Decimal> text_number(std::string_view word);
// A problem kind's line with a box to fill in, "□ + 7 = 12": its numbers in the sheet's marks, its
// signs, and the box as wide as its answer with room to spare, the answer in it on a key; with the
// digit boxes, a box for each digit of the answer in its place.
Figure box_line_figure(const practice::Problem& problem, const CellSizes& sizes, bool answer,
                       const FigureScaffolds& scaffolds = {});
// A fact of a drill: "7 × 8 = ___" as a horizontal problem, or a bond's missing part
// "7 + ___ = 10", its blank as long as an answer line.
Figure drill_figure(const practice::Problem& problem, const CellSizes& sizes, const HorizontalColumns& columns,
                    bool answer);

// A sheet's number with its code where it has one: "Sheet 874 · Code K7QF3M", or "Sheet 874".
std::string sheet_label(const practice::DrawnSheet& sheet);

// The paper's size in points.
struct PaperSize {
  double width = 0, height = 0;
};
PaperSize paper_size(Paper paper);

// A sheet's pages: a header with the Name, Class and Date fields, the sheet's number and heading on
// the first, a short one on the others; each section's instruction line, then its problems in rows.
// A row of problems is never split, and a section starts on a new page unless its instruction and
// first row fit below what is there. A drill (a sheet of one drill section) has its facts in a
// compact grid numbered down the columns, and the Time and Correct fields whatever the options
// say: up to 100 facts on one page in normal print, on Letter or A4.
std::vector<LaidOutPage> lay_out_sheet(const practice::DrawnSheet& sheet, const PracticePageOptions& options,
                                       const TypeMeasure& measure);

// One key for a class set: each sheet's answers, numbered, under its sheet number, as many sheets
// to a page as fit; a sheet's answers are split over two pages only when they fill more than one.
std::vector<LaidOutPage> lay_out_compact_key(const std::vector<practice::DrawnSheet>& sheets, Paper paper,
                                             const TypeMeasure& measure);

}  // namespace sumforge
