#include "practice/testing/sheet_check.h"

#include <algorithm>
#include <map>
#include <set>

#include "practice/kinds/kinds.h"

namespace sumforge::practice::testing {

namespace {

using frame::Operation;

// The loop body runs before the test, so 0 yields one digit, {0}, and counts as a one-digit
// number. 305 yields {5, 0, 3}. Expects a value of 0 or more.
std::vector<int> digits_of(std::int64_t value) {  // ones first
  std::vector<int> digits;
  do {
    digits.push_back(static_cast<int>(value % 10));
    value /= 10;
  } while (value > 0);
  return digits;
}

std::int64_t ten_to(int exponent) {
  std::int64_t value = 1;
  while (exponent-- > 0) value *= 10;
  return value;
}

// A digit count above 0 selects the first form; otherwise the range applies. Values are in units
// of the last place, so at one decimal place 0.5 is tested as 5.
bool fits(const Operand& operand, std::int64_t value) {
  if (operand.digits > 0) return value >= 0 && static_cast<int>(digits_of(value).size()) == operand.digits;
  return value >= operand.low && value <= operand.high;
}

// The columns (ones first) where addition carries out, or subtraction borrows out.
std::vector<bool> regrouped_columns(const std::vector<int>& a, const std::vector<int>& b, bool subtract) {
  const std::size_t width = std::max(a.size(), b.size());
  std::vector<bool> regrouped;
  int carry = 0;
  for (std::size_t column = 0; column < width; ++column) {
    const int x = column < a.size() ? a[column] : 0;
    const int y = column < b.size() ? b[column] : 0;
    // Holds 1 when this column hands a ten on or borrows one, and feeds the next column. For 302 -
    // 5: 2 - 5 borrows, 0 - 0 - 1 borrows, 3 - 0 - 1 = 2 does not, giving {true, true, false}.
    carry = subtract ? (x - y - carry < 0) : (x + y + carry >= 10);
    regrouped.push_back(carry != 0);
  }
  return regrouped;
}

std::vector<std::string> regrouping_faults(const Section& section, Operation operation, std::int64_t a, std::int64_t b) {
  const std::vector<int> first = digits_of(a), second = digits_of(b);
  const bool subtract = operation == Operation::subtract;
  const std::vector<bool> regrouped = regrouped_columns(first, second, subtract);
  const auto regroups = static_cast<std::size_t>(std::count(regrouped.begin(), regrouped.end(), true));
  switch (section.regroup) {
    case Regrouping::any: return {};
    case Regrouping::none: return regroups == 0 ? std::vector<std::string>{} : std::vector<std::string>{"regroups"};
    case Regrouping::some: return regroups > 0 ? std::vector<std::string>{} : std::vector<std::string>{"never regroups"};
    case Regrouping::all: {
      if (regroups == 0) return {"never regroups"};
      // Subtraction must borrow in every column but the leftmost, which has nothing to borrow
      // from. Addition must carry in the columns both numbers have: for 47 + 385 those are the
      // ones, 7 + 5 = 12, and the tens, 4 + 8 + 1 = 13, while the hundreds are not asked to.
      // One-digit subtraction would require no column at all, so the test for no regrouping has to
      // come first.
      const std::size_t must = subtract ? first.size() - 1 : std::min(first.size(), second.size());
      for (std::size_t column = 0; column < must; ++column) {
        if (!regrouped[column]) return {"column " + std::to_string(column + 1) + " from the right does not regroup"};
      }
      return {};
    }
    case Regrouping::across_zeros:
      // Visits the inner columns, leaving out the ones and the leading digit. In 302 - 5 the zero
      // in the tens is passed because the ones borrowed through it. A two-digit first number has
      // no inner column and so cannot satisfy this rule.
      for (std::size_t column = 1; column + 1 < first.size(); ++column) {
        if (first[column] == 0 && regrouped[column - 1]) return {};
      }
      return {"no borrow through an inner zero"};
  }
  return {};
}

// Whether the written method carries anywhere: forming a partial product (a times one digit of
// b, ones first), or adding the partial products column by column.
bool multiplication_carries(std::int64_t a, std::int64_t b) {
  std::vector<std::vector<int>> rows;  // each partial product's digits, ones first, shifted to its place
  std::size_t place = 0;
  for (const int y : digits_of(b)) {
    std::vector<int>& row = rows.emplace_back(place++, 0);
    int carry = 0;
    for (const int x : digits_of(a)) {
      const int product = x * y + carry;
      if (product >= 10) return true;
      row.push_back(product % 10);
      carry = product / 10;
    }
  }
  // The first column that reaches 10 carries; until then nothing carries into the next.
  for (std::size_t column = 0;; ++column) {
    int sum = 0;
    bool any = false;
    for (const std::vector<int>& row : rows) {
      if (column < row.size()) sum += row[column], any = true;
    }
    if (!any) return false;
    if (sum >= 10) return true;
  }
}

}  // namespace

std::string problem_identity(const Problem& problem) {
  if (!problem.kind.empty()) return problem.kind + " " + problem.text;
  std::string first = decimal_text(problem.first), second = decimal_text(problem.second);
  if (problem.missing_part) return first + " + ___ = " + decimal_text(problem.answer);
  const bool commutes = problem.operation == Operation::add ||
                        (problem.operation == Operation::multiply && problem.first.places == problem.second.places);
  if (commutes && std::make_pair(problem.second.places, problem.second.scaled) < std::make_pair(problem.first.places, problem.first.scaled)) {
    std::swap(first, second);
  }
  return std::string(frame::operation_name(problem.operation)) + " " + first + " " + second;
}

// Faults that would make the later checks meaningless, a foreign operation or the wrong decimal
// places, return at once; the others are collected, so one problem can report several.
std::vector<std::string> problem_faults(const Section& section, const Problem& problem) {
  std::vector<std::string> faults;
  const Operation operation = problem.operation;
  if (std::find(section.operations.begin(), section.operations.end(), operation) == section.operations.end()) {
    return {"an operation the section does not have"};
  }
  const int places = section.places;
  // In sums and differences both operands have the section's places. In products and quotients the
  // second operand is whole, and the first and the answer have the places.
  const bool both_places = operation == Operation::add || operation == Operation::subtract;
  if (problem.first.places != places || problem.second.places != (both_places ? places : 0) ||
      problem.answer.places != places) {
    return {"decimal places other than the section's"};
  }
  // Working on scaled integers keeps the checks exact: 1.5 x 3 = 4.5 is tested as 15 x 3 = 45.
  const std::int64_t a = problem.first.scaled, b = problem.second.scaled;
  const bool in_order = fits(section.first, a) && fits(section.second, b);
  const bool commutes = operation == Operation::add || (operation == Operation::multiply && places == 0);
  // Where the operands commute they may have been drawn the other way round, so a pair that fits
  // after swapping is accepted.
  if (!in_order && !(commutes && fits(section.first, b) && fits(section.second, a))) faults.push_back("an operand out of range");
  // The scaled form of 1, which is 10 at one decimal place. The first operand is compared with it;
  // a whole second operand is compared with plain 1.
  const std::int64_t one = ten_to(places);
  switch (operation) {
    case Operation::add:
      if (problem.answer.scaled != a + b) faults.push_back("a wrong sum");
      if (!section.trivial && (a == 0 || b == 0 || a == b)) faults.push_back("a trivial addition");
      break;
    case Operation::subtract:
      if (problem.answer.scaled != a - b) faults.push_back("a wrong difference");
      if (a < b) faults.push_back("a negative answer");
      if (!section.trivial && (b == 0 || a == b)) faults.push_back("a trivial subtraction");
      break;
    case Operation::multiply:
      if (problem.answer.scaled != a * b) faults.push_back("a wrong product");
      // The last test finds equal factors across scales: 3.0 x 3 has a = 30 and b = 3, and 3 x 10
      // = 30.
      if (!section.trivial && (a == 0 || a == one || b == 0 || b == 1 || a == b * one)) faults.push_back("a trivial product");
      if (section.carry == Carrying::yes && !multiplication_carries(a, b)) faults.push_back("no carrying");
      if (section.carry == Carrying::no && multiplication_carries(a, b)) faults.push_back("carrying");
      break;
    case Operation::divide: {
      const std::int64_t remainder = problem.remainder ? problem.remainder->scaled : 0;
      // Quotient times divisor plus remainder must give the dividend back, with the remainder from
      // 0 to one less than the divisor: 17 / 5 passes as 3 x 5 + 2, but not as 2 x 5 + 7.
      if (b <= 0 || problem.answer.scaled * b + remainder != a || remainder < 0 || remainder >= b) {
        faults.push_back("a wrong quotient or remainder");
      }
      if (section.remainders && (!problem.remainder || remainder == 0)) faults.push_back("no remainder");
      // Without remainders the field has to be absent; a stored remainder of 0 is a fault too.
      if (!section.remainders && problem.remainder) faults.push_back("a remainder");
      if (!section.trivial && (b == 1 || problem.answer.scaled == 0 || a == b * one)) faults.push_back("a trivial division");
      break;
    }
  }
  if (both_places) {
    for (std::string& fault : regrouping_faults(section, operation, a, b)) faults.push_back(std::move(fault));
  }
  return faults;
}

namespace {

Problem whole_problem(Operation operation, std::int64_t first, std::int64_t second, std::int64_t answer,
                      bool missing_part = false) {
  Problem problem;
  problem.operation = operation;
  problem.first = {first, 0};
  problem.second = {second, 0};
  problem.answer = {answer, 0};
  problem.missing_part = missing_part;
  return problem;
}

bool in_range(const Drill& drill, std::int64_t value) { return value >= drill.low && value <= drill.high; }

// The tables (or the total) a times fact or a bond belongs to under the drill's settings.
std::vector<int> tables_of(const Drill& drill, const Problem& fact) {
  std::vector<int> tables;
  // A times fact can belong to two tables, but the other factor must be in the drill's range. With
  // facts 0-5, 3 x 7 belongs to the 7 table, since 3 is in range, and not to the 3 table, since 7
  // is not.
  for (const int table : drill.tables) {
    if (drill.pool == FactPool::bonds) {
      // The total is the answer of 3 + ___ = 10 but the first number of 10 - 3.
      const std::int64_t total = fact.missing_part ? fact.answer.scaled : fact.first.scaled;
      if (total == table) tables.push_back(table);
    } else if ((fact.first.scaled == table && in_range(drill, fact.second.scaled)) ||
               (fact.second.scaled == table && in_range(drill, fact.first.scaled))) {
      tables.push_back(table);
    }
  }
  return tables;
}

std::vector<std::string> drill_faults(const Description& description, const DrawnSheet& sheet, const std::string& where) {
  const Drill& drill = description.drill;
  // Returns before anything indexes the section, since the remaining checks read sections[0].
  if (sheet.sections.size() != 1) return {where + ": a drill is one block of facts"};
  const DrawnSection& drawn = sheet.sections[0];
  std::vector<std::string> faults;
  if (!drawn.drill || drawn.layout != Layout::horizontal || drawn.instruction != drill.instruction) {
    faults.push_back(where + ": the facts are not set out as a drill");
  }
  if (static_cast<int>(drawn.problems.size()) != drill.problems) faults.push_back(where + ": another number of facts");
  std::set<std::string> pool;
  for (const Problem& fact : listed_pool(drill)) pool.insert(problem_identity(fact));
  for (const Problem& fact : drawn.problems) {
    const std::string identity = problem_identity(fact);
    const std::int64_t a = fact.first.scaled, b = fact.second.scaled;
    bool exact = fact.first.places == 0 && fact.second.places == 0 && fact.answer.places == 0 && !fact.remainder;
    // Tests the arithmetic and the shape that goes with the operation: an addition must hide a
    // part and the others must not. Whether the operation suits this drill is settled by the pool
    // test below, where a times fact in a drill of bonds is not found.
    switch (fact.operation) {
      case Operation::multiply: exact = exact && !fact.missing_part && fact.answer.scaled == a * b; break;
      case Operation::add: exact = exact && fact.missing_part && fact.answer.scaled == a + b; break;
      case Operation::subtract: exact = exact && !fact.missing_part && fact.answer.scaled == a - b; break;
      case Operation::divide: exact = false; break;
    }
    if (!exact) faults.push_back(where + ": " + identity + ": not an exact fact of the drill's form");
    if (pool.count(identity) == 0) faults.push_back(where + ": " + identity + ": not in the pool");
  }
  if (drill.order == DrillOrder::once) {
    std::set<std::string> seen;
    for (const Problem& fact : drawn.problems) {
      if (!seen.insert(problem_identity(fact)).second) faults.push_back(where + ": " + problem_identity(fact) + " repeats");
    }
  } else {
    // In passes of the pool's size: no repeat within a pass, and none twice running across them.
    const std::size_t pass = pool.size();
    std::set<std::string> seen;
    for (std::size_t i = 0; i < drawn.problems.size(); ++i) {
      // Starts a new pass. With a pool of 18 and 25 facts, the fact at index 18 may be one seen
      // before. The test for 0 avoids a division by zero when the pool is empty.
      if (pass > 0 && i % pass == 0) seen.clear();
      const std::string identity = problem_identity(drawn.problems[i]);
      if (!seen.insert(identity).second) faults.push_back(where + ": " + identity + " repeats before every fact has come");
      // Catches the last fact of a pass coming again as the first of the next, which clearing
      // `seen` hides. A pool of one fact has to repeat, so it is exempt.
      if (i > 0 && pass > 1 && identity == problem_identity(drawn.problems[i - 1])) {
        faults.push_back(where + ": " + identity + " twice running");
      }
    }
  }
  if (!quotas_met(drill, drawn.problems)) faults.push_back(where + ": a quota is not met");
  return faults;
}

}  // namespace

std::vector<Problem> listed_pool(const Drill& drill) {
  std::vector<Problem> pool;
  if (drill.pool == FactPool::times) {
    for (int a = 0; a <= kLargestFact; ++a) {
      // Starting at `a` lists an unordered pair once, as 2 x 3 and not again as 3 x 2, so the size
      // of the list is the number of different facts.
      for (int b = a; b <= kLargestFact; ++b) {
        const Problem fact = whole_problem(Operation::multiply, a, b, a * b);
        if (!tables_of(drill, fact).empty()) pool.push_back(fact);
      }
    }
    return pool;
  }
  for (const int total : drill.tables) {
    for (int shown = 0; shown <= total; ++shown) {
      // The range limits the number shown, which is the known part or the number taken away; the
      // other part may lie outside it.
      if (!in_range(drill, shown)) continue;
      pool.push_back(drill.form == BondForm::missing ? whole_problem(Operation::add, shown, total - shown, total, true)
                                                     : whole_problem(Operation::subtract, total, shown, total - shown));
    }
  }
  return pool;
}

// A fact may serve one quota only, even if it belongs to two tables. By Hall's theorem such a
// sharing-out exists exactly when every group of quotas is backed by as many different facts as
// the group asks for. Take 2 x 3 and 2 x 5 with quotas of 2 for the 2 table and 1 for the 3 table:
// each is met alone, but together they ask for 3 and hold 2.
bool quotas_met(const Drill& drill, const std::vector<Problem>& facts) {
  std::map<std::string, std::vector<int>> tables;  // each different fact once
  for (const Problem& fact : facts) tables[problem_identity(fact)] = tables_of(drill, fact);
  const std::size_t quotas = drill.quotas.size();
  // Bit q stands for quota q, and counting from 1 leaves out the empty group. Four quotas make 15
  // groups; with none the loop does not run and the result is true.
  for (std::uint32_t set = 1; set < (1u << quotas); ++set) {
    int asked = 0;
    for (std::size_t q = 0; q < quotas; ++q) {
      if (set >> q & 1) asked += drill.quotas[q].facts;
    }
    int held = 0;
    for (const auto& [identity, of] : tables) {
      const bool belongs = std::any_of(of.begin(), of.end(), [&](int table) {
        for (std::size_t q = 0; q < quotas; ++q) {
          if ((set >> q & 1) && drill.quotas[q].table == table) return true;
        }
        return false;
      });
      // Adds 1 for a fact that belongs to at least one table of the group, so a fact of two tables
      // is not counted twice.
      held += belongs;
    }
    if (held < asked) return false;
  }
  return true;
}

std::vector<std::string> sheet_faults(const Description& description, const DrawnSheet& sheet) {
  std::vector<std::string> faults;
  const std::string where = "sheet " + std::to_string(sheet.sheet_number);
  if (description.kind == SheetKind::drill) {
    if (sheet.sheet_number < 0 || sheet.sheet_number > 999) faults.push_back(where + ": its number is outside 0-999");
    for (std::string& fault : drill_faults(description, sheet, where)) faults.push_back(std::move(fault));
    return faults;
  }
  if (sheet.sheet_number < 0 || sheet.sheet_number > 999) faults.push_back(where + ": its number is outside 0-999");
  if (sheet.sections.size() != description.sections.size()) return {where + ": another number of sections"};
  std::set<std::string> seen;
  for (std::size_t s = 0; s < sheet.sections.size(); ++s) {
    const Section& section = description.sections[s];
    const DrawnSection& drawn = sheet.sections[s];
    if (drawn.instruction != section.instruction || drawn.layout != section.layout ||
        drawn.squared_paper != section.squared_paper) {
      faults.push_back(where + ": section " + std::to_string(s + 1) + " has another layout");
    }
    if (static_cast<int>(drawn.problems.size()) != section.problems) {
      faults.push_back(where + ": section " + std::to_string(s + 1) + " has another number of problems");
    }
    if (const ProblemKind* kind = section.kind.empty() ? nullptr : problem_kind_named(section.kind)) {
      for (const Problem& problem : drawn.problems) {
        const std::string identity = problem_identity(problem);
        if (problem.kind != section.kind) faults.push_back(where + ": " + identity + " is not of its section's kind");
        for (const std::string& fault : kind->check(section.settings, problem)) {
          faults.push_back(where + ": " + identity + ": " + fault);
        }
        if (!seen.insert(identity).second) faults.push_back(where + ": " + identity + " repeats");
      }
      continue;
    }
    std::map<Operation, int> of_each;
    for (const Problem& problem : drawn.problems) {
      ++of_each[problem.operation];
      const std::string identity = problem_identity(problem);
      for (const std::string& fault : problem_faults(section, problem)) faults.push_back(where + ": " + identity + ": " + fault);
      if (!seen.insert(identity).second) faults.push_back(where + ": " + identity + " repeats");
    }
    const int shares = static_cast<int>(section.operations.size());
    for (const auto& [operation, count] : of_each) {
      if (count < section.problems / shares || count > section.problems / shares + 1) {
        faults.push_back(where + ": section " + std::to_string(s + 1) + " mixes its operations unevenly");
      }
    }
  }
  return faults;
}

// Checks the sheets one by one and then against each other. `room_for_all` tells whether repeats
// between sheets count as faults; the caller sets it when there are enough different problems to
// fill the set. Sheet numbers must differ either way.
std::vector<std::string> class_set_faults(const Description& description, const std::vector<DrawnSheet>& sheets,
                                          bool room_for_all) {
  std::vector<std::string> faults;
  std::set<int> numbers;
  std::set<std::string> seen;
  for (const DrawnSheet& sheet : sheets) {
    for (std::string& fault : sheet_faults(description, sheet)) faults.push_back(std::move(fault));
    if (!numbers.insert(sheet.sheet_number).second) faults.push_back("sheet number " + std::to_string(sheet.sheet_number) + " repeats");
    // Gathers a sheet's identities once each before comparing with earlier sheets. A repeat inside
    // one sheet, which a cycling drill may have, is thus not mistaken for a repeat between sheets.
    std::set<std::string> on_sheet;
    for (const DrawnSection& section : sheet.sections) {
      for (const Problem& problem : section.problems) on_sheet.insert(problem_identity(problem));
    }
    for (const std::string& identity : on_sheet) {
      if (!seen.insert(identity).second && room_for_all) faults.push_back(identity + " repeats within the class set");
    }
  }
  return faults;
}

}  // namespace sumforge::practice::testing
