#include "printout/practice_pages.h"
#include "printout/practice_paper.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>

#include "practice/draw.h"
#include "practice/kinds/kinds.h"
#include "printout/test_support.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

using frame::Operation;
using practice::Decimal;
using practice::DrawnSection;
using practice::DrawnSheet;
using practice::Layout;
using practice::PrintSize;
using practice::Problem;

// Takes the answer and the remainder as given and works nothing out, so each caller must pass
// numbers that agree. Without a remainder the problem has none, which is not the same as a
// remainder of 0.
Problem problem(Operation operation, Decimal first, Decimal second, Decimal answer,
                std::optional<Decimal> remainder = std::nullopt) {
  return Problem{.operation = operation, .first = first, .second = second, .answer = answer, .remainder = remainder};
}

// A Decimal is its digits and its count of decimal places: {47424, 2} is 474.24 and {135, 1} is
// 13.5. No places makes a whole number.
Decimal whole(std::int64_t value) { return {value, 0}; }

// `count` additions of three-digit numbers, all different.
DrawnSection additions(int count, Layout layout = Layout::vertical, std::string instruction = "Add.") {
  DrawnSection section{.instruction = std::move(instruction), .layout = layout, .squared_paper = false, .problems = {}};
  // The steps 37 and 53 share no factor with 900, so neither operand repeats within 900 problems,
  // and both stay between 100 and 999. Index 0 is 100 + 111 = 211, index 1 is 137 + 164 = 301.
  for (int index = 0; index < count; ++index) {
    const int first = 100 + (index * 37) % 900;
    const int second = 100 + (index * 53 + 11) % 900;
    section.problems.push_back(problem(Operation::add, whole(first), whole(second), whole(first + second)));
  }
  return section;
}

DrawnSection divisions(int count, bool squared) {
  DrawnSection section{.instruction = "Divide.", .layout = Layout::vertical, .squared_paper = squared, .problems = {}};
  // The divisor goes round 6, 7 and 8: 1000 ÷ 6 = 166 R 4, then 1097 ÷ 7 = 156 R 5. The remainder
  // is set even where it is 0, as at index 8, where 1776 ÷ 8 = 222.
  for (int index = 0; index < count; ++index) {
    const int dividend = 1000 + index * 97;
    const int divisor = 6 + index % 3;
    section.problems.push_back(problem(Operation::divide, whole(dividend), whole(divisor), whole(dividend / divisor),
                                       whole(dividend % divisor)));
  }
  return section;
}

// The number matters to the compact key, which prints it over the sheet's answers; tests of a
// whole set therefore pass their own numbers instead of the default.
DrawnSheet sheet(std::vector<DrawnSection> sections, PrintSize size = PrintSize::normal, int number = 235) {
  return DrawnSheet{.sheet_number = number,
                    .heading = "Maple Street Primary School",
                    .title = "Practice",
                    .size = size,
                    .sections = std::move(sections)};
}

// A sheet of every kind of problem: decimals, each operation, both layouts, squared paper.
DrawnSheet mixed_sheet() {
  // The first sum has operands of different places, 474.24 + 13.5 = 487.74, so that lining up by
  // the last digit would show as wrong. Other tests take these sections by their position in the
  // sheet, so their order must stay.
  DrawnSection decimals{.instruction = "Line up the points.", .layout = Layout::vertical, .squared_paper = false,
                        .problems = {problem(Operation::add, {47424, 2}, {135, 1}, {48774, 2}),
                                     problem(Operation::subtract, {1000, 0}, {1, 0}, {999, 0}),
                                     problem(Operation::multiply, {585, 0}, {38, 0}, {22230, 0})}};
  // The PDF test looks for these four problems as written lines, and the test of the signs'
  // columns needs this section to be the second one and horizontal.
  DrawnSection sideways{.instruction = "Work across.", .layout = Layout::horizontal, .squared_paper = false,
                        .problems = {problem(Operation::add, whole(347), whole(285), whole(632)),
                                     problem(Operation::multiply, whole(7), whole(12), whole(84)),
                                     problem(Operation::divide, whole(85), whole(7), whole(12), whole(1)),
                                     problem(Operation::subtract, whole(603), whole(48), whole(555))}};
  // 7.5 ÷ 3 = 2.5 brings a decimal point onto squared paper, where the digits must still keep to
  // the squares.
  DrawnSection grid{.instruction = "On the squares.", .layout = Layout::vertical, .squared_paper = true,
                    .problems = {problem(Operation::divide, whole(262), whole(6), whole(43), whole(4)),
                                 problem(Operation::multiply, whole(413), whole(27), whole(11151)),
                                 problem(Operation::divide, {75, 1}, whole(3), {25, 1})}};
  return sheet({decimals, sideways, grid});
}

// `count` missing numbers drawn under the settings: one line each with its box.
DrawnSection missing_numbers(int count, practice::KindSettings settings) {
  practice::Section section;
  section.operations.clear();
  section.kind = "missing";
  section.settings = practice::with_fallbacks(*practice::problem_kind_named("missing"), std::move(settings));
  section.problems = count;
  practice::Description description;
  description.sections = {section};
  practice::ClassSetHistory history;
  return practice::draw_sheet(description, 5, history).sections.front();
}

// The test framework builds the fixture anew for each test, so no test sees a measure that another
// has used.
class PracticeLayout : public testing::Test {
 protected:
  std::unique_ptr<TypeMeasure> measure = practice_type_measure();
};

// Tells how much a page can hold, provided the sheet has more problems than fit: the callers pass
// 99, well over the 60 that the first page is allowed. front() needs at least one page.
std::size_t problems_on_first_page(const DrawnSheet& drawn, Paper paper, const TypeMeasure& measure) {
  return lay_out_sheet(drawn, PracticePageOptions{.paper = paper}, measure).front().problems.size();
}

