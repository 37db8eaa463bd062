#include "printout/fraction_figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "practice/sheet_language.h"
#include "printout/practice_pages.h"
#include "printout/test_support.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

using practice::DrawnSection;
using practice::DrawnSheet;
using practice::PrintSize;
using practice::Problem;

Problem line_problem(std::string text, std::string answer) {
  Problem problem;
  problem.kind = "fraction";
  problem.text = std::move(text);
  problem.answer_text = std::move(answer);
  problem.identity = problem.text;
  return problem;
}

const TextLine* line_with(const Figure& figure, std::string_view text, Ink ink = Ink::print) {
  const auto found = std::find_if(figure.lines.begin(), figure.lines.end(),
                                  [&](const TextLine& line) { return line.text == text && line.ink == ink; });
  return found == figure.lines.end() ? nullptr : &*found;
}

class FractionFigure : public testing::Test {
 protected:
  std::unique_ptr<TypeMeasure> measure = practice_type_measure();
  CellSizes sizes(PrintSize size = PrintSize::normal,
                  practice::NumberMarks marks = {.decimal = ".", .group = ","}) const {
    return cell_sizes(*measure, page_profile(size), false, marks);
  }
};

TEST_F(FractionFigure, AFractionStandsOverItsBarAndAMixedNumbersWholePartBesideIt) {
  const Problem problem = line_problem("2 1/3 \u2212 1 3/4", "7/12");
  const Figure figure = fraction_line_figure(problem, sizes(), *measure, "of", true);
  // The two bars of the problem, in order, then the answer's, inside the box.
  std::vector<Rule> bars;
  for (const Rule& rule : figure.rules)
    if (rule.y0 == rule.y1 && rule.x1 - rule.x0 < figure.width / 4 && rule.ink != Ink::faint) bars.push_back(rule);
  ASSERT_GE(bars.size(), 3u);
  const auto stands_over = [&](std::string_view numerator, std::string_view denominator, const Rule& bar, Ink ink) {
    const TextLine* top = line_with(figure, numerator, ink);
    const TextLine* bottom = line_with(figure, denominator, ink);
    ASSERT_TRUE(top && bottom) << numerator << "/" << denominator;
    const double middle = (bar.x0 + bar.x1) / 2;
    EXPECT_EQ(top->align, Align::centre);
    EXPECT_NEAR(top->x, middle, 0.01);
    EXPECT_NEAR(bottom->x, middle, 0.01);
    EXPECT_LT(top->baseline, bar.y0);
    EXPECT_GT(bottom->baseline - measure->digit_height(Face::digits, sizes().size), bar.y0);
  };
  stands_over("1", "3", bars[0], Ink::print);
  stands_over("7", "12", bars.back(), Ink::answer);
  const TextLine* whole = line_with(figure, "2");
  ASSERT_NE(whole, nullptr);
  EXPECT_LT(whole->x + measure->width("2", Face::digits, sizes().size), bars[0].x0);
  const TextLine* minus = line_with(figure, "\u2212");
  ASSERT_NE(minus, nullptr);
  EXPECT_GT(minus->x, bars[0].x1);
  EXPECT_LT(minus->x, bars[1].x0);
  EXPECT_TRUE(line_with(figure, "="));

  // The sheet has the box empty, in the same room.
  const Figure sheet = fraction_line_figure(problem, sizes(), *measure, "of", false);
  EXPECT_EQ(sheet.width, figure.width);
  EXPECT_EQ(sheet.height, figure.height);
  EXPECT_FALSE(std::any_of(sheet.lines.begin(), sheet.lines.end(), [](const TextLine& line) { return line.ink == Ink::answer; }));
}

