// The problems of the place-value kind: multiplying and dividing by 10, 100 and 1000
// ("3.4 × 100", "0.7 ÷ 10"), and composing a number from its places ("4000 + 300 + 6",
// "7 + 0.3 + 0.05"). A number is its digits as a whole number m and its decimal places k, m / 10^k,
// its last digit not 0 when it has places, so that each value is written one way. The numbers of
// one count of places are counted and numbered by arithmetic on the range of m.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "practice/kinds/fraction/fraction_space.h"
#include "practice/rational_expression.h"
#include "practice/rational_reading.h"

namespace sumforge::practice::kinds {

enum class PlaceValueOperation { multiply, divide, compose };

struct PlaceValueSettings {
  PlaceValueOperation operation = PlaceValueOperation::multiply;
  WholeRange digits{1, 999};            // the number's digits, read as a whole number
  int places = 1;                       // the number's decimal places, 0 to `places`
  std::vector<std::int64_t> factors{10, 100, 1000};
  int answer_places = 3;                // a division's answer has at most these places
};

class PlaceValueSpace {
 public:
  explicit PlaceValueSpace(const PlaceValueSettings& settings);

  std::uint64_t size() const { return size_; }
  RationalProblem at(std::uint64_t index) const;
  // The number of a problem read back from its text, when the settings may allow it: the
  // problem at that number is the one read only if they do.
  std::optional<std::uint64_t> index_of(const ReadProblem& problem) const;

 private:
  struct Block {
    int places = 0;
    std::int64_t factor = 1;  // none in composing
  };
  PlaceValueSettings settings_;
  std::vector<Block> blocks_;
  std::vector<std::uint64_t> offsets_;
  std::uint64_t size_ = 0;

  std::uint64_t numbers_up_to(int places, std::int64_t digits) const;
  std::int64_t number_at(int places, std::uint64_t index) const;
};

std::optional<SettingsFault> place_value_fault(const PlaceValueSettings& settings);
std::vector<std::string> place_value_widenings(const PlaceValueSettings& settings);

}  // namespace sumforge::practice::kinds