TEST_F(PracticeLayout, LargePrintIsEighteenPointsOrMoreWithFewerProblemsAPage) {
  EXPECT_GE(page_profile(PrintSize::large).digit_size, 18);
  EXPECT_GE(page_profile(PrintSize::large).text_size, 14);
  for (Layout layout : {Layout::vertical, Layout::horizontal}) {
    for (Paper paper : {Paper::letter, Paper::a4}) {
      const std::size_t normal = problems_on_first_page(sheet({additions(99, layout)}), paper, *measure);
      const std::size_t large = problems_on_first_page(sheet({additions(99, layout)}, PrintSize::large), paper, *measure);
      SCOPED_TRACE(testing::Message() << "layout " << static_cast<int>(layout) << " paper " << static_cast<int>(paper));
      EXPECT_GE(normal, 24u);  // a usual day's sheet fits on one page
      EXPECT_LE(normal, 60u);
      EXPECT_GE(large, 6u);
      // At least twice as many problems in normal print as in large: with 24 on a normal page,
      // large print may have 12 at most.
      EXPECT_LE(large * 2, normal);
    }
    // A4 is the taller paper: never fewer problems than on Letter.
    EXPECT_GE(problems_on_first_page(sheet({additions(99, layout)}), Paper::a4, *measure),
              problems_on_first_page(sheet({additions(99, layout)}), Paper::letter, *measure));
  }
}

TEST_F(PracticeLayout, EveryProblemIsPlacedOnceInOrderWholeInsideTheMarginsAndApart) {
  const std::vector<DrawnSheet> sheets = {
      sheet({divisions(40, false)}), sheet({divisions(25, true)}, PrintSize::large),
      sheet({additions(99, Layout::horizontal)}, PrintSize::large), mixed_sheet(),
      sheet({additions(31), divisions(7, true), additions(20, Layout::horizontal)}),
      sheet({missing_numbers(60, {{"operation", "partition"}, {"first", "10000-99999"}})}, PrintSize::large),
      sheet({missing_numbers(20, {{"operation", "multiply"}, {"first", "9"}, {"second", "4"}})}, PrintSize::large),
      sheet({additions(5), missing_numbers(30, {{"operation", "multiply"}, {"first", "3"}, {"second", "2"}})})};
  for (const DrawnSheet& drawn : sheets) {
    for (Paper paper : {Paper::letter, Paper::a4}) {
      const std::vector<LaidOutPage> pages = lay_out_sheet(drawn, PracticePageOptions{.paper = paper}, *measure);
      std::vector<std::pair<int, int>> order;
      for (const LaidOutPage& page : pages) {
        for (const PlacedProblem& placed : page.problems) {
          order.emplace_back(placed.section, placed.index);
          EXPECT_GE(placed.left, kPageMargin - 1e-6);
          EXPECT_GE(placed.top, kPageMargin);
          EXPECT_LE(placed.left + placed.width, page.width - kPageMargin + 1e-6);
          EXPECT_LE(placed.top + placed.height, page.height - kPageMargin + 1e-6);
          for (const PlacedProblem& other : page.problems) {
            if (&other == &placed) continue;
            const bool apart = placed.left + placed.width <= other.left || other.left + other.width <= placed.left ||
                               placed.top + placed.height <= other.top || other.top + other.height <= placed.top;
            EXPECT_TRUE(apart) << "problems " << placed.index << " and " << other.index << " overlap";
          }
        }
      }
      std::vector<std::pair<int, int>> expected;
      for (std::size_t section = 0; section < drawn.sections.size(); ++section) {
        for (std::size_t index = 0; index < drawn.sections[section].problems.size(); ++index) {
          expected.emplace_back(static_cast<int>(section), static_cast<int>(index));
        }
      }
      EXPECT_EQ(order, expected);
    }
  }
}

TEST_F(PracticeLayout, ASectionStartsOnlyWhereItsInstructionAndFirstRowFit) {
  // The first section grows a row at a time, so that the second meets every place on the page.
  for (int count = 20; count <= 60; count += 5) {
    const DrawnSheet drawn = sheet({additions(count), divisions(6, false)});
    const std::vector<LaidOutPage> pages = lay_out_sheet(drawn, PracticePageOptions{}, *measure);
    bool begun = false;
    for (std::size_t number = 0; number < pages.size(); ++number) {
      for (const PlacedSection& placed : pages[number].sections) {
        // A section that runs over is placed again on the next page and marked as continued. Only
        // its first placement is of interest here.
        if (placed.section != 1 || placed.continued) continue;
        begun = true;
        // Problems carry the index of their section, counted from 0, so 1 is the divisions. The
        // search stays on the page that has the instruction, since a first row on the next page is
        // the very thing to catch.
        const auto first = std::find_if(pages[number].problems.begin(), pages[number].problems.end(),
                                        [](const PlacedProblem& p) { return p.section == 1; });
        ASSERT_NE(first, pages[number].problems.end()) << "section 2's instruction is alone at the foot of a page";
        EXPECT_GT(first->top, placed.top);
        // Moved to a new page only when it did not fit below the first section.
        if (number > 0 && pages[number].problems.front().section == 1 && !pages[number - 1].problems.empty()) {
          // The last problem placed on the page before is in the lowest row of the first section,
          // so the space left under it is what the second section was offered.
          const PlacedProblem& last = pages[number - 1].problems.back();
          EXPECT_EQ(last.section, 0);
          // The gap and the first row, put under that last problem, must run past the foot of the
          // page. The sum leaves out the height of the instruction, and the limit is set 30 above
          // the margin; without that a correct move could look too early.
          EXPECT_GT(last.top + last.height + page_profile(PrintSize::normal).section_gap + first->height,
                    pages[number].height - kPageMargin - 30);
        }
      }
    }
    // The checks above run only when the section is found. A layout that dropped it altogether
    // would pass them all, and fails here.
    EXPECT_TRUE(begun) << count;
  }
}

// Where each cell's right edge is, by character, for the number cells of a figure.
double units_right(const CellText& cells) {
  // Gives the right edge of the units digit: the one before the point, or the last one. In "13.5"
  // the point is at 2, so the units digit is the 3 at index 1; in "347" it is the 7 at index 2.
  // The text must have a digit before its point, or the index would wrap below 0.
  const std::size_t point = cells.text.find('.');
  const std::size_t units = (point == std::string::npos ? cells.text.size() : point) - 1;
  return cells.left[units] + cells.width[units];
}

// Judges by the last character: "12" and "2.5" are numbers, while "+" and "R" are not. The cast is
// needed because a sign such as "×" is several bytes in UTF-8, which can be negative as char, and
// isdigit is not defined for those.
bool is_number(const CellText& cells) {
  return !cells.text.empty() && std::isdigit(static_cast<unsigned char>(cells.text.back()));
}

