// Drawing a practice sheet from its description and a seed. Every rule holds for every problem by
// construction: a problem is a number below the count of those the settings allow, turned into
// digits column by column (practice/problem_space.h). No problem repeats on a sheet, nor within a
// class set while the settings allow others. The same seed gives the same sheet on every machine.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "practice/description.h"
#include "practice/drawn_sheet.h"

namespace sumforge::practice {

// The random source of a draw: the 64-bit Mersenne Twister (its output is the same everywhere)
// and a mapping to a range of our own, as the standard library's distributions differ between
// libraries.
class Draws {
 public:
  explicit Draws(std::int64_t seed) : engine_(static_cast<std::uint64_t>(seed)) {}
  // A number from 0 to bound - 1 (bound above 0): the high 64 bits of a 64-bit draw times bound.
  std::uint64_t below(std::uint64_t bound);

 private:
  std::mt19937_64 engine_;
};

// Problems counted as one: the same operation on the same operands, in either order where the
// operation commutes (3 + 4 and 4 + 3); a bond's missing part is a problem of its own.
// A problem of a kind (practice/kinds/problem_kind.h) is counted by its kind and identity.
class ProblemSet {
 public:
  bool contains(const Problem& problem) const;
  void insert(const Problem& problem);
  // The problems of the four operations and the drills.
  std::vector<Problem> problems() const;
  // The problems of kinds, as they were inserted.
  std::vector<Problem> kind_problems() const;
  std::size_t size() const { return keys_.size() + kind_problems_.size(); }

  // What a problem is counted as: equal for the problems counted as one.
  using Key = std::tuple<int, bool, int, std::int64_t, int, std::int64_t>;
  static Key key(const Problem& problem);

 private:
  std::set<Key> keys_;
  std::map<std::pair<std::string, std::string>, Problem> kind_problems_;
};

// What the sheets of a class set drawn so far have used: their problems and sheet numbers.
struct ClassSetHistory {
  ProblemSet problems;
  std::set<int> sheet_numbers;
};

// The count of different problems the section allows for one of its operations.
std::uint64_t count_problems(const Section& section, frame::Operation operation);

// Why the description cannot be drawn, or none: a fault of the description ("section 2, regroup:
// across-zeros applies to subtract alone"), or settings that allow fewer problems than the sheet
// asks for, with that count and what to widen ("these settings allow 45 different problems; the
// sheet asks for 99; widen the first number (now 1-9), the second number (now 1 digit) or ask for
// fewer problems"); for a drill, its pool's (practice/drill.h).
std::optional<std::string> refusal(const Description& description);

// One sheet, drawn from the seed (the description must have no refusal): its sheet number (0 to
// 999, none of the history's while others remain) and its problems, none of the history's while
// the settings allow others; a drill's facts are one section, marked as a drill. The history
// takes in the sheet's.
DrawnSheet draw_sheet(const Description& description, std::int64_t seed, ClassSetHistory& history);

// A class set of `copies` sheets: sheet i drawn from seed + i after the sheets before it.
// `before_each`, when given, is called before each sheet is drawn: a long set can be given up
// there, by throwing.
std::vector<DrawnSheet> draw_class_set(const Description& description, std::int64_t seed, int copies,
                                       const std::function<void()>& before_each = {});

}  // namespace sumforge::practice
