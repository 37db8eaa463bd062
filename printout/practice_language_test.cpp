// Practice sheets in the sheet's language, with its decimal mark and its digit groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "practice/sheet_language.h"
#include "printout/practice_pages.h"
#include "printout/test_support.h"

namespace sumforge {
namespace {

using frame::Operation;
using practice::Decimal;
using practice::DecimalMark;
using practice::DrawnSection;
using practice::DrawnSheet;
using practice::Language;
using practice::Problem;

Problem addition(Decimal first, Decimal second) {
  return Problem{.operation = Operation::add,
                 .first = first,
                 .second = second,
                 .answer = {first.scaled + second.scaled, first.places},
                 .remainder = std::nullopt};
}

DrawnSheet sheet(Language language, DecimalMark mark, std::vector<Problem> problems, std::string instruction = "Add.") {
  DrawnSheet drawn{.sheet_number = 412, .heading = "Lindenschule", .title = "Kommazahlen", .language = language,
                   .decimal = mark, .sections = {}};
  drawn.sections.push_back(DrawnSection{.instruction = std::move(instruction),
                                        .layout = practice::Layout::vertical,
                                        .squared_paper = false,
                                        .problems = std::move(problems)});
  return drawn;
}

std::string pdf_text(const std::vector<DrawnSheet>& sheets, const PracticePageOptions& options, bool compact = false) {
  std::string pdf;
  std::string error;
  const RenderStatus status = compact ? compact_key_pdf(sheets, options.paper, pdf, error)
                                      : practice_pdf(sheets, options, pdf, error);
  EXPECT_EQ(status, RenderStatus::written) << error;
  ScratchDirectory scratch;
  const std::filesystem::path file = scratch.path() / "sheet.pdf";
  write_file(file, pdf);
  return std::regex_replace(run_program("pdftotext", {"-layout", file.string(), "-"}), std::regex(" +"), " ");
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(PracticeLanguage, AGermanSheetOfDecimalAdditionsHasItsCommaAndItsWords) {
  const DrawnSheet drawn = sheet(Language::de, DecimalMark::comma, {addition({375, 2}, {125, 2}), addition({1250, 2}, {775, 2})});
  const std::string pupils = pdf_text({drawn}, {});
  for (const char* part : {"3,75", "1,25", "12,50", "7,75", "Name", "Klasse", "Datum", "Blatt 412", "Rechne plus."}) {
    EXPECT_TRUE(has(pupils, part)) << part << " is not in\n" << pupils;
  }
  for (const char* english : {"Class", "Date", "Sheet", "3.75"}) EXPECT_FALSE(has(pupils, english)) << english;
  const std::string key = pdf_text({drawn}, PracticePageOptions{.answers = true});
  for (const char* part : {"Lösungen", "5,00", "20,25"}) EXPECT_TRUE(has(key, part)) << part << " is not in\n" << key;
  const std::string compact = pdf_text({drawn, drawn}, {}, true);
  for (const char* part : {"Lösungen", "2 Blätter", "Blatt 412", "5,00", "20,25"}) {
    EXPECT_TRUE(has(compact, part)) << part << " is not in\n" << compact;
  }
}

TEST(PracticeLanguage, EachLanguageHasItsOwnWords) {
  const struct {
    Language language;
    std::vector<std::string> words;
  } cases[] = {{Language::en, {"Name", "Class", "Date", "Sheet 412", "Answer key", "Add."}},
               {Language::fr, {"Nom", "Classe", "Date", "Fiche 412", "Corrigé", "Additionne."}},
               {Language::es, {"Nombre", "Clase", "Fecha", "Hoja 412", "Soluciones", "Suma."}},
               {Language::nl, {"Naam", "Klas", "Datum", "Blad 412", "Antwoorden", "Tel op."}}};
  for (const auto& each : cases) {
    const std::string key = pdf_text({sheet(each.language, DecimalMark::point, {addition({12, 0}, {30, 0})})},
                                     PracticePageOptions{.answers = true});
    for (const std::string& word : each.words) EXPECT_TRUE(has(key, word)) << word << " is not in\n" << key;
  }
}

// The digits of a number in a figure, from its units leftwards: where each cell starts.
std::vector<double> digit_lefts(const CellText& cells) {
  std::vector<double> lefts;
  for (std::size_t index = 0, cell = 0; index < cells.text.size(); ++cell) {
    const auto byte = static_cast<unsigned char>(cells.text[index]);
    const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    if (std::isdigit(byte)) lefts.push_back(cells.left[cell]);
    index += length;
  }
  std::reverse(lefts.begin(), lefts.end());
  return lefts;
}

// Groups of three digits stand apart in every row of a figure, so that a four-digit operand keeps
// its thousands under the answer's; the separator is in the gap, between two digits' cells.
TEST(PracticeLanguage, GroupedDigitsKeepTheirColumns) {
  const std::unique_ptr<TypeMeasure> measure = practice_type_measure();
  for (const DecimalMark mark : {DecimalMark::comma, DecimalMark::point}) {
    for (const bool squared : {false, true}) {
      const CellSizes sizes = cell_sizes(*measure, page_profile(practice::PrintSize::normal), squared,
                                         practice::number_marks(Language::de, mark));
      const Problem sum = addition({9325, 0}, {3101, 0});
      const Figure figure = vertical_figure(sum, sizes, true);
      std::vector<std::vector<double>> rows;
      for (const CellText& cells : figure.cells) {
        if (std::isdigit(static_cast<unsigned char>(cells.text.back()))) rows.push_back(digit_lefts(cells));
      }
      ASSERT_EQ(rows.size(), 3u);
      ASSERT_EQ(rows[2].size(), 5u);
      for (const std::vector<double>& row : rows) {
        for (std::size_t column = 0; column < row.size(); ++column) EXPECT_NEAR(row[column], rows[2][column], 1e-9);
      }
      const CellText& answer = figure.cells.back();
      EXPECT_EQ(answer.text, mark == DecimalMark::comma ? "12.426" : "12\u202f426");
      EXPECT_GT(answer.spaced, 0);  // read back from the PDF as one number
      // The separator stands between the thousands' and the hundreds' cells: in the gap between
      // them, or on the line between their squares.
      const double thousands_right = rows[2][3] + sizes.digit;
      const double hundreds_left = rows[2][2];
      const double middle = answer.left[2] + answer.width[2] / 2;
      EXPECT_NEAR(middle, (thousands_right + hundreds_left) / 2, 1e-9);
      if (!squared) {
        EXPECT_GT(hundreds_left, thousands_right + sizes.digit * 0.3);
      }
    }
  }
}

}  // namespace
}  // namespace sumforge
