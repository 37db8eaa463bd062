#include "practice/overlap.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

namespace sumforge::practice {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Problems matched to the listed sections' operations by augmenting paths, each of these taking
// as many problems as it asks for; a problem goes to one at most.
class Matching {
 public:
  Matching(const std::vector<std::vector<std::size_t>>& candidates, std::size_t problems)
      : candidates_(candidates), owner_(problems, kNone), reached_problem_(problems), reached_(candidates.size()) {}

  // One problem more for `listed`, of those `usable` allows, moving others' problems where that
  // makes room; false when none can be had, and then reached() holds those whose problems the
  // search ran through, all of them taken.
  template <typename Usable>
  bool add(std::size_t listed, Usable&& usable) {
    std::fill(reached_problem_.begin(), reached_problem_.end(), false);
    std::fill(reached_.begin(), reached_.end(), false);
    return augment(listed, usable);
  }

  const std::vector<bool>& reached() const { return reached_; }
  std::size_t reached_problems() const {
    return static_cast<std::size_t>(std::count(reached_problem_.begin(), reached_problem_.end(), true));
  }
  std::size_t owner(std::size_t problem) const { return owner_[problem]; }

 private:
  template <typename Usable>
  bool augment(std::size_t listed, Usable& usable) {
    reached_[listed] = true;
    for (const std::size_t problem : candidates_[listed]) {
      if (reached_problem_[problem] || !usable(problem)) continue;
      reached_problem_[problem] = true;
      const std::size_t held_by = owner_[problem];
      if (held_by == kNone || (!reached_[held_by] && augment(held_by, usable))) {
        owner_[problem] = listed;
        return true;
      }
    }
    return false;
  }

  const std::vector<std::vector<std::size_t>>& candidates_;
  std::vector<std::size_t> owner_;
  std::vector<bool> reached_problem_;
  std::vector<bool> reached_;
};

}  // namespace

OverlappingSections::OverlappingSections(const std::vector<std::vector<ProblemSpace>>& spaces,
                                         const std::vector<std::vector<int>>& asked) {
  std::map<frame::Operation, std::uint64_t> asked_of;
  for (std::size_t s = 0; s < spaces.size(); ++s) {
    operations_.emplace_back();
    for (std::size_t i = 0; i < spaces[s].size(); ++i) {
      operations_[s].push_back(spaces[s][i].operation());
      asked_of[spaces[s][i].operation()] += static_cast<std::uint64_t>(asked[s][i]);
    }
  }
  std::map<ProblemSet::Key, std::size_t> numbered;
  for (std::size_t s = 0; s < spaces.size(); ++s) {
    is_listed_.emplace_back(spaces[s].size(), false);
    for (std::size_t i = 0; i < spaces[s].size(); ++i) {
      const ProblemSpace& space = spaces[s][i];
      if (space.size() >= asked_of[space.operation()]) continue;
      is_listed_[s][i] = true;
      Listed listed{s, i, static_cast<std::uint64_t>(asked[s][i]), {}};
      for (std::uint64_t index = 0; index < space.size(); ++index) {
        Problem problem = space.at(index);
        const auto [at, added] = numbered.emplace(ProblemSet::key(problem), problems_.size());
        if (added) problems_.push_back(std::move(problem));
        listed.problems.push_back(at->second);
      }
      listed_.push_back(std::move(listed));
    }
  }
}

bool OverlappingSections::listed(std::size_t section, std::size_t operation) const {
  return is_listed_[section][operation];
}

std::optional<OverlappingSections::Shortfall> OverlappingSections::shortfall() const {
  std::vector<std::vector<std::size_t>> candidates;
  for (const Listed& listed : listed_) candidates.push_back(listed.problems);
  Matching matching(candidates, problems_.size());
  const auto any = [](std::size_t) { return true; };
  for (std::size_t l = 0; l < listed_.size(); ++l) {
    for (std::uint64_t slot = 0; slot < listed_[l].asked; ++slot) {
      if (matching.add(l, any)) continue;
      // The sections reached took every problem they allow between them, and still ask for one more.
      Shortfall shortfall;
      shortfall.operation = operations_[listed_[l].section][listed_[l].operation];
      shortfall.allowed = matching.reached_problems();
      for (std::size_t r = 0; r < listed_.size(); ++r) {
        if (!matching.reached()[r]) continue;
        shortfall.asked += listed_[r].asked;
        if (shortfall.sections.empty() || shortfall.sections.back() != listed_[r].section) {
          shortfall.sections.push_back(listed_[r].section);
        }
      }
      return shortfall;
    }
  }
  return std::nullopt;
}

std::vector<std::vector<std::vector<Problem>>> OverlappingSections::draw(Draws& draws, const ProblemSet& earlier) const {
  std::vector<std::vector<std::size_t>> candidates;
  for (const Listed& listed : listed_) {
    std::vector<std::size_t>& these = candidates.emplace_back(listed.problems);
    for (std::size_t i = these.size(); i > 1; --i) std::swap(these[i - 1], these[draws.below(i)]);
  }
  std::vector<bool> fresh(problems_.size());
  for (std::size_t p = 0; p < problems_.size(); ++p) fresh[p] = !earlier.contains(problems_[p]);
  // Fresh problems first, as many as the sections can take; a path that makes room moves problems
  // between sections but never frees one, so the class set's problems come only where they must.
  Matching matching(candidates, problems_.size());
  std::vector<std::uint64_t> short_of(listed_.size(), 0);
  for (std::size_t l = 0; l < listed_.size(); ++l) {
    for (std::uint64_t slot = 0; slot < listed_[l].asked; ++slot) {
      if (!matching.add(l, [&](std::size_t p) { return static_cast<bool>(fresh[p]); })) ++short_of[l];
    }
  }
  for (std::size_t l = 0; l < listed_.size(); ++l) {
    for (; short_of[l] > 0; --short_of[l]) {
      if (!matching.add(l, [](std::size_t) { return true; })) {
        throw std::logic_error("practice: sections ask for more problems than they allow together");
      }
    }
  }
  std::vector<std::vector<std::vector<Problem>>> drawn;
  for (const std::vector<frame::Operation>& operations : operations_) drawn.emplace_back(operations.size());
  // In the order of the shuffled candidates, then shuffled again: no trace of the matching's order.
  for (std::size_t l = 0; l < listed_.size(); ++l) {
    std::vector<Problem>& problems = drawn[listed_[l].section][listed_[l].operation];
    for (const std::size_t p : candidates[l]) {
      if (matching.owner(p) == l) problems.push_back(problems_[p]);
    }
    for (std::size_t i = problems.size(); i > 1; --i) std::swap(problems[i - 1], problems[draws.below(i)]);
  }
  return drawn;
}

}  // namespace sumforge::practice