struct AlignmentCase {
  // Becomes the end of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  std::string name;
  Problem problem;
};

class ColumnAlignment : public PracticeLayout, public testing::WithParamInterface<AlignmentCase> {};

TEST_P(ColumnAlignment, UnitsAndPointsStandInOneColumnWithTheOperatorLeftOfTheOperands) {
  for (bool squared : {false, true}) {
    const CellSizes sizes = cell_sizes(*measure, page_profile(PrintSize::normal), squared);
    const Figure figure = GetParam().problem.operation == Operation::divide
                              ? division_figure(GetParam().problem, sizes, true)
                              : vertical_figure(GetParam().problem, sizes, true);
    std::vector<const CellText*> numbers;
    const CellText* sign = nullptr;
    for (const CellText& cells : figure.cells) {
      if (is_number(cells)) numbers.push_back(&cells);
      else sign = &cells;
    }
    ASSERT_GE(numbers.size(), 3u);
    std::optional<double> point;
    // In a division the divisor stands apart, left of the bracket; the rest share the columns.
    const std::size_t from = GetParam().problem.operation == Operation::divide ? 1 : 0;
    for (std::size_t index = from; index < numbers.size(); ++index) {
      const CellText& row = *numbers[index];
      if (GetParam().problem.remainder && index == numbers.size() - 2) continue;  // the remainder, after "R"
      EXPECT_NEAR(units_right(row), units_right(*numbers[from]), 1e-9) << row.text;
      if (const std::size_t at = row.text.find('.'); at != std::string::npos) {
        if (point) {
          EXPECT_NEAR(row.left[at], *point, 1e-9) << row.text;
        }
        point = row.left[at];
      }
      for (std::size_t cell = 1; cell < row.left.size(); ++cell) {
        // The point and the groups' comma sit on a line.
        if (squared && (std::string_view(".,").find(row.text[cell]) != std::string_view::npos ||
                        std::string_view(".,").find(row.text[cell - 1]) != std::string_view::npos)) {
          continue;
        }
        EXPECT_GE(row.left[cell], row.left[cell - 1] + row.width[cell - 1] - 1e-9) << row.text;
      }
    }
    if (GetParam().problem.operation != Operation::divide) {
      ASSERT_NE(sign, nullptr);
      for (std::size_t operand : {0u, 1u}) EXPECT_LE(sign->left[0] + sign->width[0], numbers[operand]->left[0] + 1e-9);
    }
    if (squared) {
      ASSERT_EQ(figure.grids.size(), 1u);
      const Grid& grid = figure.grids[0];
      for (const CellText* row : numbers) {
        for (std::size_t cell = 0; cell < row->text.size(); ++cell) {
          if (row->text[cell] == '.' || row->text[cell] == ',') continue;
          const double squares = (row->left[cell] - grid.left) / grid.side;
          EXPECT_NEAR(squares, std::round(squares), 1e-9) << row->text << " is off the squares";
        }
      }
    } else {
      EXPECT_TRUE(figure.grids.empty());
    }
  }
}

// The cases differ in which row is the longest and where the points fall: 1132 is longer than both
// its operands, 999 is shorter than 1000, and 4.25 and 13.5 differ in places on both sides of the
// point.
INSTANTIATE_TEST_SUITE_P(
    Problems, ColumnAlignment,
    testing::Values(AlignmentCase{"carried_sum", problem(Operation::add, whole(347), whole(785), whole(1132))},
                    AlignmentCase{"places_differ", problem(Operation::add, {425, 2}, {135, 1}, {1775, 2})},
                    AlignmentCase{"shorter_answer", problem(Operation::subtract, whole(1000), whole(1), whole(999))},
                    AlignmentCase{"long_multiplication",
                                  problem(Operation::multiply, whole(585), whole(38), whole(22230))},
                    AlignmentCase{"decimal_product", problem(Operation::multiply, {125, 2}, whole(4), {500, 2})},
                    AlignmentCase{"division_remainder",
                                  problem(Operation::divide, whole(262), whole(6), whole(43), whole(4))},
                    AlignmentCase{"decimal_quotient", problem(Operation::divide, {75, 1}, whole(3), {25, 1})}),
    [](const testing::TestParamInfo<AlignmentCase>& info) { return info.param.name; });

TEST_F(PracticeLayout, SquaredPaperIsUnderLongMultiplicationAndLongDivisionOnly) {
  // The whole section asks for squares. The five additions and 413 × 7, at index 0 to 5, must get
  // none; 413 × 27 at index 6 and 84 ÷ 7 at index 7 account for the two grids expected.
  DrawnSection squared = additions(5);
  squared.squared_paper = true;
  squared.problems.push_back(problem(Operation::multiply, whole(413), whole(7), whole(2891)));
  squared.problems.push_back(problem(Operation::multiply, whole(413), whole(27), whole(11151)));
  squared.problems.push_back(problem(Operation::divide, whole(84), whole(7), whole(12)));
  const std::vector<LaidOutPage> pages = lay_out_sheet(sheet({squared}), PracticePageOptions{}, *measure);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].ink.grids.size(), 2u);
  for (const Grid& grid : pages[0].ink.grids) {
    // A grid does not say whose it is, so it is matched to the problem that has the same top left
    // corner.
    const auto under = std::find_if(pages[0].problems.begin(), pages[0].problems.end(), [&](const PlacedProblem& p) {
      return std::abs(p.left - grid.left) < 1e-9 && std::abs(p.top - grid.top) < 1e-9;
    });
    ASSERT_NE(under, pages[0].problems.end());
    EXPECT_GE(under->index, 6);
    // The squares must fill the problem's box exactly, or a grid could run into its neighbours
    // although the boxes themselves are apart.
    EXPECT_NEAR(grid.columns * grid.side, under->width, 1e-9);
    EXPECT_NEAR(grid.rows * grid.side, under->height, 1e-9);
  }
}

