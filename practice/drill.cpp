#include "practice/drill.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace sumforge::practice {

namespace {

using frame::Operation;

Problem times_fact(int smaller, int larger) {
  return Problem{.operation = Operation::multiply,
                 .first = {smaller, 0},
                 .second = {larger, 0},
                 .answer = {smaller * larger, 0},
                 .remainder = std::nullopt};
}

Problem bond_fact(int total, int shown, BondForm form) {
  if (form == BondForm::subtract) {
    return Problem{.operation = Operation::subtract,
                   .first = {total, 0},
                   .second = {shown, 0},
                   .answer = {total - shown, 0},
                   .remainder = std::nullopt};
  }
  return Problem{.operation = Operation::add,
                 .first = {shown, 0},
                 .second = {total - shown, 0},
                 .answer = {total, 0},
                 .remainder = std::nullopt,
                 .missing_part = true};
}

bool in_facts(const Drill& drill, int value) { return value >= drill.low && value <= drill.high; }

// Quota slots matched to different facts by augmenting paths: slot s may take any of
// candidates[s], tried in their order.
class SlotMatching {
 public:
  // The candidates are kept by reference, so they must outlive the matching and stay unchanged
  // while it is used.
  SlotMatching(const std::vector<std::vector<std::size_t>>& candidates, std::size_t facts)
      : candidates_(candidates), slot_of_fact_(facts, kNone), reached_(facts, false) {}

  // Matches the slot, moving earlier slots to other facts where that makes room; false when it
  // cannot, and then reached() holds the facts the slots it reached could take.
  bool match(std::size_t slot) {
    // The marks belong to one search. Without clearing them, facts tried for an earlier slot would
    // be skipped for this one.
    std::fill(reached_.begin(), reached_.end(), false);
    return augment(slot);
  }

  // Describes the latest call to match only; the next call overwrites it.
  const std::vector<bool>& reached() const { return reached_; }
  std::size_t slot_of(std::size_t fact) const { return slot_of_fact_[fact]; }
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

 private:
  // Finds a fact for the slot, asking the present holder of a fact to move if need be. If slot 0
  // holds A but could take B, and slot 1 can take only A, then slot 1 reaches A, slot 0 moves to B
  // and slot 1 gets A. Facts change hands only on the way back from a success, so a failed search
  // leaves the matching as it was.
  bool augment(std::size_t slot) {
    for (const std::size_t fact : candidates_[slot]) {
      if (reached_[fact]) continue;
      // Marked before the recursion, so that the slot asked to move does not try the same fact
      // again and the search ends after at most one visit to each fact.
      reached_[fact] = true;
      if (slot_of_fact_[fact] == kNone || augment(slot_of_fact_[fact])) {
        slot_of_fact_[fact] = slot;
        return true;
      }
    }
    return false;
  }

  const std::vector<std::vector<std::size_t>>& candidates_;
  std::vector<std::size_t> slot_of_fact_;
  std::vector<bool> reached_;
};

// The pool's facts of each quota's table, and a slot for each fact a quota asks.
struct QuotaSlots {
  // Both vectors are indexed by slot: quotas of 3 and 2 facts give the quota indices 0, 0, 0, 1,
  // 1.
  std::vector<std::size_t> quota_of_slot;
  std::vector<std::vector<std::size_t>> candidates;
};

QuotaSlots quota_slots(const Drill& drill, const std::vector<Fact>& pool) {
  QuotaSlots slots;
  for (std::size_t q = 0; q < drill.quotas.size(); ++q) {
    std::vector<std::size_t> facts;
    for (std::size_t f = 0; f < pool.size(); ++f) {
      const std::vector<int>& tables = pool[f].tables;
      // A fact may belong to several tables, as 2 x 3 does to the 2 and the 3 table. It is then a
      // candidate for each of their quotas but can fill only one slot, which is why simple
      // counting by table is not enough.
      if (std::find(tables.begin(), tables.end(), drill.quotas[q].table) != tables.end()) facts.push_back(f);
    }
    for (int i = 0; i < drill.quotas[q].facts; ++i) {
      slots.quota_of_slot.push_back(q);
      slots.candidates.push_back(facts);
    }
  }
  return slots;
}

std::string problems_text(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " different problem" : " different problems");
}

// "the 7 table", "the 2 and 3 tables", "the bonds to 10 and 20".
std::string tables_named(const Drill& drill, const std::vector<int>& tables) {
  std::string list;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (i > 0) list += i + 1 == tables.size() ? " and " : ", ";
    list += std::to_string(tables[i]);
  }
  if (drill.pool == FactPool::bonds) return "the bonds to " + list;
  return "the " + list + (tables.size() == 1 ? " table" : " tables");
}

