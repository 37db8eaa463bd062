// What the fraction, mixed-number, percentage, place-value and order-of-operations kinds share:
// their settings' texts read and written (ranges "2-12", lists "5,10,20"), the problems of a
// space as a kind's problems, and the reading of a drawn problem for the checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "practice/draw.h"
#include "practice/kinds/fraction/fraction_space.h"
#include "practice/kinds/problem_kind.h"
#include "practice/rational_reading.h"

namespace sumforge::practice::kinds {

std::string_view value(const KindSettings& settings, std::string_view name);
// "2-12", or "7" for 7-7; none for anything else.
std::optional<WholeRange> read_range(std::string_view text);
// "5,10,20": whole numbers, none for anything else.
std::optional<std::vector<std::int64_t>> read_list(std::string_view text);
std::string list_text(const std::vector<std::int64_t>& numbers);
// A whole number from `least` to `most`.
std::optional<std::int64_t> read_whole(std::string_view text, std::int64_t least, std::int64_t most);

// The first setting whose value is not one of its choices, or not yes or no for a flag.
std::optional<SettingFault> choice_fault(std::span<const Setting> settings, const KindSettings& given);

// A drawn problem of a kind: its text, its answer in the key's form, and its identity.
Problem kind_problem(std::string_view kind, const RationalProblem& problem);

// The problems of a space as a kind's: `commutes` says the two operands may be printed either way
// round (the identity keeps the counted order).
template <class Space>
class SpaceProblems final : public KindProblems {
 public:
  SpaceProblems(std::string_view kind, Space space, bool commutes)
      : kind_(kind), space_(std::move(space)), commutes_(commutes) {}

  std::uint64_t size() const override { return space_.size(); }
  Problem at(std::uint64_t index, Draws& draws) const override {
    RationalProblem problem = space_.at(index);
    Problem drawn = kind_problem(kind_, problem);
    if (commutes_ && problem.expression.size() == 3 && draws.below(2) == 1) {
      std::swap(problem.expression[0], problem.expression[2]);
      drawn.text = expression_text(problem.expression);
    }
    return drawn;
  }
  std::optional<std::uint64_t> index_of(const Problem& problem) const override {
    if (problem.kind != kind_) return std::nullopt;
    const auto read = read_problem(problem.identity);
    if (!read) return std::nullopt;
    const auto index = space_.index_of(*read);
    if (!index || *index >= space_.size() || expression_text(space_.at(*index).expression) != problem.identity)
      return std::nullopt;
    return index;
  }

 private:
  std::string kind_;
  Space space_;
  bool commutes_;
};

// The faults of a drawn problem's answer: not the worked answer, or not written in the form the
// key gives (`form`), for the kinds' checks.
std::vector<std::string> answer_faults(const Problem& problem, const Rational& worked, NumberForm form, int places);

}  // namespace sumforge::practice::kinds