TEST_F(PracticeLayout, TheDividendStandsUnderTheBracketAndTheQuotientOverIt) {
  for (bool squared : {false, true}) {
    const CellSizes sizes = cell_sizes(*measure, page_profile(PrintSize::normal), squared);
    // 12 × 145 = 1740, which leaves 8 of 1748. A divisor of two digits shows that its last digit,
    // and not its first, is what must clear the bracket.
    const Figure figure = division_figure(problem(Operation::divide, whole(1748), whole(12), whole(145),
                                                  whole(8)),
                                          sizes, true);
    ASSERT_EQ(figure.brackets.size(), 1u);
    const Bracket& bracket = figure.brackets[0];
    // The figure's cells come in the order of drawing, divisor and dividend first and the quotient
    // last. The three comparisons of text confirm that before any position is trusted.
    const CellText& divisor = figure.cells[0];
    const CellText& dividend = figure.cells[1];
    const CellText& quotient = figure.cells.back();
    EXPECT_EQ(divisor.text, "12");
    EXPECT_EQ(dividend.text, "1748");
    EXPECT_EQ(quotient.text, "145");
    EXPECT_LE(divisor.left.back() + divisor.width.back(), bracket.x);
    // The bracket's curve reaches in from x by its bow, so the dividend has to start beyond both.
    EXPECT_GE(dividend.left.front(), bracket.x + bracket.bow);
    EXPECT_GE(bracket.right, dividend.left.back() + dividend.width.back());
    // Positions grow down the page: the baseline less the height of a digit is the top of the
    // digits. That top must lie below the bracket's upper line, and the quotient's baseline above
    // it.
    EXPECT_GT(dividend.baseline - sizes.digit_height, bracket.top);
    EXPECT_LE(dividend.baseline, bracket.bottom);
    EXPECT_LT(quotient.baseline, bracket.top);
    EXPECT_NEAR(units_right(quotient), units_right(dividend), 1e-9);
  }
}

TEST_F(PracticeLayout, HorizontalProblemsOfASectionShareTheirSignsColumns) {
  const std::vector<LaidOutPage> pages =
      lay_out_sheet(sheet({mixed_sheet().sections[1]}), PracticePageOptions{.answers = true}, *measure);
  std::map<std::string, std::set<double>> columns;
  std::set<double> slots;
  for (const LaidOutPage& page : pages) {
    // The left edges must be in the set before the page's cells are looked at, because the search
    // below steps back from the first edge beyond a cell and needs one to step back to.
    for (const PlacedProblem& placed : page.problems) slots.insert(placed.left);
    for (const CellText& cells : page.ink.cells) {
      // Finds the nearest left edge at or before the "=" and keeps the distance from it. With
      // edges at 50 and 300, an "=" at 380 belongs to 300 and gives 80. The set drops equal
      // distances, so problems that agree leave a single one.
      if (cells.text == "=") columns["="].insert(cells.left[0] - *std::prev(slots.upper_bound(cells.left[0])));
    }
  }
  // Exactly one also rules out none: a key in which no "=" was drawn would leave the set empty.
  EXPECT_EQ(columns["="].size(), 1u);
}

TEST_F(PracticeLayout, AKeyHasTheSheetsPages) {
  // Long enough to break over pages and mixed in kind, so that room taken by answers would push
  // some problem out of its place.
  const DrawnSheet drawn = sheet({mixed_sheet().sections[0], divisions(30, true), additions(40, Layout::horizontal)});
  const std::vector<LaidOutPage> plain = lay_out_sheet(drawn, PracticePageOptions{}, *measure);
  const std::vector<LaidOutPage> key = lay_out_sheet(drawn, PracticePageOptions{.answers = true}, *measure);
  ASSERT_EQ(plain.size(), key.size());
  for (std::size_t page = 0; page < plain.size(); ++page) {
    ASSERT_EQ(plain[page].problems.size(), key[page].problems.size());
    for (std::size_t index = 0; index < plain[page].problems.size(); ++index) {
      // Compared without slack: the same sheet goes through the same sums both times, so any
      // difference means that the answers have changed the layout.
      EXPECT_EQ(plain[page].problems[index].top, key[page].problems[index].top);
      EXPECT_EQ(plain[page].problems[index].left, key[page].problems[index].left);
    }
    // More cells on each page of the key shows that the answers really are drawn; otherwise two
    // equal layouts without answers would pass.
    EXPECT_GT(key[page].ink.cells.size(), plain[page].ink.cells.size());
  }
}

TEST_F(PracticeLayout, ACompactKeyKeepsEachSheetsAnswersTogether) {
  std::vector<DrawnSheet> set;
  // 26 sums and 4 divisions make 30 answers a sheet, and 12 sheets on at most 4 pages means three
  // or more sheets to a page on average.
  for (int number = 1; number <= 12; ++number) set.push_back(sheet({additions(26), divisions(4, false)}, {}, number));
  const std::vector<LaidOutPage> pages = lay_out_compact_key(set, Paper::letter, *measure);
  EXPECT_LE(pages.size(), 4u);  // several sheets to a page
  std::map<int, int> pages_of_sheet;
  for (const LaidOutPage& page : pages) {
    EXPECT_GE(page.sections.size(), 2u);
    // In a compact key a placed section stands for a whole sheet, by its position in the set. A
    // sheet carried over to another page would be placed twice and be counted as 2.
    for (const PlacedSection& placed : page.sections) ++pages_of_sheet[placed.section];
  }
  EXPECT_EQ(pages_of_sheet.size(), set.size());
  for (const auto& [number, count] : pages_of_sheet) EXPECT_EQ(count, 1) << "sheet " << number << " is split";
}

// A drill drawn by the engine: the 2-12 tables to 12, every fact once before any repeats.
DrawnSheet drill_sheet(int problems, PrintSize size = PrintSize::normal, practice::FactPool pool = practice::FactPool::times) {
  practice::Description description;
  description.kind = practice::SheetKind::drill;
  description.title = "Times tables";
  description.size = size;
  description.drill.pool = pool;
  // Bonds are made to 10 and to 20 in place of the default tables, so the limit below goes up from
  // 12 to 20 with them.
  if (pool == practice::FactPool::bonds) description.drill.tables = {10, 20};
  description.drill.high = pool == practice::FactPool::bonds ? 20 : 12;
  description.drill.problems = problems;
  description.drill.order = practice::DrillOrder::cycle;
  description.drill.instruction = "Work down the columns.";
  // The engine draws class sets, so this asks for a set and keeps its first sheet. The heading is
  // not part of the description and is put on afterwards.
  DrawnSheet drawn = practice::draw_class_set(description, problems, 1).front();
  drawn.heading = "Maple Street Primary School";
  return drawn;
}

