#include "practice/draw.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "practice/drill.h"
#include "practice/kinds/kinds.h"
#include "practice/overlap.h"
#include "practice/problem_space.h"

namespace sumforge::practice {

namespace {

using frame::Operation;

constexpr int kSheetNumbers = 1000;
// Draws of a problem before the exact draw among those not yet taken: with most problems free the
// first draw nearly always keeps, and a draw that keeps only once it is free is still uniform.
constexpr int kQuickDraws = 8;

// The value `index` places among 0, 1, 2, ... once the sorted `taken` values are left out.
std::uint64_t skipping(std::uint64_t index, const std::vector<std::uint64_t>& taken) {
  // The taken values must be ascending and without duplicates, as each one at or below the running
  // index moves it up by one. With taken 1, 2, 5 and index 2, the values 1 and 2 move it to 4, and
  // 5 ends the loop: 4 is the third free value after 0 and 3.
  for (const std::uint64_t value : taken) {
    if (value > index) break;
    ++index;
  }
  return index;
}

std::string operand_now(const Operand& operand, int places) {
  if (operand.digits == 1) return "1 digit";
  if (operand.digits > 1) return std::to_string(operand.digits) + " digits";
  return operand_text(operand, places);
}

// "a", "a or b", "a, b or c" (or with "and").
std::string alternatives(const std::vector<std::string>& items, std::string_view last = " or ") {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? std::string(last) : ", ";
    text += items[i];
  }
  return text;
}

// Whether allowing trivial problems (+0, x1, a quotient of 0, ...) gives the section more.
bool allows_more_with_trivial(Section section, Operation operation, std::uint64_t allowed) {
  section.trivial = true;
  return ProblemSpace(section, operation).size() > allowed;
}

// What to widen when the settings allow too few problems of the operation.
std::vector<std::string> widenings(const Section& section, Operation operation, std::uint64_t allowed) {
  const int places = section.places;
  const std::int64_t largest_minuend = highest_value(section.first);
  if (operation == Operation::subtract && allowed == 0) {
    const std::int64_t one = frame::power_of_ten(places);
    if (section.regroup == Regrouping::across_zeros && largest_minuend < 100 * one) {
      return {"the first number to 3 digits or more"};
    }
    if ((section.regroup == Regrouping::some || section.regroup == Regrouping::all) && largest_minuend < 10) {
      return {"the first number to 2 digits or more"};
    }
  }
  std::vector<std::string> items{"the first number (now " + operand_now(section.first, places) + ")",
                                 "the second number (now " +
                                     operand_now(section.second, second_has_places(operation) ? places : 0) + ")"};
  if ((operation == Operation::add || operation == Operation::subtract) && section.regroup != Regrouping::any) {
    items.push_back("the regrouping (now " + std::string(regrouping_name(section.regroup)) + ")");
  }
  if (operation == Operation::multiply && section.carry != Carrying::any) {
    items.push_back("the carrying (now " + std::string(carrying_name(section.carry)) + ")");
  }
  if (operation == Operation::divide) items.push_back(section.remainders ? "the remainders (now yes)" : "the remainders (now no)");
  if (!section.trivial && allows_more_with_trivial(section, operation, allowed)) items.push_back("the trivial problems (now no)");
  if (allowed > 0) items.push_back("ask for fewer problems");
  return items;
}

std::string problems_text(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " different problem" : " different problems");
}

// The ranks in `space` of the problems of `sets` that it holds, sorted.
std::vector<std::uint64_t> ranks_in(const ProblemSpace& space, std::initializer_list<const ProblemSet*> sets) {
  std::vector<std::uint64_t> ranks;
  for (const ProblemSet* set : sets) {
    for (const Problem& problem : set->problems()) {
      if (auto rank = space.index_of(problem)) ranks.push_back(*rank);
    }
  }
  // skipping relies on sorted ranks without duplicates. A problem can be in both sets once a class
  // set has begun to repeat, and counting it twice would make the space look fuller than it is.
  std::sort(ranks.begin(), ranks.end());
  ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
  return ranks;
}

