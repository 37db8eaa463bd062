// What a practice sheet asks for, as data: its title, its print size and its sections, each with
// its operations, its operands, its rules and its layout; or, for a fact drill, its pool of facts.
// practice/description_toml.h reads and writes it as TOML; practice/draw.h draws the problems it
// allows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/worksheet.h"
#include "practice/drawn_sheet.h"
#include "practice/kinds/problem_kind.h"

namespace sumforge::practice {

// The kinds of practice sheet: sections of problems, or a fact drill (times tables or number
// bonds in a compact grid, with Time and Correct fields to fill).
enum class SheetKind { arithmetic, drill };

// Carrying in addition, borrowing in subtraction, counted column by column:
// - none: no column regroups;
// - some: at least one column does;
// - all: every column that can, and one at least: in addition each column of the shorter operand,
//   in subtraction each column but the minuend's leftmost;
// - across_zeros (subtraction): a borrow passes through at least one inner zero of the minuend;
// - any: no rule.
enum class Regrouping { any, none, some, all, across_zeros };

// Carrying in multiplication, anywhere in the written method: a digit of one factor times a digit
// of the other, with the carry that came in, reaching 10 or more while the partial products are
// formed, or a column of their sum reaching 10. "no" is no carry in the whole method (22 x 41 =
// 902 carries as 88 and 880 are added). A rule needs a factor with at most kMostCarryFactors
// values.
enum class Carrying { any, yes, no };
inline constexpr std::int64_t kMostCarryFactors = 10'000;

// The largest operand: 9 digits, so that every product fits exactly.
inline constexpr std::int64_t kLargestOperand = 999'999'999;
inline constexpr int kMostDigits = 9;
// A divisor has at most 4 digits: the longest long division a class works.
inline constexpr std::int64_t kLargestDivisor = 9'999;
inline constexpr int kMostPlaces = 4;
inline constexpr int kMostProblems = 120;  // in one section
inline constexpr int kMostSections = 10;

// An operand: exactly `digits` digits when `digits` is above 0, else the range `low`-`high`. The
// values are scaled by the section's places where the operand carries them (2.45 is 245 at 2
// places); the digits count every written digit of the scaled value.
struct Operand {
  int digits = 0;
  std::int64_t low = 0;
  std::int64_t high = 0;

  bool operator==(const Operand&) const = default;
};

Operand digits_operand(int digits);
Operand range_operand(std::int64_t low, std::int64_t high);
// The values the operand allows, scaled: [low, high] or [10^(digits-1), 10^digits - 1] (0-9 for
// one digit).
std::int64_t lowest_value(const Operand& operand);
std::int64_t highest_value(const Operand& operand);

// Which operands carry the section's decimal places: both in addition and subtraction; the first
// (and so the answer) in multiplication; the dividend (and so the quotient) in division.
bool first_has_places(frame::Operation operation);
bool second_has_places(frame::Operation operation);

// One section: of the four operations, or of a problem kind (practice/kinds/kinds.h), whose
// settings it holds; the problems, the instruction, the layout and the squared paper are every
// section's. The operands and rules apply to each of its operations where they make sense:
// regrouping to addition and subtraction, carrying to multiplication, remainders to division (the
// first operand is the dividend, the second the divisor: a divisor range is a times table).
struct Section {
  std::vector<frame::Operation> operations{frame::Operation::add};  // one, or a mix drawn in turn
  Operand first = digits_operand(2);
  Operand second = digits_operand(2);
  int places = 0;
  int problems = 10;
  std::string instruction;
  Layout layout = Layout::vertical;
  bool squared_paper = false;  // under long multiplication and long division
  Regrouping regroup = Regrouping::any;
  Carrying carry = Carrying::any;
  bool remainders = false;  // every division leaves a remainder; else every quotient is exact
  // Problems a sheet usually leaves out: an operand 0 (+0, -0, x0), a factor or divisor 1, equal
  // operands, a quotient of 0.
  bool trivial = false;
  // Empty for the four operations, whose settings are the fields above; else the kind's name and
  // its settings.
  std::string kind = {};
  KindSettings settings = {};