// Compares the whole text of a line, not a part of it: the title "Times tables" must not pass for
// the field "Time".
bool has_line(const Figure& ink, const std::string& text) {
  return std::any_of(ink.lines.begin(), ink.lines.end(), [&](const TextLine& line) { return line.text == text; });
}

// Drawn numbers are not consecutive: the key lists every sheet it holds, in its order, on lines
// within the page, and says how many on every page.
TEST_F(PracticeLayout, ACompactKeyListsTheSheetsItHolds) {
  std::vector<DrawnSheet> set;
  std::string listed = "Sheets";
  for (int index = 0; index < 30; ++index) {
    const int number = 100 + (index * 379) % 900;
    set.push_back(sheet({additions(24)}, {}, number));
    listed += " " + std::to_string(number) + (index < 29 ? "," : "");
  }
  const std::vector<LaidOutPage> pages = lay_out_compact_key(set, Paper::letter, *measure);
  ASSERT_GE(pages.size(), 2u);
  std::string shown;
  double first = 0;
  double last = 0;
  for (const TextLine& line : pages[0].ink.lines) {
    EXPECT_EQ(line.text.find("\u2013"), std::string::npos) << line.text;
    if (line.ink != Ink::faint || line.baseline > pages[0].sections.front().top) continue;
    shown += (shown.empty() ? "" : " ") + line.text;
    first = std::min(first == 0 ? line.x : first, line.x);
    last = std::max(last, line.x + measure->width(line.text, line.face, line.size));
  }
  EXPECT_EQ(shown, listed);
  EXPECT_GE(first, kPageMargin);
  EXPECT_LE(last, pages[0].width - kPageMargin);
  EXPECT_TRUE(has_line(pages[0].ink, "30 sheets"));
  EXPECT_TRUE(has_line(pages[1].ink, "30 sheets \u00b7 page 2"));

  const std::vector<LaidOutPage> one = lay_out_compact_key({set[0]}, Paper::letter, *measure);
  EXPECT_TRUE(has_line(one[0].ink, "Sheet 100"));
  EXPECT_FALSE(has_line(one[0].ink, "Sheets 100"));
}

// A pupil's sheet prints their class in the Class field; a long name is set smaller, clear of Date.
TEST_F(PracticeLayout, APupilsSheetPrintsTheirClass) {
  for (const std::string& pupil_class : {std::string("4B Oak"), std::string(40, 'W')}) {
    DrawnSheet drawn = sheet({additions(6)});
    drawn.pupil = "Sam Lee";
    drawn.pupil_class = pupil_class;
    const std::vector<LaidOutPage> pages = lay_out_sheet(drawn, PracticePageOptions{}, *measure);
    const Figure& ink = pages.front().ink;
    auto line_of = [&](const std::string& text) {
      return std::ranges::find(ink.lines, text, &TextLine::text);
    };
    ASSERT_NE(line_of(pupil_class), ink.lines.end()) << pupil_class;
    ASSERT_NE(line_of("Class"), ink.lines.end());
    ASSERT_NE(line_of("Date"), ink.lines.end());
    const TextLine& written = *line_of(pupil_class);
    EXPECT_GT(written.x, line_of("Class")->x + measure->width("Class", Face::text, line_of("Class")->size));
    EXPECT_LT(written.x + measure->width(written.text, written.face, written.size), line_of("Date")->x);
    EXPECT_EQ(written.baseline, line_of("Class")->baseline);
  }
  DrawnSheet nameless = sheet({additions(6)});
  const std::vector<LaidOutPage> blank = lay_out_sheet(nameless, PracticePageOptions{}, *measure);
  const auto fields = std::ranges::find(blank.front().ink.lines, std::string("Class"), &TextLine::text);
  ASSERT_NE(fields, blank.front().ink.lines.end());
  EXPECT_EQ(std::ranges::count(blank.front().ink.lines, fields->baseline, &TextLine::baseline), 3)
      << "Name, Class and Date, left blank";
}

// Up to 100 facts on one page in normal print, numbered down four columns or more, with the Name,
// Time and Correct fields; large print takes more pages of fewer facts.
TEST_F(PracticeLayout, ADrillsFactsStandInAGridOnOnePageWithItsFields) {
  for (const int problems : practice::kDrillSizes) {
    for (Paper paper : {Paper::letter, Paper::a4}) {
      SCOPED_TRACE(testing::Message() << problems << " facts, paper " << static_cast<int>(paper));
      const DrawnSheet drawn = drill_sheet(problems);
      const std::vector<LaidOutPage> pages =
          lay_out_sheet(drawn, PracticePageOptions{.paper = paper, .pupil_name = "Sam Lee"}, *measure);
      ASSERT_EQ(pages.size(), 1u);
      const LaidOutPage& page = pages[0];
      ASSERT_EQ(page.problems.size(), static_cast<std::size_t>(problems));
      EXPECT_TRUE(has_line(page.ink, "Time"));
      EXPECT_TRUE(has_line(page.ink, "Correct"));
      // The space before the stroke is part of the line's text, and the comparison is exact.
      EXPECT_TRUE(has_line(page.ink, " / " + std::to_string(problems)));
      EXPECT_TRUE(has_line(page.ink, "Sam Lee"));
      std::set<double> columns;
      for (std::size_t index = 0; index < page.problems.size(); ++index) {
        const PlacedProblem& placed = page.problems[index];
        EXPECT_EQ(placed.index, static_cast<int>(index));
        EXPECT_GE(placed.left, kPageMargin);
        EXPECT_LE(placed.left + placed.width, page.width - kPageMargin + 1e-6);
        EXPECT_LE(placed.top + placed.height, page.height - kPageMargin + 1e-6);
        // Left edges are gathered as exact values, so the facts of one column must share theirs to
        // the last bit or they would count as more columns.
        columns.insert(placed.left);
        if (index == 0) continue;
        // The facts run down the columns, so one with the same left edge as the fact before it
        // must be lower, and one with another left edge must be further right and higher up.
        const PlacedProblem& before = page.problems[index - 1];
        // Down a column, then to the top of the next one, never overlapping.
        if (placed.left == before.left) {
          EXPECT_GE(placed.top, before.top + before.height - 1e-6);
        } else {
          EXPECT_GT(placed.left, before.left + before.width);
          EXPECT_LT(placed.top, before.top);
        }
      }
      // With four columns for 100 facts, the check that follows asks for at least 25 in the first,
      // since four times its length must cover them all.
      if (problems == 100) {
        EXPECT_EQ(columns.size(), 4u);
      }
      // The columns are filled evenly: none longer than the first.
      EXPECT_LE(page.problems.size(), columns.size() * static_cast<std::size_t>(std::count_if(
                                          page.problems.begin(), page.problems.end(),
                                          [&](const PlacedProblem& p) { return p.left == *columns.begin(); })));
    }
  }
  const std::vector<LaidOutPage> large = lay_out_sheet(drill_sheet(100, PrintSize::large), PracticePageOptions{}, *measure);
  EXPECT_GE(large.size(), 2u);
  std::size_t placed = 0;
  for (const LaidOutPage& page : large) {
    EXPECT_LE(page.problems.size(), 50u);
    // The count runs on from page to page, so each page must begin with the fact after the last
    // one of the page before.
    for (const PlacedProblem& each : page.problems) EXPECT_EQ(each.index, static_cast<int>(placed++));
  }
  EXPECT_EQ(placed, 100u);
}

