// The problems of the percentage kind, "25% of 240": each percent with the amounts whose answer
// has at most the decimal places asked, counted and numbered percent by percent (the amounts
// allowed for one percent are the multiples of one step).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "practice/kinds/fraction/fraction_space.h"
#include "practice/rational_expression.h"
#include "practice/rational_reading.h"

namespace sumforge::practice::kinds {

struct PercentSettings {
  std::vector<std::int64_t> percents{5, 10, 20, 25, 50};  // different, each 1 to 99
  WholeRange amounts{20, 900};
  int places = 0;  // the answer's decimal places, at most
};

class PercentSpace {
 public:
  explicit PercentSpace(const PercentSettings& settings);

  std::uint64_t size() const { return size_; }
  RationalProblem at(std::uint64_t index) const;
  // The number of a problem read back from its text, when the settings may allow it: the
  // problem at that number is the one read only if they do.
  std::optional<std::uint64_t> index_of(const ReadProblem& problem) const;

 private:
  PercentSettings settings_;
  std::vector<std::int64_t> steps_;  // each percent's step between the amounts it allows
  std::vector<std::uint64_t> offsets_;
  std::uint64_t size_ = 0;
};

std::optional<SettingsFault> percent_fault(const PercentSettings& settings);
std::vector<std::string> percent_widenings(const PercentSettings& settings);

}  // namespace sumforge::practice::kinds
