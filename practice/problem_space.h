// The different problems one operation of a section allows, numbered 0 to size() - 1 without
// listing them: additions, subtractions and multiplications digit by digit over the columns (with
// the carry, the rule's progress and the operands' bounds as the state), multiplications of two
// factors of two digits or more under a carrying rule factor by factor of the narrower one
// (practice/long_products.h), divisions divisor by divisor in blocks of equal count. A problem and its operands swapped are one problem where the
// operation commutes; it is numbered once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "practice/description.h"
#include "practice/drawn_sheet.h"

namespace sumforge::practice {

class ProblemSpace {
 public:
  ProblemSpace(const Section& section, frame::Operation operation);
  ~ProblemSpace();
  ProblemSpace(ProblemSpace&&) noexcept;
  ProblemSpace& operator=(ProblemSpace&&) noexcept;

  frame::Operation operation() const { return operation_; }
  std::uint64_t size() const { return size_; }
  // The problem numbered `index` (below size()), its answer worked out.
  Problem at(std::uint64_t index) const;
  // The number of the problem (either way round where the operation commutes); none if the
  // section does not allow it.
  std::optional<std::uint64_t> index_of(const Problem& problem) const;
  // Whether a problem's operands may be printed either way round: the operation commutes and both
  // operands come from the same ranges.
  bool commutes(const Problem& problem) const;

  class Part;

 private:
  frame::Operation operation_;
  int places_ = 0;
  std::int64_t second_scale_ = 1;  // a multiplication's whole factor is numbered times 10^places
  bool commutative_ = false;
  std::vector<std::unique_ptr<Part>> parts_;
  std::vector<std::uint64_t> part_offsets_;
  std::uint64_t size_ = 0;
  std::int64_t first_low_ = 0, first_high_ = 0, second_low_ = 0, second_high_ = 0;

  Problem problem_of(std::int64_t first, std::int64_t second) const;
};

// Whether the operation commutes for a section at these places: addition, and multiplication of
// whole numbers.
bool commutative(frame::Operation operation, int places);

}  // namespace sumforge::practice