TEST_F(PracticeLayout, ADrillsKeyHasItsPagesAndABondsMissingPartInTheBlank) {
  // A bond hides one of its parts, not its total, so its blank lies inside the sum and the key has
  // to write there instead of after the "=".
  const DrawnSheet drawn = drill_sheet(30, PrintSize::normal, practice::FactPool::bonds);
  const std::vector<LaidOutPage> plain = lay_out_sheet(drawn, PracticePageOptions{}, *measure);
  const std::vector<LaidOutPage> key = lay_out_sheet(drawn, PracticePageOptions{.answers = true}, *measure);
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(key.size(), 1u);
  for (std::size_t index = 0; index < plain[0].problems.size(); ++index) {
    EXPECT_EQ(plain[0].problems[index].top, key[0].problems[index].top);
    EXPECT_EQ(plain[0].problems[index].left, key[0].problems[index].left);
  }
  // "7 + ___ = 10": the key writes 3 in the blank, between the sign and "=".
  const Figure figure = drill_figure(drawn.sections[0].problems[0], cell_sizes(*measure, page_profile(PrintSize::normal), false),
                                     horizontal_columns(drawn.sections[0].problems, cell_sizes(*measure, page_profile(PrintSize::normal), false)),
                                     true);
  // Gathered in the order of drawing: for 7 + 3 = 10 the missing 3 must come third, between the
  // sign and the "=".
  std::vector<std::string> texts;
  for (const CellText& cells : figure.cells) texts.push_back(cells.text);
  const Problem& fact = drawn.sections[0].problems[0];
  EXPECT_EQ(texts, (std::vector<std::string>{practice::decimal_text(fact.first), "+", practice::decimal_text(fact.second),
                                             "=", practice::decimal_text(fact.answer)}));
}

// Every number in the text, as written, with how often it appears.
std::multiset<std::string> numbers_in(const std::string& text) {
  std::multiset<std::string> numbers;
  const std::regex number(R"(\d+(,\d{3})*(\.\d+)?)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it) {
    numbers.insert(it->str());
  }
  return numbers;
}

// pdftotext -layout's reading of the PDF.
std::string pdf_text(const std::string& pdf) {
  // The directory has to last until the program has read the file, so it is held here to the end.
  // The "-" sends the text to standard output, which is what comes back.
  ScratchDirectory scratch;
  const std::filesystem::path file = scratch.path() / "sheet.pdf";
  write_file(file, pdf);
  return run_program("pdftotext", {"-layout", file.string(), "-"});
}

std::string rendered(const std::vector<DrawnSheet>& sheets, const PracticePageOptions& options) {
  std::string pdf;
  std::string error;
  // The framework's ASSERT cannot be used in a function that returns a value. A failure is
  // therefore noted with its reason, and the test goes on with whatever was drawn.
  EXPECT_EQ(practice_pdf(sheets, options, pdf, error), RenderStatus::written) << error;
  return pdf;
}

TEST(PracticePdf, ItsTextGivesBackEveryOperandAndAnswer) {
  const DrawnSheet drawn = mixed_sheet();
  for (bool answers : {false, true}) {
    const std::multiset<std::string> found =
        numbers_in(pdf_text(rendered({drawn}, PracticePageOptions{.answers = answers})));
    std::multiset<std::string> wanted;
    const practice::NumberMarks marks = practice::number_marks(practice::Language::en, practice::DecimalMark::point);
    const auto as_printed = [&marks](const Decimal& number) { return practice::sheet_number_text(number, marks); };
    for (const DrawnSection& section : drawn.sections) {
      for (const Problem& each : section.problems) {
        wanted.insert(as_printed(each.first));
        wanted.insert(as_printed(each.second));
        if (answers) wanted.insert(as_printed(each.answer));
        if (answers && each.remainder) wanted.insert(as_printed(*each.remainder));
      }
    }
    for (const std::string& number : std::set<std::string>(wanted.begin(), wanted.end())) {
      EXPECT_GE(found.count(number), wanted.count(number)) << number << (answers ? " in the key" : " on the sheet");
    }
  }
  // Across the page a problem reads as written.
  const std::string key =
      std::regex_replace(pdf_text(rendered({drawn}, PracticePageOptions{.answers = true})), std::regex(" +"), " ");
  for (const char* line : {"347 + 285 = 632", "7 × 12 = 84", "85 ÷ 7 = 12 R 1", "603 − 48 = 555"}) {
    EXPECT_NE(key.find(line), std::string::npos) << line << " is not in\n" << key;
  }
}

