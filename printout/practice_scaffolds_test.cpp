// Sheets with each scaffold, in normal and large print, on Letter and A4: drawn within the rules,
// laid out whole, their keys on the same pages, and printed.
#include "printout/practice_scaffolds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "practice/draw.h"
#include "practice/testing/sheet_check.h"
#include "printout/practice_pages.h"

namespace sumforge {
namespace {

using frame::Operation;
using practice::Scaffold;

// Column work of each operation, decimals among it, long multiplication and long division, and a
// section of problems on one line.
practice::Description scaffolded(const std::function<void(practice::Section&)>& scaffold, bool worked_keys,
                                 practice::PrintSize size) {
  practice::Description description;
  description.title = "Scaffolds";
  description.size = size;
  description.worked_keys = worked_keys;
  const auto section = [&](std::vector<Operation> operations, int first, int second, int places) {
    practice::Section made;
    made.operations = std::move(operations);
    made.first = practice::digits_operand(first);
    made.second = practice::digits_operand(second);
    made.places = places;
    made.problems = 6;
    return made;
  };
  description.sections = {section({Operation::add, Operation::subtract}, 4, 3, 0),
                          section({Operation::add}, 4, 4, 2), section({Operation::multiply}, 3, 2, 0),
                          section({Operation::divide}, 4, 1, 0), section({Operation::subtract}, 3, 2, 0)};
  description.sections[3].remainders = true;
  description.sections[4].layout = practice::Layout::horizontal;
  for (practice::Section& each : description.sections) scaffold(each);
  return description;
}

bool vertical_column_work(const practice::Section& section) {
  return section.layout == practice::Layout::vertical && section.operations.front() != Operation::divide;
}

struct ScaffoldCase {
  std::string name;
  std::function<void(practice::Section&)> scaffold;
  bool worked_keys = false;
};

class ScaffoldedSheets : public testing::TestWithParam<ScaffoldCase> {};

TEST_P(ScaffoldedSheets, KeepTheRulesFitThePagesAndShareThemWithTheirKeys) {
  const std::unique_ptr<TypeMeasure> measure = practice_type_measure();
  for (const practice::PrintSize size : {practice::PrintSize::normal, practice::PrintSize::large}) {
    const practice::Description description = scaffolded(GetParam().scaffold, GetParam().worked_keys, size);
    ASSERT_EQ(practice::description_fault(description), std::nullopt);
    const std::vector<practice::DrawnSheet> sheets = practice::draw_class_set(description, 32, 2);
    EXPECT_EQ(practice::testing::class_set_faults(description, sheets, true), std::vector<std::string>{});
    for (const Paper paper : {Paper::letter, Paper::a4}) {
      SCOPED_TRACE(testing::Message() << (size == practice::PrintSize::large ? "large" : "normal") << ", "
                                      << (paper == Paper::a4 ? "A4" : "Letter"));
      for (const practice::DrawnSheet& sheet : sheets) {
        const std::vector<LaidOutPage> pupils = lay_out_sheet(sheet, {.paper = paper}, *measure);
        const std::vector<LaidOutPage> key = lay_out_sheet(sheet, {.paper = paper, .answers = true}, *measure);
        ASSERT_EQ(pupils.size(), key.size());
        for (std::size_t page = 0; page < pupils.size(); ++page) {
          ASSERT_EQ(pupils[page].problems.size(), key[page].problems.size());
          for (std::size_t index = 0; index < pupils[page].problems.size(); ++index) {
            const PlacedProblem& placed = pupils[page].problems[index];
            EXPECT_EQ(placed.top, key[page].problems[index].top);
            EXPECT_EQ(placed.height, key[page].problems[index].height);
            EXPECT_LE(placed.top + placed.height, pupils[page].height - kPageMargin + 1e-6);
            EXPECT_LE(placed.left + placed.width, pupils[page].width - kPageMargin + 1e-6);
          }
          // The boxes to write in stand within the margins, on the sheet as on its key.
          EXPECT_EQ(pupils[page].ink.outlines.size(), key[page].ink.outlines.size());
          for (const Box& box : pupils[page].ink.outlines) {
            EXPECT_GE(box.x, kPageMargin - 1e-6);
            EXPECT_LE(box.x + box.w, pupils[page].width - kPageMargin + 1e-6);
            EXPECT_LE(box.y + box.h, pupils[page].height - kPageMargin + 1e-6);
          }
        }
      }
      std::string pdf;
      std::string error;
      EXPECT_EQ(practice_set_pdf(sheets, {.paper = paper}, KeyPages::each, pdf, error), RenderStatus::written) << error;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachScaffold, ScaffoldedSheets,
    testing::Values(
        ScaffoldCase{"Boxes", [](practice::Section& section) { section.scaffolds.boxes = Scaffold::always; }},
        ScaffoldCase{"BoxesWhenRegrouping",
                     [](practice::Section& section) { section.scaffolds.boxes = Scaffold::when_regrouping; }},
        ScaffoldCase{"CarryBoxes",
                     [](practice::Section& section) {
                       if (vertical_column_work(section)) section.scaffolds.carry_boxes = Scaffold::always;
                     }},
        ScaffoldCase{"PlaceValue",
                     [](practice::Section& section) {
                       if (section.layout == practice::Layout::vertical) section.scaffolds.place_value = Scaffold::always;
                     }},
        ScaffoldCase{"WorkedKeys", [](practice::Section&) {}, true},
        ScaffoldCase{"All",
                     [](practice::Section& section) {
                       section.scaffolds.boxes = Scaffold::always;
                       if (vertical_column_work(section)) section.scaffolds.carry_boxes = Scaffold::when_regrouping;
                       if (section.layout == practice::Layout::vertical) section.scaffolds.place_value = Scaffold::always;
                     },
                     true}),
    [](const testing::TestParamInfo<ScaffoldCase>& info) { return info.param.name; });

// What each scaffold puts on a problem, and only where it applies: a box for each digit of the
// answer and of long multiplication's partial products; carry boxes over the columns that can take
// a carry, and borrow marks over each of the first number's; the columns' names in the sheet's
// language.
TEST(Scaffolds, ArePutWhereTheyApply) {
  const std::unique_ptr<TypeMeasure> measure = practice_type_measure();
  CellSizes sizes = cell_sizes(*measure, page_profile(practice::PrintSize::normal), true);
  sizes.grid = false;
  const auto whole = [](Operation operation, std::int64_t first, std::int64_t second, std::int64_t answer) {
    return practice::Problem{.operation = operation, .first = {first, 0}, .second = {second, 0},
                             .answer = {answer, 0}, .remainder = std::nullopt};
  };
  const Figure plain = vertical_figure(whole(Operation::add, 478, 256, 734), sizes, false);
  EXPECT_TRUE(plain.outlines.empty());
  EXPECT_TRUE(plain.lines.empty());

  const Figure boxed = vertical_figure(whole(Operation::multiply, 413, 27, 11151), sizes, false, {.boxes = true});
  EXPECT_EQ(boxed.outlines.size(), 5u + 4u + 4u) << "the product's digits, 2891 and 8260";
  EXPECT_EQ(boxed.height, plain.height + 2 * sizes.row) << "two rows of partial products";

  const Figure carried =
      vertical_figure(whole(Operation::add, 478, 256, 734), sizes, false, {.carry_boxes = true, .carry_row = true});
  EXPECT_EQ(carried.outlines.size(), 2u) << "over the tens and the hundreds";
  EXPECT_GT(carried.height, plain.height);
  const Figure borrowing = vertical_figure(whole(Operation::subtract, 1003, 5, 998), sizes, false,
                                           {.carry_boxes = true, .carry_row = true});
  EXPECT_EQ(borrowing.outlines.size(), 4u) << "over each of 1003's digits";

  // When regrouping: on the problems whose written method carries or borrows alone; a worked key's
  // carries have their row on the pupils' sheet too.
  practice::DrawnSection section{.instruction = "", .layout = practice::Layout::vertical, .squared_paper = false,
                                 .problems = {}, .drill = false,
                                 .scaffolds = {.boxes = Scaffold::when_regrouping, .carry_boxes = Scaffold::always}};
  const FigureScaffolds carrying = figure_scaffolds(whole(Operation::add, 25, 37, 62), section, true, false);
  const FigureScaffolds not_carrying = figure_scaffolds(whole(Operation::add, 25, 34, 59), section, true, true);
  EXPECT_TRUE(carrying.boxes);
  EXPECT_FALSE(not_carrying.boxes);
  EXPECT_TRUE(carrying.carry_boxes && not_carrying.carry_boxes);
  EXPECT_TRUE(carrying.carry_row);
  EXPECT_FALSE(carrying.working) << "the pupils' sheet";
  EXPECT_TRUE(not_carrying.working) << "the key";
  const FigureScaffolds dividing = figure_scaffolds(whole(Operation::divide, 72, 3, 24), section, true, true);
  EXPECT_FALSE(dividing.carry_boxes || dividing.carry_row) << "long division carries nothing over its columns";

  const auto names = [&](practice::Language language) {
    std::vector<std::string> shown;
    const Figure figure = vertical_figure({.operation = Operation::add, .first = {4725, 2}, .second = {150, 2},
                                           .answer = {4875, 2}, .remainder = std::nullopt},
                                          sizes, false, {.place_value = true, .language = language});
    for (const TextLine& line : figure.lines) shown.push_back(line.text);
    return shown;
  };
  EXPECT_EQ(names(practice::Language::en), (std::vector<std::string>{"h", "t", "O", "T"}));
  EXPECT_EQ(names(practice::Language::de), (std::vector<std::string>{"h", "z", "E", "Z"}));
  EXPECT_EQ(names(practice::Language::fr), (std::vector<std::string>{"c", "d", "U", "D"}));
}

}  // namespace
}  // namespace sumforge