std::string facts_now(const Drill& drill) {
  return "the facts (now " + std::to_string(drill.low) + "-" + std::to_string(drill.high) + ")";
}

// Each fact of `facts` in an order drawn from `draws`, those not in `earlier` first.
std::vector<std::size_t> fresh_first(std::vector<std::size_t> facts, const std::vector<Fact>& pool, Draws& draws,
                                     const ProblemSet& earlier) {
  // The shuffle comes before the partition, which is stable and so keeps the random order within
  // the fresh facts and within the used ones. An unstable partition could order them differently
  // in another standard library.
  for (std::size_t i = facts.size(); i > 1; --i) std::swap(facts[i - 1], facts[draws.below(i)]);
  std::stable_partition(facts.begin(), facts.end(), [&](std::size_t f) { return !earlier.contains(pool[f].problem); });
  return facts;
}

std::vector<std::size_t> all_facts(const std::vector<Fact>& pool) {
  std::vector<std::size_t> facts(pool.size());
  for (std::size_t f = 0; f < facts.size(); ++f) facts[f] = f;
  return facts;
}

std::vector<std::size_t> drawn_once(const Drill& drill, const std::vector<Fact>& pool, Draws& draws,
                                    const ProblemSet& earlier) {
  QuotaSlots slots = quota_slots(drill, pool);
  for (std::vector<std::size_t>& candidates : slots.candidates)
    candidates = fresh_first(candidates, pool, draws, earlier);
  SlotMatching matching(slots.candidates, pool.size());
  for (std::size_t slot = 0; slot < slots.candidates.size(); ++slot) {
    if (!matching.match(slot)) throw std::logic_error("practice: a drill's quotas ask more than its tables hold");
  }
  std::vector<std::size_t> chosen;
  std::vector<std::size_t> free;
  for (std::size_t f = 0; f < pool.size(); ++f) {
    (matching.slot_of(f) == SlotMatching::kNone ? free : chosen).push_back(f);
  }
  free = fresh_first(std::move(free), pool, draws, earlier);
  const std::size_t rest = static_cast<std::size_t>(drill.problems) - chosen.size();
  if (free.size() < rest) throw std::logic_error("practice: a drill asks for more facts than its pool holds");
  chosen.insert(chosen.end(), free.begin(), free.begin() + static_cast<std::ptrdiff_t>(rest));
  for (std::size_t i = chosen.size(); i > 1; --i) std::swap(chosen[i - 1], chosen[draws.below(i)]);
  return chosen;
}

// Passes through the pool. A pass the sheet takes only part of takes the facts of no earlier sheet
// first, in an order of their own.
std::vector<std::size_t> drawn_in_passes(const Drill& drill, const std::vector<Fact>& pool, Draws& draws,
                                         const ProblemSet& earlier) {
  std::vector<std::size_t> chosen;
  while (chosen.size() < static_cast<std::size_t>(drill.problems)) {
    std::vector<std::size_t> pass = all_facts(pool);
    for (std::size_t i = pass.size(); i > 1; --i) std::swap(pass[i - 1], pass[draws.below(i)]);
    const std::size_t take = std::min(pass.size(), static_cast<std::size_t>(drill.problems) - chosen.size());
    const auto taken = pass.begin() + static_cast<std::ptrdiff_t>(take);
    const bool fresh_taken = take < pass.size() && earlier.size() > 0;
    if (fresh_taken) {
      std::stable_partition(pass.begin(), pass.end(), [&](std::size_t f) { return !earlier.contains(pool[f].problem); });
      for (std::size_t i = take; i > 1; --i) std::swap(pass[i - 1], pass[draws.below(i)]);
    }
    // A pass that would begin with the fact the last one ended on begins with another: its own last,
    // or one of those taken fresh first.
    if (!chosen.empty() && pass.size() > 1 && pass.front() == chosen.back()) {
      std::swap(pass.front(), !fresh_taken ? pass.back() : take > 1 ? *(taken - 1) : *taken);
    }
    chosen.insert(chosen.end(), pass.begin(), taken);
  }
  return chosen;
}

}  // namespace

