// Every impossible and too-narrow combination, refused with the count and what to widen, and the
// faults of a description, refused with the section and key.
#include <gtest/gtest.h>

#include "practice/draw.h"

namespace sumforge::practice {
namespace {

using frame::Operation;

// One row of the arithmetic table: a single section and the complete text refusal() must return
// for it. The text is compared whole, so a change to the wording, the punctuation or the way a
// setting is shown, such as "now 1 digit" or "now 1-9", fails the rows that quote it.
struct RefusalCase {
  // Streamed into the failure output. The rows share one expectation inside a loop, so without
  // this label a failure would not say which row it came from.
  const char* what;
  Section section;
  std::string message;  // empty: drawn
};

// Stores the settings given as arguments and leaves the rest to the optional last one. That is a
// plain function pointer, so a lambda passed here must not capture: whatever a row needs has to be
// written inside the lambda's body.
Section section(std::vector<Operation> operations, Operand first, Operand second, int problems,
                void (*adjust)(Section&) = [](Section&) {}) {
  // Fields not set below keep the defaults of Section, and the expected counts depend on them: 36
  // one-digit sums is the count with trivial left off, against 55 once a row turns it on.
  Section made;
  made.operations = std::move(operations);
  made.first = first;
  made.second = second;
  made.problems = problems;
  // Runs after the arguments are stored, so an adjustment sees the filled section and may replace
  // what they set.
  adjust(made);
  return made;
}

const RefusalCase kCases[] = {
    {"one-digit sums of different numbers, 99 asked",
     section({Operation::add}, digits_operand(1), digits_operand(1), 99),
     "these settings allow 36 different problems; the sheet asks for 99; widen the first number (now 1 digit), "
     "the second number (now 1 digit), the trivial problems (now no) or ask for fewer problems"},
    {"one-digit sums with doubles and zeros",
     section({Operation::add}, digits_operand(1), digits_operand(1), 99, [](Section& s) { s.trivial = true; }),
     "these settings allow 55 different problems; the sheet asks for 99; widen the first number (now 1 digit), "
     "the second number (now 1 digit) or ask for fewer problems"},
    {"one-digit sums 1-9 with doubles",
     section({Operation::add}, range_operand(1, 9), range_operand(1, 9), 46, [](Section& s) { s.trivial = true; }),
     "these settings allow 45 different problems; the sheet asks for 46; widen the first number (now 1-9), "
     "the second number (now 1-9) or ask for fewer problems"},
    {"regrouping all with one-digit subtraction",
     section({Operation::subtract}, digits_operand(1), digits_operand(1), 10, [](Section& s) { s.regroup = Regrouping::all; }),
     "these settings allow 0 different problems; the sheet asks for 10; widen the first number to 2 digits or more"},
    {"regrouping some with one-digit subtraction",
     section({Operation::subtract}, digits_operand(1), digits_operand(1), 10, [](Section& s) { s.regroup = Regrouping::some; }),
     "these settings allow 0 different problems; the sheet asks for 10; widen the first number to 2 digits or more"},
    {"across zeros with two-digit minuends",
     section({Operation::subtract}, digits_operand(2), digits_operand(1), 10, [](Section& s) { s.regroup = Regrouping::across_zeros; }),
     "these settings allow 0 different problems; the sheet asks for 10; widen the first number to 3 digits or more"},
    {"regrouping all with one-digit sums, more than there are",
     section({Operation::add}, digits_operand(1), digits_operand(1), 21, [](Section& s) { s.regroup = Regrouping::all; }),
     "these settings allow 20 different problems; the sheet asks for 21; widen the first number (now 1 digit), "
     "the second number (now 1 digit), the regrouping (now all), the trivial problems (now no) or ask for fewer "
     "problems"},
    {"no regrouping with sums that must carry",
     section({Operation::add}, range_operand(5, 9), range_operand(5, 9), 3, [](Section& s) { s.regroup = Regrouping::none; }),
     "these settings allow 0 different problems; the sheet asks for 3; widen the first number (now 5-9), "
     "the second number (now 5-9) or the regrouping (now none)"},
    {"carrying with factors whose digits never carry",
     section({Operation::multiply}, range_operand(2, 3), range_operand(2, 3), 1, [](Section& s) { s.carry = Carrying::yes; }),
     "these settings allow 0 different problems; the sheet asks for 1; widen the first number (now 2-3), "
     "the second number (now 2-3) or the carrying (now yes)"},
    {"no carrying in the four times table, 2 to 9",
     section({Operation::multiply}, range_operand(4, 4), range_operand(2, 9), 3, [](Section& s) { s.carry = Carrying::no; }),
     "these settings allow 1 different problem; the sheet asks for 3; widen the first number (now 4-4), "
     "the second number (now 2-9), the carrying (now no) or ask for fewer problems"},
    {"times one only",
     section({Operation::multiply}, digits_operand(2), range_operand(0, 1), 5),
     "these settings allow 0 different problems; the sheet asks for 5; widen the first number (now 2 digits), "
     "the second number (now 0-1) or the trivial problems (now no)"},
    {"remainders dividing by 1",
     section({Operation::divide}, digits_operand(2), range_operand(1, 1), 5, [](Section& s) { s.remainders = true; }),
     "these settings allow 0 different problems; the sheet asks for 5; widen the first number (now 2 digits), "
     "the second number (now 1-1) or the remainders (now yes)"},
    {"exact divisions by 7 of two-digit numbers, more than there are",
     section({Operation::divide}, digits_operand(2), range_operand(7, 7), 20),
     "these settings allow 13 different problems; the sheet asks for 20; widen the first number (now 2 digits), "
     "the second number (now 7-7), the remainders (now no) or ask for fewer problems"},
    {"dividing by 0",
     section({Operation::divide}, digits_operand(2), range_operand(0, 0), 1, [](Section& s) { s.trivial = true; }),
     "these settings allow 0 different problems; the sheet asks for 1; widen the first number (now 2 digits), "
     "the second number (now 0-0) or the remainders (now no)"},
    {"a mix in which one operation falls short",
     section({Operation::add, Operation::subtract}, digits_operand(1), digits_operand(1), 80),
     "section 1, add: these settings allow 36 different problems; the sheet asks for 40; widen the first number "
     "(now 1 digit), the second number (now 1 digit), the trivial problems (now no) or ask for fewer problems"},
    {"decimal sums at one place",
     section({Operation::add}, range_operand(1, 9), range_operand(1, 9), 50, [](Section& s) { s.places = 1; }),
     "these settings allow 36 different problems; the sheet asks for 50; widen the first number (now 0.1-0.9), "
     "the second number (now 0.1-0.9), the trivial problems (now no) or ask for fewer problems"},
    {"three-digit sums carrying somewhere", section({Operation::add}, digits_operand(3), digits_operand(3), 99,
                                                    [](Section& s) { s.regroup = Regrouping::some; }),
     ""},
    {"divisions by 6 to 8 without remainders", section({Operation::divide}, range_operand(12, 96), range_operand(6, 8), 10), ""},
};

// Puts a row's section alone on a sheet and compares the answer of refusal(). The table also fixes
// how the advice is built: rows with a count of 0 leave out "ask for fewer problems", since no
// smaller number could be drawn either, and borrowing that the first number is too short for is
// answered with the digits it needs, 2 for one-digit numbers and 3 for across zeros.
TEST(Refusal, NamesTheCountAndWhatToWiden) {
  for (const RefusalCase& c : kCases) {
    Description description;
    description.sections = {c.section};
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, so one run shows the
    // full list of rows that a change affects.
    EXPECT_EQ(refusal(description).value_or(""), c.message) << c.what;
  }
}

// Sections that may draw the same problems are counted together: refused with the count they
// allow between them, whatever their order.
TEST(Refusal, CountsTheSectionsThatShareProblems) {
  Description description;
  description.sections = {section({Operation::add}, digits_operand(1), digits_operand(1), 20),
                          section({Operation::add}, range_operand(5, 9), digits_operand(1), 20),
                          section({Operation::add}, digits_operand(3), digits_operand(3), 20)};
  EXPECT_EQ(refusal(description).value_or(""),
            "sections 1 and 2, add: these settings allow 36 different problems together; the sheet asks for 40 (the "
            "sections may draw the same problems); widen, in section 2, the first number (now 5-9), the second number "
            "(now 1 digit), the trivial problems (now no) or ask for fewer problems");
  std::swap(description.sections[0], description.sections[1]);
  EXPECT_EQ(refusal(description).value_or(""),
            "sections 1 and 2, add: these settings allow 36 different problems together; the sheet asks for 40 (the "
            "sections may draw the same problems); widen, in section 2, the first number (now 1 digit), the second "
            "number (now 1 digit), the trivial problems (now no) or ask for fewer problems");
  // Three sections, each within reach of the others, short by one problem in all.
  description.sections = {section({Operation::add}, range_operand(5, 9), range_operand(5, 9), 4),
                          section({Operation::add}, range_operand(6, 9), range_operand(5, 9), 4),
                          section({Operation::add}, range_operand(5, 7), range_operand(5, 9), 3)};
  EXPECT_EQ(refusal(description).value_or(""),
            "sections 1, 2 and 3, add: these settings allow 10 different problems together; the sheet asks for 11 "
            "(the sections may draw the same problems); widen, in section 3, the first number (now 5-7), the second "
            "number (now 5-9), the trivial problems (now no) or ask for fewer problems");
}

TEST(Refusal, NamesTheSectionAndKeyOfAFault) {
  struct FaultCase {
    void (*spoil)(Description&);
    std::string message;
  };
  const FaultCase cases[] = {
      {[](Description& d) { d.sections.clear(); }, "section: a sheet has 1 to 10 sections"},
      {[](Description& d) { d.title = "two\nlines"; }, "title: the title must be one line"},
      {[](Description& d) { d.sections[0].operations.clear(); }, "section 1, operation: give one operation or more"},
      {[](Description& d) { d.sections[0].operations = {Operation::add, Operation::add}; },
       "section 1, operation: add is given twice"},
      {[](Description& d) { d.sections[0].first = digits_operand(10); }, "section 1, first: digits must be 1 to 9"},
      {[](Description& d) { d.sections[0].second = range_operand(9, 3); },
       "section 1, second: the range's low end is above its high end"},
      {[](Description& d) { d.sections[0].second = range_operand(0, 1'000'000'000); },
       "section 1, second: the range must lie within 0-999999999"},
      {[](Description& d) { d.sections[0].problems = 0; }, "section 1, problems: problems must be 1 to 120"},
      {[](Description& d) { d.sections[0].operations = {Operation::divide}, d.sections[0].second = digits_operand(5); },
       "section 1, second: a divisor has at most 4 digits (9999)"},
      {[](Description& d) { d.sections[0].places = 5; }, "section 1, places: places must be 0 to 4"},
      {[](Description& d) { d.sections[0].operations = {Operation::add, Operation::multiply}, d.sections[0].places = 1; },
       "section 1, places: decimal places need addition and subtraction on a section apart from multiplication and "
       "division"},
      {[](Description& d) { d.sections[0].carry = Carrying::yes; }, "section 1, carry: carrying applies to multiply"},
      {[](Description& d) {
         d.sections[0].operations = {Operation::multiply};
         d.sections[0].first = d.sections[0].second = digits_operand(5);
         d.sections[0].carry = Carrying::no;
       },
       "section 1, carry: a carrying rule needs a factor of 4 digits or fewer (at most 10000 values)"},
      {[](Description& d) { d.sections[0].remainders = true; }, "section 1, remainders: remainders apply to divide"},
      {[](Description& d) { d.sections[0].squared_paper = true; },
       "section 1, grid: squared paper goes under multiply and divide"},
      {[](Description& d) { d.sections[0].regroup = Regrouping::across_zeros; },
       "section 1, regroup: across-zeros applies to subtract alone"},
      {[](Description& d) { d.sections[0].operations = {Operation::multiply}, d.sections[0].regroup = Regrouping::all; },
       "section 1, regroup: regrouping applies to add and subtract"},
      {[](Description& d) { d.sections[0].operations = {Operation::divide}, d.sections[0].remainders = true, d.sections[0].places = 1; },
       "section 1, remainders: remainders need whole numbers (places = 0)"},
      {[](Description& d) { d.sections[0].operations = {Operation::add, Operation::subtract}, d.sections[0].problems = 1; },
       "section 1, problems: a mix needs at least one problem of each operation"},
  };
  for (const FaultCase& c : cases) {
    Description description;
    description.sections = {section({Operation::add}, digits_operand(2), digits_operand(2), 10)};
    c.spoil(description);
    EXPECT_EQ(refusal(description).value_or(""), c.message);
  }
}

// A row states just its differences from a default Drill, so the expected counts rest on that
// type's defaults: altering one of them shifts the results of the rows that leave it unset.
struct DrillCase {
  const char* what;
  void (*adjust)(Description&);  // of a drill of the 2-12 tables to 10, 20 facts once
  std::string message;           // empty: drawn
};

// Unlike the sums above, times facts count zeros and doubles. Factors 0-5 make 21 unordered pairs,
// and the 3 made of 0 and 1 alone lie in no table from 2 to 5, which leaves 18; up to 12 it is 91
// - 3 = 88. Two tables share the fact that multiplies them, so 7 and 9 give 13 + 13 - 1 = 25, and
// quotas of 13 and 13 for 2 and 3 fail where 12 and 13 fit. Cycling allows more problems than
// facts, but an empty pool is still refused.
const DrillCase kDrillCases[] = {
    {"the tables 2-5 to 5, 25 asked", [](Description& d) { d.drill.tables = {2, 3, 4, 5}, d.drill.high = 5, d.drill.problems = 25; },
     "these settings allow 18 different problems; the sheet asks for 25; widen the tables (now 2-5), the facts "
     "(now 0-5), the order (now once) or ask for fewer problems"},
    {"the same, cycling", [](Description& d) { d.drill.tables = {2, 3, 4, 5}, d.drill.high = 5, d.drill.problems = 25, d.drill.order = DrillOrder::cycle; }, ""},
    {"every table to 12, 100 asked", [](Description& d) { d.drill.high = 12, d.drill.problems = 100; },
     "these settings allow 88 different problems; the sheet asks for 100; widen the tables (now 2-12), the facts "
     "(now 0-12), the order (now once) or ask for fewer problems"},
    {"the 7 and 9 tables with a quota, 60 asked",
     [](Description& d) { d.drill.tables = {7, 9}, d.drill.high = 12, d.drill.problems = 60, d.drill.quotas = {{7, 3}}; },
     "these settings allow 25 different problems; the sheet asks for 60; widen the tables (now 7, 9), the facts "
     "(now 0-12) or ask for fewer problems"},
    {"bonds to 10, 20 asked", [](Description& d) { d.drill.pool = FactPool::bonds, d.drill.tables = {10}; },
     "these settings allow 11 different problems; the sheet asks for 20; widen the totals (now 10), the facts "
     "(now 0-10), the order (now once) or ask for fewer problems"},
    {"bonds to 10 and 20 in subtractions", [](Description& d) { d.drill.pool = FactPool::bonds, d.drill.tables = {10, 20}, d.drill.form = BondForm::subtract; }, ""},
    {"bonds to 10 showing 11-20", [](Description& d) { d.drill.pool = FactPool::bonds, d.drill.tables = {10}, d.drill.low = 11, d.drill.high = 20, d.drill.order = DrillOrder::cycle; },
     "these settings allow 0 different problems; the sheet asks for 20; widen the totals (now 10) or the facts (now 11-20)"},
    {"a quota of 8 from the 7 table to 5", [](Description& d) { d.drill.high = 5, d.drill.quotas = {{7, 8}}; },
     "the 7 table allows 6 different problems; its quota asks for 8; widen the facts (now 0-5) or lower the quota"},
    {"quotas of the 2 and 3 tables, which share 2 x 3",
     [](Description& d) { d.drill.tables = {2, 3, 12}, d.drill.high = 12, d.drill.problems = 30, d.drill.quotas = {{2, 13}, {3, 13}}; },
     "the 2 and 3 tables allow 25 different problems; their quotas ask for 26; widen the facts (now 0-12) or lower "
     "the quotas"},
    {"quotas of the 2 and 3 tables that fit", [](Description& d) { d.drill.tables = {2, 3, 12}, d.drill.high = 12, d.drill.problems = 30, d.drill.quotas = {{2, 12}, {3, 13}}; }, ""},
    {"quotas of two bonds", [](Description& d) { d.drill.pool = FactPool::bonds, d.drill.tables = {5, 10, 20}, d.drill.quotas = {{5, 7}, {10, 3}}; },
     "the bonds to 5 allow 6 different problems; their quota asks for 7; widen the facts (now 0-10) or lower the quota"},
    {"a quota of a table not drilled", [](Description& d) { d.drill.quotas = {{1, 3}}; }, "quota: 1 is not among the tables"},
    {"quotas out of order", [](Description& d) { d.drill.quotas = {{7, 3}, {3, 3}}; }, "quota: must be in increasing order, each once"},
    {"a quota of no facts", [](Description& d) { d.drill.quotas = {{7, 0}}; }, "quota: a quota is 1 fact or more"},
    {"quotas above the sheet", [](Description& d) { d.drill.quotas = {{7, 15}, {8, 10}}; }, "quota: the quotas ask for 25 facts; the sheet has 20"},
    {"quotas with cycling", [](Description& d) { d.drill.quotas = {{7, 3}}, d.drill.order = DrillOrder::cycle; }, "quota: quotas need order = \"once\""},
    {"50 problems", [](Description& d) { d.drill.problems = 50; }, "problems: a drill has 20, 25, 30, 60 or 100 problems"},
    {"the 13 table", [](Description& d) { d.drill.tables = {2, 13}; }, "tables: tables must be 1 to 12"},
    {"no tables", [](Description& d) { d.drill.tables = {}; }, "tables: give one table or more"},
    {"tables twice", [](Description& d) { d.drill.tables = {3, 3}; }, "tables: must be in increasing order, each once"},
    {"bonds to 25", [](Description& d) { d.drill.pool = FactPool::bonds, d.drill.tables = {10, 25}; }, "totals: totals must be 2 to 20"},
    {"times facts to 15", [](Description& d) { d.drill.high = 15; }, "facts: the range must lie within 0-12"},
    {"facts upside down", [](Description& d) { d.drill.low = 8, d.drill.high = 3; }, "facts: the range's low end is above its high end"},
    {"a times drill in subtractions", [](Description& d) { d.drill.form = BondForm::subtract; }, "form: the form applies to bonds"},
    {"a two-line instruction", [](Description& d) { d.drill.instruction = "Go.\nStop."; }, "instruction: the instruction must be one line"},
    {"a drill with sections", [](Description& d) { d.sections = {section({Operation::add}, digits_operand(2), digits_operand(2), 10)}; },
     "section: a drill has no sections"},
    {"an arithmetic sheet with a drill", [](Description& d) { d.kind = SheetKind::arithmetic, d.sections = {section({Operation::add}, digits_operand(2), digits_operand(2), 10)}, d.drill.problems = 30; },
     "drill: an arithmetic sheet has no drill"},
};

// Also fixes which settings the advice offers: the order is named when facts are drawn once
// without quotas, but left out beside a quota, which itself requires that order. For bonds the
// tables are called totals.
TEST(Refusal, OfDrillsNamesTheCountTheTablesAndWhatToWiden) {
  for (const DrillCase& c : kDrillCases) {
    Description description;
    // Set before the row's changes, so that the row for an arithmetic sheet with a drill can
    // switch the kind back.
    description.kind = SheetKind::drill;
    c.adjust(description);
    // Rows with an empty message must be accepted, such as the cycling one that asks 25 facts of a
    // pool of 18.
    EXPECT_EQ(refusal(description).value_or(""), c.message) << c.what;
  }
}

}  // namespace
}  // namespace sumforge::practice