// One problem of the space not on the sheet, and none of the class set's while it has others.
Problem draw_problem(const ProblemSpace& space, Draws& draws, const ProblemSet& on_sheet, const ProblemSet& earlier) {
  const std::uint64_t size = space.size();
  std::optional<Problem> drawn;
  // Quick draws avoid building the list of taken ranks. Each one uses up a step of the stream even
  // when its problem is rejected.
  for (int attempt = 0; attempt < kQuickDraws && !drawn; ++attempt) {
    Problem problem = space.at(draws.below(size));
    if (!on_sheet.contains(problem) && !earlier.contains(problem)) drawn = problem;
  }
  if (!drawn) {
    std::vector<std::uint64_t> taken = ranks_in(space, {&on_sheet, &earlier});
    // When the sheet and the earlier sheets have used the whole space, only the sheet's own
    // problems still count as taken. With 36 problems and two sheets of 20, the second sheet gets
    // the 16 fresh ones and then 4 from the first.
    if (taken.size() >= size) taken = ranks_in(space, {&on_sheet});
    if (taken.size() >= size) throw std::logic_error("practice: a sheet asks for more problems than its settings allow");
    // The checks above leave at least one free rank, so the bound is above 0. The number drawn
    // counts free ranks only, and skipping turns it into a rank of the space.
    drawn = space.at(skipping(draws.below(size - taken.size()), taken));
  }
  // Either printed order of a commuting problem is equally likely. The second draw is made only
  // for a problem that commutes.
  if (space.commutes(*drawn) && draws.below(2) == 1) std::swap(drawn->first, drawn->second);
  return *drawn;
}

// One problem of a kind's section not on the sheet, and none of the class set's while it has others.
Problem draw_kind_problem(const KindProblems& problems, Draws& draws, const ProblemSet& on_sheet,
                          const ProblemSet& earlier) {
  const std::uint64_t size = problems.size();
  for (int attempt = 0; attempt < kQuickDraws; ++attempt) {
    Problem problem = problems.at(draws.below(size), draws);
    if (!on_sheet.contains(problem) && !earlier.contains(problem)) return problem;
  }
  auto ranks = [&problems](std::initializer_list<const ProblemSet*> sets) {
    std::vector<std::uint64_t> taken;
    for (const ProblemSet* set : sets) {
      for (const Problem& problem : set->kind_problems()) {
        if (auto rank = problems.index_of(problem)) taken.push_back(*rank);
      }
    }
    std::sort(taken.begin(), taken.end());
    taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
    return taken;
  };
  std::vector<std::uint64_t> taken = ranks({&on_sheet, &earlier});
  if (taken.size() >= size) taken = ranks({&on_sheet});
  if (taken.size() >= size) throw std::logic_error("practice: a sheet asks for more problems than its settings allow");
  return problems.at(skipping(draws.below(size - taken.size()), taken), draws);
}

int draw_sheet_number(Draws& draws, const std::set<int>& used) {
  std::vector<std::uint64_t> taken;
  for (const int number : used) {
    // Numbers outside the range are left out, as they would shrink the bound below without
    // blocking any number. The set iterates in ascending order, which is what skipping needs.
    if (number >= 0 && number < kSheetNumbers) taken.push_back(static_cast<std::uint64_t>(number));
  }
  // Once all 1000 numbers are used the list starts afresh, so numbers repeat instead of the bound
  // falling to 0.
  if (taken.size() >= static_cast<std::size_t>(kSheetNumbers)) taken.clear();
  return static_cast<int>(skipping(draws.below(kSheetNumbers - taken.size()), taken));
}

}  // namespace