// A section of missing numbers: each on one line, the box drawn as four rules, empty on the sheet
// and holding the answer in the key, in the sheet's decimal mark.
TEST(PracticePdf, MissingNumbersReadAsOneLineWithTheAnswerInTheBox) {
  const auto missing = [](std::string text, std::string answer) {
    Problem made;
    made.kind = "missing";
    made.text = std::move(text);
    made.answer_text = std::move(answer);
    return made;
  };
  DrawnSection section{.instruction = "Fill in the box.", .layout = Layout::vertical, .squared_paper = false,
                       .problems = {missing("\u25A1 + 7 = 12", "5"), missing("956 = 900 + \u25A1 + 6", "50"),
                                    missing("4.7 = 4 + \u25A1", "0.7"), missing("56 \u00F7 \u25A1 = 7", "8")}};
  section.form = practice::ProblemForm::line_with_box;
  DrawnSheet drawn = sheet({section});
  const std::unique_ptr<TypeMeasure> measure = practice_type_measure();
  const CellSizes sizes = cell_sizes(*measure, page_profile(PrintSize::normal), false);
  const Figure figure = box_line_figure(section.problems[0], sizes, false);
  ASSERT_EQ(figure.rules.size(), 4u);
  EXPECT_EQ(figure.rules[0].x0, 0);                  // the box comes first
  EXPECT_GE(figure.rules[0].x1, 2 * sizes.digit);    // with room to write in
  EXPECT_EQ(box_line_figure(section.problems[0], sizes, true).width, figure.width);
  // A word that is no number nor one sign keeps a cell for each of its characters.
  const Figure of_amount = box_line_figure(missing("3/4 of 24 = \u25A1", "18"), sizes, false);
  ASSERT_GE(of_amount.cells.size(), 2u);
  EXPECT_EQ(of_amount.cells[0].text, "3/4");
  EXPECT_EQ(of_amount.cells[0].left.size(), 3u);
  EXPECT_GE(of_amount.cells[1].left.front(), of_amount.cells[0].left.back() + sizes.digit);
  const auto read = [&drawn](bool answers) {
    return std::regex_replace(pdf_text(rendered({drawn}, PracticePageOptions{.answers = answers})), std::regex(" +"), " ");
  };
  const std::string plain = read(false);
  const std::string key = read(true);
  for (const char* line : {"+ 7 = 12", "956 = 900 +", "4.7 = 4 +", "56 \u00F7"}) {
    EXPECT_NE(plain.find(line), std::string::npos) << line << " is not in\n" << plain;
  }
  for (const char* answer : {"50", "0.7", "\u00F7 8"}) EXPECT_EQ(plain.find(answer), std::string::npos) << answer;
  for (const char* line : {"5 + 7 = 12", "956 = 900 + 50 + 6", "4.7 = 4 + 0.7", "56 \u00F7 8 = 7"}) {
    EXPECT_NE(key.find(line), std::string::npos) << line << " is not in\n" << key;
  }
  drawn.decimal = practice::DecimalMark::comma;
  EXPECT_NE(read(true).find("4,7 = 4 + 0,7"), std::string::npos) << read(true);
}

// A 100-fact drill and a bonds drill read back from the PDF's text: each fact under its number,
// with its answer in the key, and the fields.
TEST(PracticePdf, ADrillReadsBackFactByFact) {
  for (const practice::FactPool pool : {practice::FactPool::times, practice::FactPool::bonds}) {
    const DrawnSheet drawn = drill_sheet(pool == practice::FactPool::times ? 100 : 30, PrintSize::normal, pool);
    const std::string sheet = pdf_text(rendered({drawn}, {}));
    EXPECT_NE(sheet.find("Correct"), std::string::npos);
    EXPECT_NE(sheet.find("/ " + std::to_string(drawn.sections[0].problems.size())), std::string::npos) << sheet;
    const std::string key = pdf_text(rendered({drawn}, PracticePageOptions{.answers = true}));
    // Reads "12. 7 × 8 = 56" as number 12, the two parts, the sign between them and the answer.
    // The signs are alternatives in a group and not a bracketed set, because this regex works on
    // bytes and "×" has more than one.
    const std::regex entry(R"((\d+)\.\s+(\d+)\s*(×|\+)\s*(\d+)\s*=\s*(\d+))");
    std::map<int, std::string> read;
    for (auto it = std::sregex_iterator(key.begin(), key.end(), entry); it != std::sregex_iterator(); ++it) {
      // Kept under the printed number because the text is read across the columns: with 25 facts
      // in each, one line holds 1, 26, 51 and 76.
      read[std::stoi((*it)[1])] = (*it)[2].str() + " " + (*it)[3].str() + " " + (*it)[4].str() + " = " + (*it)[5].str();
    }
    std::map<int, std::string> wanted;
    int number = 0;
    for (const Problem& fact : drawn.sections[0].problems) {
      wanted[++number] = practice::decimal_text(fact.first) + (fact.missing_part ? " + " : " × ") +
                         practice::decimal_text(fact.second) + " = " + practice::decimal_text(fact.answer);
    }
    // Comparing the whole maps catches a fact that is missing, one too many, or printed under the
    // wrong number.
    EXPECT_EQ(read, wanted) << key;
  }
}

TEST(PracticePdf, TheCompactKeyReadsBackEachSheetsAnswersUnderItsNumber) {
  std::vector<DrawnSheet> set;
  // The sheets have 10 to 13 sums by their number: 40 has 10, 43 has 13 and 44 has 10 again.
  // Neighbours in the key therefore differ in length.
  for (int number = 40; number < 46; ++number) set.push_back(sheet({additions(10 + number % 4)}, {}, number));
  // Sheet 42 gets a second section after its 12 sums, to show that the numbering runs on through
  // the sheet: its first division must read "13. 166 R 4".
  set[2].sections.push_back(divisions(3, false));
  std::string pdf;
  std::string error;
  ASSERT_EQ(compact_key_pdf(set, Paper::a4, pdf, error), RenderStatus::written) << error;
  const std::string text = std::regex_replace(pdf_text(pdf), std::regex(" +"), " ");
  std::size_t from = 0;
  for (const DrawnSheet& drawn : set) {
    // Each search starts from the last find, so the sheets and their answers must appear in order;
    // an entry that stands earlier in the text is not found.
    from = text.find("Sheet " + std::to_string(drawn.sheet_number), from);
    ASSERT_NE(from, std::string::npos) << drawn.sheet_number;
    int label = 0;
    for (const DrawnSection& section : drawn.sections) {
      for (const Problem& each : section.problems) {
        std::string entry = std::to_string(++label) + ". " + practice::decimal_text(each.answer);
        if (each.remainder) entry += " R " + practice::decimal_text(*each.remainder);
        from = text.find(entry, from);
        ASSERT_NE(from, std::string::npos) << entry << " of sheet " << drawn.sheet_number << " in\n" << text;
      }
    }
  }
}

