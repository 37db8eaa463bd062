// Sections of a sheet that may draw the same problems. Sections can all be given their problems,
// none twice, exactly when every choice of them allows at least as many different problems
// together as they ask for. A section's operation that allows as many problems as the whole sheet
// asks of that operation can never fall short, so only the others are listed, problem by problem,
// and matched to the problems they ask for: the count holds whatever the sections' order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "practice/draw.h"
#include "practice/problem_space.h"

namespace sumforge::practice {

class OverlappingSections {
 public:
  // spaces[s][i]: the problems section s allows of its operation i; asked[s][i]: how many it asks.
  OverlappingSections(const std::vector<std::vector<ProblemSpace>>& spaces, const std::vector<std::vector<int>>& asked);

  // Sections that ask for more problems than they allow together: those sections (from 0, in
  // order), their operation, the count they allow together, and the count they ask for.
  struct Shortfall {
    std::vector<std::size_t> sections;
    frame::Operation operation = frame::Operation::add;
    std::uint64_t allowed = 0;
    std::uint64_t asked = 0;
  };
  std::optional<Shortfall> shortfall() const;

  // Whether no section's operation is listed: each draws its own problems.
  bool empty() const { return listed_.empty(); }
  // Whether section s's operation i is listed here, its problems drawn by draw().
  bool listed(std::size_t section, std::size_t operation) const;
  // The problems of each listed section's operation (by section, then operation: an empty list
  // for one not listed), none twice, as few of `earlier` as the sections allow; in random order.
  // There must be no shortfall.
  std::vector<std::vector<std::vector<Problem>>> draw(Draws& draws, const ProblemSet& earlier) const;

 private:
  struct Listed {
    std::size_t section;
    std::size_t operation;
    std::uint64_t asked;
    std::vector<std::size_t> problems;  // into problems_
  };
  std::vector<Listed> listed_;
  std::vector<Problem> problems_;  // each once
  std::vector<std::vector<bool>> is_listed_;
  std::vector<std::vector<frame::Operation>> operations_;
};

}  // namespace sumforge::practice