std::uint64_t Draws::below(std::uint64_t bound) {
  // The product needs 128 bits to keep its high half. An engine value of 2^63 with bound 10 gives
  // 5, and since the engine value is below 2^64 the result stays below the bound. Each call takes
  // exactly one engine value, whatever the bound.
  return static_cast<std::uint64_t>((static_cast<unsigned __int128>(engine_()) * bound) >> 64);
}

ProblemSet::Key ProblemSet::key(const Problem& problem) {
  // The answer and remainder stay out of the key, so problems are compared by what they ask.
  // Places are part of it, so 5 and 5.0 are different operands.
  std::pair<int, std::int64_t> first{problem.first.places, problem.first.scaled};
  std::pair<int, std::int64_t> second{problem.second.places, problem.second.scaled};
  // "3 + ___ = 10" and "7 + ___ = 10" ask different answers.
  const bool commutes = commutative(problem.operation, problem.first.places) && !problem.missing_part;
  // The smaller pair goes first, comparing places before values, so 4 + 3 and 3 + 4 both become
  // the key of 3 + 4.
  if (commutes && second < first) std::swap(first, second);
  return {static_cast<int>(problem.operation), problem.missing_part, first.first, first.second, second.first,
          second.second};
}

bool ProblemSet::contains(const Problem& problem) const {
  if (!problem.kind.empty()) return kind_problems_.count({problem.kind, problem.identity}) > 0;
  return keys_.count(key(problem)) > 0;
}

void ProblemSet::insert(const Problem& problem) {
  if (problem.kind.empty()) {
    keys_.insert(key(problem));
  } else {
    kind_problems_.try_emplace({problem.kind, problem.identity}, problem);
  }
}

std::vector<Problem> ProblemSet::kind_problems() const {
  std::vector<Problem> problems;
  problems.reserve(kind_problems_.size());
  for (const auto& [key, problem] : kind_problems_) problems.push_back(problem);
  return problems;
}

// Rebuilds problems from their keys. Answers are left at 0 and remainders empty, and commuting
// operands come in key order, not as printed, so the results serve for looking up ranks and
// filling another set, not for a page.
std::vector<Problem> ProblemSet::problems() const {
  std::vector<Problem> problems;
  problems.reserve(keys_.size());
  for (const auto& [operation, missing_part, first_places, first, second_places, second] : keys_) {
    Problem problem;
    problem.operation = static_cast<Operation>(operation);
    problem.missing_part = missing_part;
    problem.first = {first, first_places};
    problem.second = {second, second_places};
    problems.push_back(problem);
  }
  return problems;
}

std::uint64_t count_problems(const Section& section, Operation operation) {
  return ProblemSpace(section, operation).size();
}