  bool operator==(const Section&) const = default;
};

// Fact drills.
// - times: the facts t x k of each table t with k in the facts' range; 3 x 4 and 4 x 3 are one
//   fact (printed either way round), so 3 x 4 belongs to the 3 table and, where 3 is in the
//   range, to the 4 table too.
// - bonds: for each total T, the facts whose part shown, p, is in the facts' range (and at most
//   T), written "p + ___ = T" (missing: the other part is the answer) or "T - p = ___"
//   (subtract). "3 + ___ = 10" and "7 + ___ = 10" are two facts: they ask different answers.
enum class FactPool { times, bonds };
enum class BondForm { missing, subtract };
// once: each fact at most once on the sheet (no reversals); cycle: every fact of the pool once
// before any repeats, the pool run through again as often as the sheet needs.
enum class DrillOrder { once, cycle };

inline constexpr int kLargestTable = 12;
inline constexpr int kLargestFact = 12;  // the times facts' range lies within 0-12
inline constexpr int kLargestTotal = 20;
inline constexpr int kDrillSizes[] = {20, 25, 30, 60, 100};

// At least `facts` different facts of the table (or total) on the sheet, each fact counted for
// one table only: quotas of 3 for the 7 table and 2 for the 3 table are 5 different facts.
struct Quota {
  int table = 0;
  int facts = 0;

  bool operator==(const Quota&) const = default;
};

struct Drill {
  FactPool pool = FactPool::times;
  // The times tables (1 to 12), or the totals the bonds make (2 to 20); in increasing order,
  // each once.
  std::vector<int> tables{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  int low = 0, high = 10;                 // the facts: the other factor, or the part shown
  BondForm form = BondForm::missing;      // bonds only
  std::vector<Quota> quotas;              // in increasing order of table, each table once
  DrillOrder order = DrillOrder::once;    // quotas need `once`
  int problems = 20;                      // one of kDrillSizes; the rest come from the whole pool
  std::string instruction;

  bool operator==(const Drill&) const = default;
};

struct Description {
  SheetKind kind = SheetKind::arithmetic;
  std::string title;
  PrintSize size = PrintSize::normal;
  std::vector<Section> sections;  // arithmetic
  Drill drill{};                  // drill; left as it is made on an arithmetic sheet
  // The sheet's words and its numbers' decimal mark; none: English with a decimal point, unless the
  // maker fills them in from the locale first (make practice does, and so journals them).
  std::optional<Language> language = {};
  std::optional<DecimalMark> decimal = {};

  bool operator==(const Description&) const = default;
};

// A description that cannot be drawn as written: the section it is in (0 for the sheet itself,
// else 1 for the first), the key at fault, and why.
struct DescriptionFault {
  int section = 0;
  std::string key;
  std::string message;
};

// The first fault of the description, or none: values out of bounds, and rules given to a
// section none of whose operations they apply to.
std::optional<DescriptionFault> description_fault(const Description& description);

// How many problems of each of the section's operations it asks for: the problems shared among its
// operations in their order, the first ones taking one more where they do not divide evenly.
std::vector<int> problems_of_each(const Section& section);

// The names the description's values are written with.
std::string_view regrouping_name(Regrouping regrouping);
std::optional<Regrouping> named_regrouping(std::string_view name);
std::string_view carrying_name(Carrying carrying);
std::optional<Carrying> named_carrying(std::string_view name);
std::string_view layout_name(Layout layout);
std::optional<Layout> named_layout(std::string_view name);
std::string_view print_size_name(PrintSize size);
std::optional<PrintSize> named_print_size(std::string_view name);
std::string_view sheet_kind_name(SheetKind kind);
std::optional<SheetKind> named_sheet_kind(std::string_view name);
std::string_view fact_pool_name(FactPool pool);
std::optional<FactPool> named_fact_pool(std::string_view name);
std::string_view bond_form_name(BondForm form);
std::optional<BondForm> named_bond_form(std::string_view name);
std::string_view drill_order_name(DrillOrder order);
std::optional<DrillOrder> named_drill_order(std::string_view name);

// The tables as written: "2-12" for a run of two or more, else "2, 5, 10".
std::string tables_text(const std::vector<int>& tables);
// The tables read back from such a text, in increasing order: numbers and runs ("2, 5-7, 10")
// separated by commas; none if it is not one. Whether they are tables the pool has is
// description_fault's to say.
std::optional<std::vector<int>> tables_from_text(std::string_view text);

// The quotas as written: "7=3, 12=2"; empty for none.
std::string quotas_text(const std::vector<Quota>& quotas);
// The quotas read back from such a text, in increasing order of table; none if it is not one.
std::optional<std::vector<Quota>> quotas_from_text(std::string_view text);

// The operand as written: "3" (digits) or "100-999", "1.50-9.75" at 2 places.
std::string operand_text(const Operand& operand, int places);
// The operand read back from that text at the places; none if it is not one.
std::optional<Operand> operand_from_text(std::string_view text, int places);

}  // namespace sumforge::practice
