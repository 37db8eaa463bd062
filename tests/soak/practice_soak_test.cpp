// Long use of the practice-sheet draw: random descriptions with operands up to nine digits, drawn
// as class sets of up to 30 sheets until at least 100,000 problems have been read back by the
// independent checker.
#include <gtest/gtest.h>

#include <random>

#include "practice/draw.h"
#include "practice/testing/random_description.h"
#include "practice/testing/sheet_check.h"

namespace sumforge::practice {
namespace {

TEST(PracticeSoak, EveryProblemOfManyClassSetsKeepsItsRules) {
  std::mt19937_64 random(100'000);
  std::size_t problems = 0;
  while (problems < 100'000) {
    const int largest_digits = 1 + static_cast<int>(random() % kMostDigits);
    const Description description = testing::random_description(random, largest_digits);
    if (refusal(description)) continue;
    const int copies = 1 + static_cast<int>(random() % 30);
    const auto seed = static_cast<std::int64_t>(random());
    const std::vector<DrawnSheet> sheets = draw_class_set(description, seed, copies);
    // Repeats across sheets are checked where the settings leave room for all of them.
    bool room = true;
    for (const Section& section : description.sections) {
      for (const frame::Operation operation : section.operations) {
        std::uint64_t asked = 0;
        for (const Section& other : description.sections) {
          const std::vector<int> shares = problems_of_each(other);
          for (std::size_t i = 0; i < shares.size(); ++i) {
            if (other.operations[i] == operation) asked += static_cast<std::uint64_t>(shares[i]);
          }
        }
        room = room && count_problems(section, operation) >= asked * static_cast<std::uint64_t>(copies);
      }
    }
    const std::vector<std::string> faults = testing::class_set_faults(description, sheets, room);
    ASSERT_TRUE(faults.empty()) << "seed " << seed << ": " << faults.front();
    for (const DrawnSheet& sheet : sheets) {
      for (const DrawnSection& section : sheet.sections) problems += section.problems.size();
    }
  }
}

}  // namespace
}  // namespace sumforge::practice