namespace {

// Each section's spaces, one an operation, and the sections that may draw the same problems, made
// once for all the sheets of a set.
struct SheetSpaces {
  std::vector<std::vector<ProblemSpace>> of_section;
  std::vector<std::vector<int>> asked;  // of each section's operations
  OverlappingSections overlapping;
  std::vector<std::unique_ptr<KindProblems>> of_kind;  // of each section of a kind; else none
  // The sections of kinds, in the order they are drawn: those that allow fewer problems first, so
  // that a section that allows more cannot take what they need.
  std::vector<std::size_t> kinds_drawn;
};

SheetSpaces spaces_of_sections(const Description& description) {
  std::vector<std::vector<ProblemSpace>> spaces;
  std::vector<std::vector<int>> asked;
  for (const Section& section : description.sections) {
    spaces.emplace_back();
    for (const Operation operation : section.operations) spaces.back().emplace_back(section, operation);
    asked.push_back(problems_of_each(section));
  }
  OverlappingSections overlapping(spaces, asked);
  std::vector<std::unique_ptr<KindProblems>> of_kind;
  std::vector<std::size_t> kinds_drawn;
  for (std::size_t s = 0; s < description.sections.size(); ++s) {
    const Section& section = description.sections[s];
    const ProblemKind* kind = section.kind.empty() ? nullptr : problem_kind_named(section.kind);
    of_kind.push_back(kind ? kind->problems(section.settings) : nullptr);
    if (kind) kinds_drawn.push_back(s);
  }
  std::stable_sort(kinds_drawn.begin(), kinds_drawn.end(),
                   [&of_kind](std::size_t a, std::size_t b) { return of_kind[a]->size() < of_kind[b]->size(); });
  return {std::move(spaces), std::move(asked), std::move(overlapping), std::move(of_kind), std::move(kinds_drawn)};
}

// "section 2", "sections 1 and 3".
std::string sections_named(const std::vector<std::size_t>& sections) {
  std::vector<std::string> numbers;
  for (const std::size_t s : sections) numbers.push_back(std::to_string(s + 1));
  return (sections.size() == 1 ? "section " : "sections ") + alternatives(numbers, " and ");
}

// What to widen in a section of a kind that allows `allowed` problems, too few.
std::string kind_widenings(const Section& section, std::uint64_t allowed) {
  std::vector<std::string> items = problem_kind_named(section.kind)->widenings(section.settings, allowed);
  if (allowed > 0) items.push_back("ask for fewer problems");
  return alternatives(items);
}

// Sections of kinds that allow fewer problems than they ask for: one alone, or one after the
// sections of its kind drawn before it, which may have taken as many of its problems as they ask.
std::optional<std::string> kind_shortfall(const Description& description, const SheetSpaces& spaces) {
  const std::size_t sections = description.sections.size();
  for (std::size_t s = 0; s < sections; ++s) {
    if (!spaces.of_kind[s]) continue;
    const Section& section = description.sections[s];
    const std::uint64_t allowed = spaces.of_kind[s]->size();
    const auto asked = static_cast<std::uint64_t>(section.problems);
    if (allowed >= asked) continue;
    const std::string where = sections == 1 ? "" : sections_named({s}) + ", " + section.kind + ": ";
    return where + "these settings allow " + problems_text(allowed) + "; the sheet asks for " + std::to_string(asked) +
           "; widen " + kind_widenings(section, allowed);
  }
  for (std::size_t at = 0; at < spaces.kinds_drawn.size(); ++at) {
    const std::size_t s = spaces.kinds_drawn[at];
    const Section& section = description.sections[s];
    const KindProblems& problems = *spaces.of_kind[s];
    const std::uint64_t allowed = problems.size();
    const auto asked = static_cast<std::uint64_t>(section.problems);
    // The sections of its kind drawn before it, and how many of its problems they may take: as
    // many as they ask, at most as many as they share with it. Counted problem by problem only
    // where it allows too few for all of them: then it allows fewer than a sheet's problems.
    std::vector<std::size_t> before;
    std::uint64_t taken = 0;
    for (std::size_t earlier = 0; earlier < at; ++earlier) {
      const std::size_t other = spaces.kinds_drawn[earlier];
      if (description.sections[other].kind != section.kind) continue;
      before.push_back(other);
      taken += static_cast<std::uint64_t>(description.sections[other].problems);
    }
    if (allowed >= taken + asked) continue;
    std::vector<std::uint64_t> shared(before.size(), 0);
    Draws draws(0);
    for (std::uint64_t index = 0; index < allowed; ++index) {
      const Problem problem = problems.at(index, draws);
      for (std::size_t b = 0; b < before.size(); ++b) shared[b] += spaces.of_kind[before[b]]->index_of(problem).has_value();
    }
    taken = 0;
    std::vector<std::size_t> sharing;
    for (std::size_t b = 0; b < before.size(); ++b) {
      if (shared[b] == 0) continue;
      sharing.push_back(before[b]);
      taken += std::min(shared[b], static_cast<std::uint64_t>(description.sections[before[b]].problems));
    }
    before = sharing;
    if (allowed >= taken + asked) continue;
    std::sort(before.begin(), before.end());
    std::vector<std::size_t> together = before;
    together.push_back(s);
    std::sort(together.begin(), together.end());
    return sections_named(together) + ", " + section.kind + ": these settings allow " + problems_text(allowed) +
           " in section " + std::to_string(s + 1) + "; the sheet asks for " + std::to_string(taken + asked) +
           " there and in " + sections_named(before) +
           " together (the sections may draw the same problems); widen, in section " + std::to_string(s + 1) + ", " +
           kind_widenings(section, allowed);
  }
  return std::nullopt;
}

// Settings that allow fewer problems than the sheet asks for: a section's operation alone, else
// sections that may draw the same problems, counted together.
std::optional<std::string> shortfall_of(const Description& description, const SheetSpaces& spaces) {
  if (auto kinds = kind_shortfall(description, spaces)) return kinds;
  const bool one_kind = description.sections.size() == 1 && description.sections[0].operations.size() == 1;
  for (std::size_t s = 0; s < description.sections.size(); ++s) {
    const Section& section = description.sections[s];
    for (std::size_t i = 0; i < section.operations.size(); ++i) {
      const Operation operation = section.operations[i];
      const std::uint64_t allowed = spaces.of_section[s][i].size();
      const auto asked = static_cast<std::uint64_t>(spaces.asked[s][i]);
      if (allowed >= asked) continue;
      std::string where;
      if (!one_kind) where = sections_named({s}) + ", " + std::string(frame::operation_name(operation)) + ": ";
      return where + "these settings allow " + problems_text(allowed) + "; the sheet asks for " + std::to_string(asked) +
             "; widen " + alternatives(widenings(section, operation, allowed));
    }
  }
  const std::optional<OverlappingSections::Shortfall> together = spaces.overlapping.shortfall();
  if (!together) return std::nullopt;
  // Widening the last of them is what the sheet asks: it came to too few.
  const std::size_t last = together->sections.back();
  const Section& section = description.sections[last];
  std::size_t operation = 0;
  while (section.operations[operation] != together->operation) ++operation;
  return sections_named(together->sections) + ", " + std::string(frame::operation_name(together->operation)) +
         ": these settings allow " + problems_text(together->allowed) + " together; the sheet asks for " +
         std::to_string(together->asked) + " (the sections may draw the same problems); widen, in section " +
         std::to_string(last + 1) + ", " +
         alternatives(widenings(section, together->operation, spaces.of_section[last][operation].size()));
}

// A fault of the description, or a drill's refusal: what is refused before any count of sections.
std::optional<std::string> refusal_before_counting(const Description& description) {
  if (auto fault = description_fault(description)) {
    std::string where = fault->section > 0 ? "section " + std::to_string(fault->section) + ", " : "";
    return where + fault->key + ": " + fault->message;
  }
  if (description.kind == SheetKind::drill) return drill_refusal(description.drill);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> refusal(const Description& description) {
  if (auto refused = refusal_before_counting(description)) return refused;
  return shortfall_of(description, spaces_of_sections(description));
}

namespace {

SheetSpaces spaces_of(const Description& description) {
  std::optional<std::string> refused = refusal_before_counting(description);
  if (refused) throw std::invalid_argument("practice: " + *refused);
  SheetSpaces spaces = spaces_of_sections(description);
  if ((refused = shortfall_of(description, spaces))) throw std::invalid_argument("practice: " + *refused);
  return spaces;
}

DrawnSheet draw_from(const Description& description, const SheetSpaces& spaces, std::int64_t seed,
                     ClassSetHistory& history) {
  Draws draws(seed);
  DrawnSheet sheet;
  sheet.sheet_number = draw_sheet_number(draws, history.sheet_numbers);
  sheet.title = description.title;
  sheet.size = description.size;
  sheet.language = description.language.value_or(Language::en);
  sheet.decimal = description.decimal.value_or(DecimalMark::point);
  ProblemSet on_sheet;
  // The problems of sections that may draw the same ones are drawn together, first.
  std::vector<std::vector<std::vector<Problem>>> overlapping;
  if (!spaces.overlapping.empty()) {
    overlapping = spaces.overlapping.draw(draws, history.problems);
    for (const auto& section : overlapping) {
      for (const auto& problems : section) {
        for (const Problem& problem : problems) on_sheet.insert(problem);
      }
    }
  }
  if (description.kind == SheetKind::drill) {
    DrawnSection drawn{description.drill.instruction, Layout::horizontal, false,
                       draw_facts(description.drill, draws, history.problems), true};
    for (const Problem& problem : drawn.problems) on_sheet.insert(problem);
    sheet.sections.push_back(std::move(drawn));
  }
  std::vector<std::vector<Problem>> of_kinds(description.sections.size());
  for (const std::size_t s : spaces.kinds_drawn) {
    for (int i = 0; i < description.sections[s].problems; ++i) {
      Problem problem = draw_kind_problem(*spaces.of_kind[s], draws, on_sheet, history.problems);
      on_sheet.insert(problem);
      of_kinds[s].push_back(std::move(problem));
    }
  }
  for (std::size_t s = 0; s < description.sections.size(); ++s) {
    const Section& section = description.sections[s];
    if (spaces.of_kind[s]) {
      const ProblemForm form = problem_kind_named(section.kind)->form(section.settings);
      sheet.sections.push_back(DrawnSection{section.instruction, section.layout, section.squared_paper,
                                            std::move(of_kinds[s]), false, form});
      continue;
    }
    DrawnSection drawn{section.instruction, section.layout, section.squared_paper, {}};
    std::vector<std::size_t> turns;  // the operation of each problem, in the printed order
    const std::vector<int> shares = problems_of_each(section);
    for (std::size_t i = 0; i < shares.size(); ++i) turns.insert(turns.end(), static_cast<std::size_t>(shares[i]), i);
    for (std::size_t i = turns.size(); i > 1; --i) std::swap(turns[i - 1], turns[draws.below(i)]);
    for (const std::size_t turn : turns) {
      const ProblemSpace& space = spaces.of_section[s][turn];
      if (!spaces.overlapping.listed(s, turn)) {
        Problem problem = draw_problem(space, draws, on_sheet, history.problems);
        on_sheet.insert(problem);
        drawn.problems.push_back(problem);
        continue;
      }
      std::vector<Problem>& drawn_together = overlapping[s][turn];
      Problem problem = drawn_together.back();
      drawn_together.pop_back();
      if (space.commutes(problem) && draws.below(2) == 1) std::swap(problem.first, problem.second);
      drawn.problems.push_back(problem);
    }
    sheet.sections.push_back(std::move(drawn));
  }
  for (const Problem& problem : on_sheet.problems()) history.problems.insert(problem);
  for (const Problem& problem : on_sheet.kind_problems()) history.problems.insert(problem);
  history.sheet_numbers.insert(sheet.sheet_number);
  return sheet;
}

}  // namespace

// Checks the description and builds its spaces on every call. Sheets stay different from one
// another only if the caller passes the same history each time.
DrawnSheet draw_sheet(const Description& description, std::int64_t seed, ClassSetHistory& history) {
  return draw_from(description, spaces_of(description), seed, history);
}

std::vector<DrawnSheet> draw_class_set(const Description& description, std::int64_t seed, int copies,
                                       const std::function<void()>& before_each) {
  const SheetSpaces spaces = spaces_of(description);
  ClassSetHistory history;
  std::vector<DrawnSheet> sheets;
  for (int i = 0; i < copies; ++i) {
    if (before_each) before_each();
    const auto sheet_seed = static_cast<std::int64_t>(static_cast<std::uint64_t>(seed) + static_cast<std::uint64_t>(i));
    sheets.push_back(draw_from(description, spaces, sheet_seed, history));
  }
  return sheets;
}

}  // namespace sumforge::practice
