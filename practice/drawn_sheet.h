// A practice sheet as drawn: its sections and their problems, with every number exact. What the
// sheet's description asks for is in practice/description.h; this is what came out of the draw,
// as the typeset pages, the dump and the journal take it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/worksheet.h"

namespace sumforge::practice {

// A decimal number held exactly: `scaled` / 10^places (474.24 is {47424, 2}).
struct Decimal {
  std::int64_t scaled = 0;
  int places = 0;

  bool operator==(const Decimal&) const = default;
};

// "474.24", "632", "0.5": every place written, no sign for zero or more.
std::string decimal_text(const Decimal& number);
// The number decimal_text writes ("474.24", "-3"), its places as written; none for any other text.
std::optional<Decimal> decimal_from_text(std::string_view text);

enum class Layout { vertical, horizontal };

// How a problem is set on the sheet; printout/ draws each form.
enum class ProblemForm {
  columns,        // stacked in columns, or on one line as the section's layout says
  long_division,  // the divisor, the bracket and the dividend
  line_with_box,  // one line, a box drawn where the text has the box sign: "□ + 7 = 12"
  line_with_fractions,  // one line, its fractions stacked with a bar, and a box for the answer: "3/4 + 1/8 = □"
};

// The sign a problem's text gives the box to fill in.
inline constexpr std::string_view kBox = "\u25A1";

// The language of a sheet's words, and the mark between a number's whole part and its places.
enum class Language { en, de, fr, es, nl };
enum class DecimalMark { point, comma };
enum class PrintSize { normal, large };

struct Problem {
  frame::Operation operation = frame::Operation::add;
  Decimal first;   // the dividend in a division
  Decimal second;  // the divisor in a division
  Decimal answer;  // the quotient in a division
  std::optional<Decimal> remainder;
  // A number bond's missing part, "7 + ___ = 10": the second operand is the blank to fill in and
  // the sum is printed.
  bool missing_part = false;
  // A problem of a kind of its own (practice/kinds/problem_kind.h): the kind's name (empty for the
  // four operations and the drills), its line as printed with the box sign and the decimal point
  // ("□ + 7 = 12", "4.7 = 4 + □"), what goes in the box ("5", "0.7", "3/4"), and what tells it
  // from the kind's other problems: two problems of the kind with the same identity are one.
  std::string kind = {};
  std::string text = {};
  std::string answer_text = {};
  std::string identity = {};

  bool operator==(const Problem&) const = default;
};

// When a section's problems have a scaffold: never, on those whose written method carries or
// borrows, or always.
enum class Scaffold { never, when_regrouping, always };

// What guides a pupil's working of a vertical problem.
struct Scaffolds {
  Scaffold boxes = Scaffold::never;        // a box for each digit of the answer and of its working
  Scaffold carry_boxes = Scaffold::never;  // over the columns: carries, or in subtraction borrows
  Scaffold place_value = Scaffold::never;  // the columns' names over them: Th H T O . t h

  bool operator==(const Scaffolds&) const = default;
};

struct DrawnSection {
  std::string instruction;  // one line above the problems; may be empty
  Layout layout = Layout::vertical;
  bool squared_paper = false;  // under long division and long multiplication
  std::vector<Problem> problems;
  bool drill = false;  // a fact drill: its facts in a compact grid, numbered down the columns
  Scaffolds scaffolds{};
  ProblemForm form = ProblemForm::columns;  // a kind's section: how its problems are set
};

struct DrawnSheet {
  int sheet_number = 0;
  std::string heading;  // the owner heading from CDE.DAT
  std::string title;    // the sheet's title, for example "Column addition"
  std::string pupil = {};  // the pupil it is made for, printed in the Name field; empty: none
  std::string pupil_class = {};  // that pupil's class, printed in the Class field; empty: none
  std::string code = {};  // its sheet code, printed in its header and its pages' Data Matrix; empty: none
  PrintSize size = PrintSize::normal;
  Language language = Language::en;
  DecimalMark decimal = DecimalMark::point;
  std::vector<DrawnSection> sections;
  // Its key shows the working of the written methods: carries, borrows, partial products and the
  // steps of long division.
  bool worked_keys = false;
};

}  // namespace sumforge::practice