std::vector<Fact> drill_pool(const Drill& drill) {
  std::vector<Fact> pool;
  if (drill.pool == FactPool::times) {
    // Running only over pairs with smaller <= larger puts each product in the pool once, so 3 x 7
    // and 7 x 3 are one fact.
    for (int smaller = 0; smaller <= kLargestFact; ++smaller) {
      for (int larger = smaller; larger <= kLargestFact; ++larger) {
        Fact fact{times_fact(smaller, larger), {}};
        for (const int table : drill.tables) {
          // The range limits the other factor, not the table itself: with the 7 table and facts
          // 1-5, 3 x 7 is in although 7 is outside the range. Both factors are tried, since the
          // table may be either one.
          if ((table == smaller && in_facts(drill, larger)) || (table == larger && in_facts(drill, smaller))) {
            fact.tables.push_back(table);
          }
        }
        if (!fact.tables.empty()) pool.push_back(std::move(fact));
      }
    }
    return pool;
  }
  for (const int total : drill.tables) {
    // The shown part stops at the total so that the missing part is not negative. A total of 5
    // with facts 0-10 gives the six bonds from 0 to 5, and a total below the low end gives none.
    for (int shown = drill.low; shown <= std::min(drill.high, total); ++shown) {
      pool.push_back(Fact{bond_fact(total, shown, drill.form), {total}});
    }
  }
  return pool;
}

std::optional<std::string> drill_refusal(const Drill& drill) {
  const std::vector<Fact> pool = drill_pool(drill);
  const auto asked = static_cast<std::size_t>(drill.problems);
  if (pool.empty() || (drill.order == DrillOrder::once && pool.size() < asked)) {
    std::vector<std::string> widen{"the " + std::string(drill.pool == FactPool::times ? "tables" : "totals") +
                                       " (now " + tables_text(drill.tables) + ")",
                                   facts_now(drill)};
    if (!pool.empty() && drill.order == DrillOrder::once && drill.quotas.empty())
      widen.push_back("the order (now once)");
    if (!pool.empty()) widen.push_back("ask for fewer problems");
    std::string text;
    for (std::size_t i = 0; i < widen.size(); ++i)
      text += (i == 0 ? "" : i + 1 == widen.size() ? " or " : ", ") + widen[i];
    return "these settings allow " + problems_text(pool.size()) + "; the sheet asks for " + std::to_string(asked) +
           "; widen " + text;
  }
  const QuotaSlots slots = quota_slots(drill, pool);
  SlotMatching matching(slots.candidates, pool.size());
  for (std::size_t slot = 0; slot < slots.candidates.size(); ++slot) {
    if (matching.match(slot)) continue;
    // The slots the search reached could take only the facts it reached, one fewer than they are:
    // their tables ask more than those tables hold together.
    std::vector<bool> short_quota(drill.quotas.size(), false);
    short_quota[slots.quota_of_slot[slot]] = true;
    std::size_t held = 0;
    for (std::size_t f = 0; f < pool.size(); ++f) {
      if (!matching.reached()[f]) continue;
      ++held;
      short_quota[slots.quota_of_slot[matching.slot_of(f)]] = true;
    }
    std::vector<int> tables;
    int quota_facts = 0;
    for (std::size_t q = 0; q < drill.quotas.size(); ++q) {
      if (!short_quota[q]) continue;
      tables.push_back(drill.quotas[q].table);
      quota_facts += drill.quotas[q].facts;
    }
    const bool one = tables.size() == 1;
    const bool one_table = one && drill.pool == FactPool::times;  // "the 7 table", but "the bonds to 5"
    return tables_named(drill, tables) + (one_table ? " allows " : " allow ") + problems_text(held) + "; " +
           (one_table ? "its quota asks"
            : one     ? "their quota asks"
                      : "their quotas ask") +
           " for " + std::to_string(quota_facts) + "; widen " + facts_now(drill) + " or lower the " +
           (one ? "quota" : "quotas");
  }
  return std::nullopt;
}

std::vector<Problem> draw_facts(const Drill& drill, Draws& draws, const ProblemSet& earlier) {
  const std::vector<Fact> pool = drill_pool(drill);
  if (pool.empty()) throw std::logic_error("practice: a drill's pool is empty");
  const std::vector<std::size_t> chosen =
      drill.order == DrillOrder::once ? drawn_once(drill, pool, draws, earlier) : drawn_in_passes(drill, pool, draws, earlier);
  std::vector<Problem> facts;
  for (const std::size_t f : chosen) {
    Problem fact = pool[f].problem;
    if (fact.operation == Operation::multiply && fact.first != fact.second && draws.below(2) == 1) {
      std::swap(fact.first, fact.second);
    }
    facts.push_back(fact);
  }
  return facts;
}

}  // namespace sumforge::practice