TEST_F(FractionFigure, SignsPercentsAndTheSheetsDecimalMark) {
  const practice::NumberMarks comma{.decimal = ",", .group = "."};
  struct Case {
    const char* text;
    const char* answer;
    practice::NumberMarks marks;
    std::vector<std::string> shown;
  };
  for (const Case& c : {Case{"25% of 240", "60", {".", ","}, {"25%", "of", "240", "60"}},
                        Case{"3.4 \u00d7 100", "340", comma, {"3,4", "\u00d7", "100", "340"}},
                        Case{"0.7 \u00f7 10", "0.07", comma, {"0,7", "\u00f7", "10", "0,07"}},
                        Case{"(12 \u2212 4) \u00f7 2", "4", {".", ","}, {"(", "12", "\u2212", "4", ")", "\u00f7", "2"}},
                        Case{"3/4 of 24", "18", {".", ","}, {"3", "4", "of", "24", "18"}}}) {
    const Figure figure = fraction_line_figure(line_problem(c.text, c.answer), sizes(PrintSize::normal, c.marks), *measure, "of", true);
    for (const std::string& shown : c.shown)
      EXPECT_TRUE(std::any_of(figure.lines.begin(), figure.lines.end(), [&](const TextLine& line) { return line.text == shown; }))
          << shown << " in " << c.text;
  }
}

TEST_F(FractionFigure, LargePrintIsLarger) {
  const Problem problem = line_problem("3/4 + 1/8", "7/8");
  const Figure normal = fraction_line_figure(problem, sizes(PrintSize::normal), *measure, "of", true);
  const Figure large = fraction_line_figure(problem, sizes(PrintSize::large), *measure, "of", true);
  EXPECT_GT(large.width, normal.width * 1.2);
  EXPECT_GT(large.height, normal.height * 1.2);
}

// A rendered sheet of each kind's problems, normal and large, in English and German: each
// number of the problems reads back from the PDF, and the key's answers from the key.
TEST(FractionSheetPdf, ReadsBackEveryNumberOfEveryKind) {
  DrawnSection section{.instruction = "Work these out.", .layout = practice::Layout::horizontal, .squared_paper = false,
                       .problems = {}};
  section.form = practice::ProblemForm::line_with_fractions;
  section.problems = {line_problem("3/4 + 1/8", "7/8"), line_problem("2 1/3 + 1 3/4", "4 1/12"),
                      line_problem("25% of 240", "60"), line_problem("0.7 \u00f7 10", "0.07"),
                      line_problem("(12 \u2212 4) \u00f7 2", "4")};
  for (const auto& [language, mark] : {std::pair{practice::Language::en, practice::DecimalMark::point},
                                       std::pair{practice::Language::de, practice::DecimalMark::comma}})
    for (const PrintSize size : {PrintSize::normal, PrintSize::large}) {
      const DrawnSheet drawn{.sheet_number = 36, .heading = "Maple Street Primary School", .title = "Fractions",
                             .size = size, .language = language, .decimal = mark, .sections = {section}};
      for (const bool answers : {false, true}) {
        std::string pdf, error;
        ASSERT_EQ(practice_pdf({drawn}, PracticePageOptions{.answers = answers}, pdf, error), RenderStatus::written) << error;
        ScratchDirectory scratch;
        write_file(scratch.path() / "sheet.pdf", pdf);
        const std::string text = run_program("pdftotext", {(scratch.path() / "sheet.pdf").string(), "-"});
        const std::string point = mark == practice::DecimalMark::comma ? "," : ".";
        const std::string of = language == practice::Language::de ? "von" : "of";
        std::vector<std::string> wanted{"3", "4", "8", "2", "12", "25%", of, "240", "0" + point + "7", "\u00f7", "\u2212"};
        if (answers) wanted.insert(wanted.end(), {"7", "60", "0" + point + "07"});
        for (const std::string& number : wanted) EXPECT_NE(text.find(number), std::string::npos) << number << " in\n" << text;
        if (!answers) {
          EXPECT_EQ(text.find("0" + point + "07"), std::string::npos) << text;
        }
      }
    }
}

}  // namespace
}  // namespace sumforge
