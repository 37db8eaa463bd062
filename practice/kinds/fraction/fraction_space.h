// The problems of the fraction and mixed-number kinds, numbered 0 to size() - 1 without listing
// them. Every operand is in simplest form; a fraction's numerator is never 0 and its denominator
// never 1. The operands of one denominator are listed in order of size (a few hundred at most), and
// the problems are blocks of one operation on two such lists, or on a list and a range of whole
// numbers: each block counts, for each first operand, the second operands it allows, so that the
// count is exact and a number turns into its problem by a search of those counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "practice/rational_expression.h"
#include "practice/rational_reading.h"

namespace sumforge::practice::kinds {

enum class FractionOperation { add, subtract, multiply, multiply_whole, divide_whole, of };
// The sign a problem of the operation is written with: × for both multiplications.
Sign sign_of(FractionOperation operation);
// Which denominators an addition or subtraction pairs: the same, one a multiple of the other
// (and not the same), or any.
enum class DenominatorPairs { same, related, any };

struct WholeRange {
  std::int64_t low = 0;
  std::int64_t high = -1;
};

// "2-12".
std::string range_text(WholeRange range);

struct FractionSettings {
  FractionOperation operation = FractionOperation::add;
  WholeRange denominators{2, 12};
  DenominatorPairs pairs = DenominatorPairs::any;
  // Fractions alone: improper fractions (below 3) as well as proper ones.
  bool improper = false;
  // Mixed numbers alone: their whole parts; with none, the operands are fractions.
  bool mixed_operands = false;
  WholeRange wholes{1, 3};
  WholeRange factors{2, 10};    // the whole number of a multiplication or division by one
  WholeRange amounts{2, 100};   // the amount of "3/4 of 24"
  bool mixed_answers = false;   // the key gives an improper answer as a mixed number
};

class FractionSpace {
 public:
  explicit FractionSpace(const FractionSettings& settings);

  std::uint64_t size() const { return size_; }
  RationalProblem at(std::uint64_t index) const;
  // The number of a problem read back from its text, in either order where the operation
  // commutes; none if the settings do not allow it.
  // The number of a problem read back from its text, when the settings may allow it: the
  // problem at that number is the one read only if they do.
  std::optional<std::uint64_t> index_of(const ReadProblem& problem) const;
  // Whether the operation's operands may be printed either way round.
  bool commutes() const;

 private:
  struct Block {
    std::size_t first_list = 0;
    std::size_t second_list = 0;  // unused for a whole second operand
    std::vector<std::uint64_t> prefix;  // seconds allowed before each first operand, and in all
  };
  FractionSettings settings_;
  std::vector<std::vector<Rational>> lists_;  // operands by denominator, each in increasing order
  std::vector<Block> blocks_;
  std::vector<std::uint64_t> block_offsets_;
  std::uint64_t size_ = 0;

  std::uint64_t seconds_for(const Block& block, std::size_t first) const;
  WrittenTerm operand(const Rational& value) const;
};

// A fault of a kind's settings: the setting at fault and why.
struct SettingsFault {
  std::string setting;
  std::string message;

  bool operator==(const SettingsFault&) const = default;
};

// A range's fault: outside least-most, or the lower last.
std::optional<SettingsFault> range_fault(std::string setting, WholeRange range, std::int64_t least, std::int64_t most);

// Why a sheet of `asked` problems cannot be drawn where the settings allow `allowed`, or none:
// "these settings allow 3 different problems; the sheet asks for 4; widen the denominators (now
// 4-4) or ask for fewer problems".
std::optional<std::string> too_few(std::uint64_t allowed, std::uint64_t asked, const std::vector<std::string>& widen);

// The first fault of the settings, or none; what to widen when they allow too few problems.
std::optional<SettingsFault> fraction_fault(const FractionSettings& settings);
std::vector<std::string> fraction_widenings(const FractionSettings& settings);

}  // namespace sumforge::practice::kinds
