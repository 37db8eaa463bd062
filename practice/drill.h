// Fact drills: the pool of facts a drill's settings allow, why settings that allow too few are
// refused, and a sheet's facts drawn from a seed. The pool is small (at most 91 times facts, 230
// bonds), so it is listed and counted exactly. Quotas are met by construction: each quota's facts
// are matched to different facts of its table by augmenting paths, which also find the tables
// whose quotas ask more than their facts hold together.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "practice/description.h"
#include "practice/draw.h"

namespace sumforge::practice {

// One fact of a pool: the problem (a times fact with its smaller factor first) and the tables,
// or the total, it belongs to.
struct Fact {
  Problem problem;
  std::vector<int> tables;
};

// Every fact of the drill's pool, in a fixed order: times facts by their smaller factor, then
// their larger; bonds by their total, then the part shown.
std::vector<Fact> drill_pool(const Drill& drill);

// Why the drill cannot be drawn as it asks, or none: a pool smaller than the sheet when each fact
// comes at most once ("these settings allow 45 different problems; the sheet asks for 60; widen
// the tables (now 2-5), the facts (now 0-5), the order (now once) or ask for fewer problems"), an
// empty pool, and quotas that ask more of some tables than they hold together ("the 2 and 3 tables
// allow 3 different problems; their quotas ask for 4; ...").
std::optional<std::string> drill_refusal(const Drill& drill);

// The facts of one sheet in their printed order (the drill must have no refusal). With order
// once, none repeats, each quota is met, and facts of `earlier` sheets of the class set come only
// when the fresh ones are used up; with cycle, the sheet runs through the pool in passes, each in
// an order of its own, and no fact comes twice running; a pass the sheet takes part of takes the
// facts of no earlier sheet first.
std::vector<Problem> draw_facts(const Drill& drill, Draws& draws, const ProblemSet& earlier);

}  // namespace sumforge::practice