TEST(PracticePdf, IsSetInAndikaAndTheSameSheetsGiveTheSameBytes) {
  EXPECT_EQ(practice_font_family(), "Andika");
  // Pins the creation date that would otherwise be the time of drawing and could differ between
  // the two runs.
  setenv("SOURCE_DATE_EPOCH", "1798000000", 1);
  const std::string first = rendered({mixed_sheet(), sheet({additions(50)})}, {});
  const std::string again = rendered({mixed_sheet(), sheet({additions(50)})}, {});
  unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(first, again);
  EXPECT_NE(first.find("2026"), std::string::npos);  // the fixed creation date, not today's
  ScratchDirectory scratch;
  write_file(scratch.path() / "sheet.pdf", first);
  // Two sheets give three pages: each starts a page of its own, and one of them runs over.
  EXPECT_EQ(pdf_page_count(scratch.path() / "sheet.pdf"), 3);
  const std::string fonts = run_program("pdffonts", {(scratch.path() / "sheet.pdf").string()});
  EXPECT_NE(fonts.find("Andika"), std::string::npos) << fonts;
}

TEST(PracticePdf, NoSheetsPrintNothing) {
  std::string pdf = "old";
  std::string error;
  // No sheets is a result of its own, not a failure, so that a caller can tell an empty request
  // from a drawing that went wrong.
  EXPECT_EQ(practice_pdf({}, {}, pdf, error), RenderStatus::nothing_to_print);
  EXPECT_EQ(compact_key_pdf({}, Paper::letter, pdf, error), RenderStatus::nothing_to_print);
}

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Takes four bytes, the highest first: 0, 0, 3 and 82 give 3 × 256 + 82 = 850. The cast keeps a
  // byte of 128 or more from turning negative and spoiling the higher bits.
  for (std::size_t index = at; index < at + 4; ++index) value = value << 8 | static_cast<unsigned char>(bytes[index]);
  return value;
}

TEST(PracticePng, IsTheFirstPageAtTheResolutionAsked) {
  struct Case {
    Paper paper;
    double dpi;
    std::uint32_t width, height;
  };
  // Letter is 8.5 by 11 inches, so 100 dots an inch give 850 by 1100. At 72 dots an A4 page is
  // about 595.3 by 841.9, and both go up to the next whole dot so that no edge is cut off.
  for (const Case& each : {Case{Paper::letter, 100, 850, 1100}, Case{Paper::a4, 72, 596, 842}}) {
    std::string png;
    std::string error;
    ASSERT_EQ(practice_png(mixed_sheet(), PracticePageOptions{.paper = each.paper}, each.dpi, png, error),
              RenderStatus::written)
        << error;
    // A PNG opens with 8 bytes of signature, then the length and name of its header, 4 bytes each;
    // the width is at byte 16 and the height at 20. Reading both needs the first 24 bytes.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(big_endian(png, 16), each.width);
    EXPECT_EQ(big_endian(png, 20), each.height);
    // The page has ink on it: a picture of blank paper compresses to a few hundred bytes.
    EXPECT_GT(png.size(), 20000u);
  }
}

TEST(PracticePaper, IsA4OrLetterBySizeAndTheSettingWins) {
  EXPECT_EQ(paper_of_size(210, 297), Paper::a4);
  // Sizes come in whole millimetres, and Letter's width of 215.9 may be given as 215 or 216, so
  // both must be known. Legal has the same width, which is why the height has to count too.
  EXPECT_EQ(paper_of_size(216, 279), Paper::letter);
  EXPECT_EQ(paper_of_size(215, 279), Paper::letter);
  EXPECT_EQ(paper_of_size(216, 356), std::nullopt);  // legal
  EXPECT_EQ(paper_of_size(297, 420), std::nullopt);  // A3
  EXPECT_EQ(practice_paper("a4"), Paper::a4);
  EXPECT_EQ(practice_paper("LETTER"), Paper::letter);
  try {
    practice_paper("legal");
    // Reached only if nothing was thrown; without it the test would pass when the wrong name is
    // accepted.
    ADD_FAILURE() << "legal taken";
  } catch (const RuntimeFault& fault) {
    EXPECT_STREQ(fault.what(), "Printer fault: SUMFORGE_PAPER must be letter or a4, not \"legal\"");
  }
  // The C locale names no country's paper, though the C library gives it A4's size.
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(locale_paper(), std::nullopt);
  // With no paper from the setting or the locale, Letter is the answer. An empty setting counts as
  // none and is not refused as "legal" is.
  EXPECT_EQ(practice_paper(std::nullopt), Paper::letter);
  EXPECT_EQ(practice_paper(""), Paper::letter);
  unsetenv("LC_ALL");
}

TEST(PracticePaper, ComesFromTheLocaleWhenNotSet) {
  const std::optional<std::filesystem::path> localedef = find_on_path("localedef");
  // A machine without the tool or the locale sources skips the test, since the lack says nothing
  // about the code under test.
  if (!localedef || !std::filesystem::exists("/usr/share/i18n/locales/nl_NL")) GTEST_SKIP() << "no locale sources";
  ScratchDirectory scratch;
  // Builds both locales in the scratch directory, so the test does not depend on which ones the
  // machine has installed.
  for (const char* name : {"en_US", "nl_NL"}) {
    const std::string made = (scratch.path() / (std::string(name) + ".UTF-8")).string();
    const std::string command = localedef->string() + " -i " + name + " -f UTF-8 '" + made + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  setenv("LOCPATH", scratch.path().c_str(), 1);
  // LC_ALL overrides LC_PAPER, so a value left from the user's environment would hide the locales
  // set here.
  unsetenv("LC_ALL");
  setenv("LC_PAPER", "nl_NL.UTF-8", 1);
  EXPECT_EQ(locale_paper(), Paper::a4);
  EXPECT_EQ(practice_paper(std::nullopt), Paper::a4);
  // The locale still asks for A4 at this point, so Letter can only come from the setting.
  EXPECT_EQ(practice_paper("letter"), Paper::letter);
  setenv("LC_PAPER", "en_US.UTF-8", 1);
  EXPECT_EQ(practice_paper(std::nullopt), Paper::letter);
  setenv("LC_PAPER", "xx_XX.UTF-8", 1);  // not installed
  EXPECT_EQ(locale_paper(), std::nullopt);
  unsetenv("LC_PAPER");
  unsetenv("LOCPATH");
}

}  // namespace
}  // namespace sumforge
