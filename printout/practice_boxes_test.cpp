#include "printout/practice_boxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>

#include "practice/draw.h"
#include "practice/kinds/missing/missing_kind.h"
#include "practice/sheet_language.h"
#include "printout/practice_pages.h"
#include "printout/test_support.h"

namespace sumforge {
namespace {

using frame::Operation;
using practice::AnswerBox;
using practice::Decimal;
using practice::DrawnSheet;
using practice::Layout;
using practice::Problem;

struct PdfWord {
  int page = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::string text;
};

// Every word of the PDF with its page (from 1) and its box, from pdftotext -bbox.
std::vector<PdfWord> pdf_words(const std::string& pdf) {
  ScratchDirectory scratch;
  const std::filesystem::path file = scratch.path() / "sheet.pdf";
  write_file(file, pdf);
  const std::string html = run_program("pdftotext", {"-bbox", file.string(), "-"});
  const std::regex item(
      R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<PdfWord> words;
  int page = 0;
  for (std::sregex_iterator it(html.begin(), html.end(), item), end; it != end; ++it) {
    if (!(*it)[1].matched) {
      ++page;
      continue;
    }
    words.push_back(PdfWord{.page = page, .x0 = std::stod((*it)[1]), .y0 = std::stod((*it)[2]),
                            .x1 = std::stod((*it)[3]), .y1 = std::stod((*it)[4]), .text = (*it)[5]});
  }
  return words;
}

std::string rendered_pdf(const DrawnSheet& sheet, const PracticePageOptions& options) {
  std::string pdf;
  std::string error;
  EXPECT_EQ(practice_pdf({sheet}, options, pdf, error), RenderStatus::written) << error;
  return pdf;
}

// The digits the key writes within a problem's boxes, read from the PDF: the words on the boxes'
// page that start within them, left to right.
std::string digits_in_boxes(const std::vector<PdfWord>& words, const std::vector<AnswerBox>& boxes) {
  if (boxes.empty()) return "";
  const double slack = 0.5;
  const double left = boxes.front().x - slack;
  const double right = boxes.back().x + boxes.back().w + slack;
  std::vector<const PdfWord*> inside;
  for (const PdfWord& word : words) {
    const double middle = (word.y0 + word.y1) / 2;
    const bool in_row = std::any_of(boxes.begin(), boxes.end(), [&](const AnswerBox& box) {
      return middle >= box.y && middle <= box.y + box.h;
    });
    // A number whose digits stand apart is read from a run of text under them, which starts at its
    // first digit's box but is as long as the font sets it.
    if (word.page == boxes.front().page && in_row && word.x0 >= left && word.x0 < right) inside.push_back(&word);
  }
  std::sort(inside.begin(), inside.end(), [](const PdfWord* one, const PdfWord* other) { return one->x0 < other->x0; });
  std::string digits;
  for (const PdfWord* word : inside) {
    for (const char c : word->text) {
      if (c >= '0' && c <= '9') digits += c;
    }
  }
  return digits;
}

std::string answer_digits(const Problem& problem) {
  std::string digits;
  std::string text = practice::decimal_text(problem.missing_part ? problem.second : problem.answer);
  if (problem.remainder && !problem.missing_part) text += practice::decimal_text(*problem.remainder);
  for (const char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

// A sheet of each operation, both layouts, squared paper, decimals, five-digit answers, over more
// than one page.
DrawnSheet boxes_sheet(practice::Scaffold boxes = practice::Scaffold::never) {
  practice::Description description;
  description.title = "Practice";
  const auto section = [boxes](std::vector<Operation> operations, practice::Operand first, practice::Operand second,
                          int places, Layout layout, bool squared, bool remainders) {
    practice::Section made;
    made.operations = std::move(operations);
    made.first = first;
    made.second = second;
    made.places = places;
    made.layout = layout;
    made.squared_paper = squared;
    made.remainders = remainders;
    made.problems = 12;
    made.scaffolds.boxes = boxes;
    return made;
  };
  using practice::digits_operand;
  description.sections = {
      section({Operation::add, Operation::subtract}, digits_operand(5), digits_operand(4), 0, Layout::vertical, false,
              false),
      section({Operation::add}, digits_operand(4), digits_operand(3), 2, Layout::vertical, false, false),
      section({Operation::multiply}, digits_operand(3), digits_operand(2), 0, Layout::vertical, true, false),
      section({Operation::divide}, digits_operand(4), practice::range_operand(3, 12), 0, Layout::vertical, false, true),
      section({Operation::multiply, Operation::divide}, digits_operand(2), practice::range_operand(2, 9), 0,
              Layout::horizontal, false, true),
  };
  DrawnSheet drawn = practice::draw_class_set(description, 874, 1).front();
  drawn.heading = "Maple Street Primary School";
  drawn.code = "K7QF3M";
  return drawn;
}

// Each problem's boxes hold, in the key printed on the same pages, its answer's digits, and no
// others; the boxes of a problem are on one page and in a row, left to right.
TEST(AnswerBoxes, AreWhereTheKeyWritesEachAnswersDigits) {
  for (const auto& [paper, scaffold] : {std::pair{Paper::letter, practice::Scaffold::never},
                                     {Paper::a4, practice::Scaffold::never},
                                     {Paper::letter, practice::Scaffold::always},
                                     {Paper::a4, practice::Scaffold::always}}) {
    SCOPED_TRACE(testing::Message() << (paper == Paper::a4 ? "A4" : "Letter") << ", boxes "
                                    << practice::scaffold_name(scaffold));
    const DrawnSheet drawn = boxes_sheet(scaffold);
    const practice::SheetBoxes boxes = answer_boxes(drawn, {.paper = paper});
    const std::vector<PdfWord> words = pdf_words(rendered_pdf(drawn, {.paper = paper, .answers = true}));
    ASSERT_GT(std::max_element(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
                return a.page < b.page;
              })->page,
              1)
        << "the sheet spans pages";
    std::size_t number = 0;
    for (const practice::DrawnSection& section : drawn.sections) {
      for (const Problem& problem : section.problems) {
        ASSERT_LT(number, boxes.size());
        const std::vector<AnswerBox>& mine = boxes[number++];
        SCOPED_TRACE(testing::Message() << "problem " << number << ": " << practice::decimal_text(problem.first) << " "
                                        << frame::operation_name(problem.operation) << " "
                                        << practice::decimal_text(problem.second));
        ASSERT_EQ(mine.size(), answer_digits(problem).size());
        for (std::size_t index = 1; index < mine.size(); ++index) {
          EXPECT_EQ(mine[index].page, mine.front().page);
          EXPECT_GE(mine[index].x, mine[index - 1].x + mine[index - 1].w - 1e-9);
        }
        EXPECT_EQ(digits_in_boxes(words, mine), answer_digits(problem));
      }
    }
    EXPECT_EQ(number, boxes.size());
  }
}

// With boxes = "digits", each answer digit's box is drawn on the pupils' pages where the boxes say,
// a square a digit; without, none is drawn.
TEST(AnswerBoxes, AreDrawnWhereTheSheetAsksForThem) {
  const std::unique_ptr<TypeMeasure> measure = practice_type_measure();
  for (const practice::Scaffold boxes : {practice::Scaffold::never, practice::Scaffold::always}) {
    const DrawnSheet drawn = boxes_sheet(boxes);
    const std::vector<LaidOutPage> pages = lay_out_sheet(drawn, {}, *measure);
    const practice::SheetBoxes wanted = answer_boxes(pages);
    EXPECT_EQ(wanted, answer_boxes(drawn, {}));
    for (const std::vector<AnswerBox>& problem : wanted) {
      for (const AnswerBox& box : problem) {
        const std::vector<Box>& drawn_boxes = pages[static_cast<std::size_t>(box.page - 1)].ink.outlines;
        const bool found = std::any_of(drawn_boxes.begin(), drawn_boxes.end(), [&](const Box& outline) {
          return outline.x == box.x && outline.y == box.y && outline.w == box.w && outline.h == box.h;
        });
        EXPECT_EQ(found, boxes == practice::Scaffold::always) << box.page << " " << box.x << "," << box.y;
        if (boxes == practice::Scaffold::always) {
          EXPECT_DOUBLE_EQ(box.w, box.h) << "square";
        }
      }
    }
  }
}

// Missing numbers of each operation and partitions with places: where the box goes, as one box, or
// with boxes = "digits" a box a digit, drawn.
DrawnSheet missing_sheet(practice::Scaffold boxes) {
  practice::Description description;
  description.title = "Missing numbers";
  const auto section = [boxes](practice::KindSettings settings) {
    practice::Section made;
    made.operations.clear();
    made.kind = "missing";
    made.settings = practice::with_fallbacks(practice::missing_kind(), std::move(settings));
    made.problems = 12;
    made.scaffolds.boxes = boxes;
    return made;
  };
  description.sections = {
      section({{"operation", "add"}, {"first", "3"}}),
      section({{"operation", "divide"}, {"first", "3"}, {"second", "1"}}),
      section({{"operation", "partition"}, {"first", "3"}, {"places", "1"}}),
  };
  EXPECT_EQ(practice::description_fault(description), std::nullopt);
  DrawnSheet drawn = practice::draw_class_set(description, 31, 1).front();
  drawn.code = "K7QF3M";
  return drawn;
}

TEST(AnswerBoxes, AreWhereAMissingNumberGoes) {
  const std::unique_ptr<TypeMeasure> measure = practice_type_measure();
  for (const practice::Scaffold scaffold : {practice::Scaffold::never, practice::Scaffold::always}) {
    SCOPED_TRACE(practice::scaffold_name(scaffold));
    const DrawnSheet drawn = missing_sheet(scaffold);
    const std::vector<LaidOutPage> pages = lay_out_sheet(drawn, {}, *measure);
    const practice::SheetBoxes boxes = answer_boxes(pages);
    const std::vector<PdfWord> words = pdf_words(rendered_pdf(drawn, {.answers = true}));
    std::size_t number = 0;
    for (const practice::DrawnSection& section : drawn.sections) {
      for (const Problem& problem : section.problems) {
        ASSERT_LT(number, boxes.size());
        const std::vector<AnswerBox>& mine = boxes[number++];
        SCOPED_TRACE(problem.text);
        std::string digits = problem.answer_text;
        std::erase(digits, '.');
        ASSERT_EQ(mine.size(), scaffold == practice::Scaffold::always ? digits.size() : 1u);
        EXPECT_EQ(digits_in_boxes(words, mine), digits);
        const std::vector<Box>& outlines = pages[static_cast<std::size_t>(mine.front().page - 1)].ink.outlines;
        for (const AnswerBox& box : mine) {
          const bool drawn_as_box = std::any_of(outlines.begin(), outlines.end(), [&](const Box& outline) {
            return outline.x == box.x && outline.y == box.y && outline.w == box.w && outline.h == box.h;
          });
          EXPECT_EQ(drawn_as_box, scaffold == practice::Scaffold::always) << "a digit's box is drawn so";
        }
      }
    }
    EXPECT_EQ(number, boxes.size());
  }
}

// A drill's boxes follow its facts' numbers, down the columns; a bond's box is its missing part.
TEST(AnswerBoxes, FollowADrillsNumbering) {
  practice::Description description;
  description.kind = practice::SheetKind::drill;
  description.title = "Bonds";
  description.drill.pool = practice::FactPool::bonds;
  description.drill.tables = {10, 20};
  description.drill.high = 20;
  description.drill.problems = 60;
  description.drill.order = practice::DrillOrder::cycle;
  const DrawnSheet drawn = practice::draw_class_set(description, 5, 1).front();
  const practice::SheetBoxes boxes = answer_boxes(drawn, {});
  const std::vector<PdfWord> words = pdf_words(rendered_pdf(drawn, {.answers = true}));
  ASSERT_EQ(boxes.size(), drawn.sections.front().problems.size());
  for (std::size_t index = 0; index < boxes.size(); ++index) {
    EXPECT_EQ(digits_in_boxes(words, boxes[index]), answer_digits(drawn.sections.front().problems[index])) << index;
  }
}

}  // namespace
}  // namespace sumforge
