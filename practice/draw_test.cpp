// Drawn sheets read back by the independent checker: random descriptions, the two teachers' sheets,
// class sets that run out of fresh problems, and the same sheet from the same seed.
#include "practice/draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "practice/dump.h"
#include "practice/testing/random_description.h"
#include "practice/testing/sheet_check.h"

namespace sumforge::practice {
namespace {

using frame::Operation;

std::string joined(const std::vector<std::string>& faults) {
  std::string text;
  for (std::size_t i = 0; i < faults.size() && i < 10; ++i) text += faults[i] + "\n";
  return text;
}

// Whether every sheet of `copies` may have problems no other sheet has: each section's operation
// allows that many times what the whole sheet asks of the operation.
bool room_for_all(const Description& description, int copies) {
  for (const Section& section : description.sections) {
    for (const Operation operation : section.operations) {
      std::uint64_t asked = 0;
      for (const Section& other : description.sections) {
        const std::vector<int> shares = problems_of_each(other);
        for (std::size_t i = 0; i < shares.size(); ++i) {
          if (other.operations[i] == operation) asked += static_cast<std::uint64_t>(shares[i]);
        }
      }
      if (count_problems(section, operation) < asked * static_cast<std::uint64_t>(copies)) return false;
    }
  }
  return true;
}

TEST(Draw, RandomDescriptionsGiveSoundClassSets) {
  std::mt19937_64 random(2023);
  std::size_t problems = 0, sets = 0, refused = 0;
  while (problems < 5000) {
    const Description description = testing::random_description(random);
    if (refusal(description)) {
      ++refused;
      continue;
    }
    const auto seed = static_cast<std::int64_t>(random());
    const std::vector<DrawnSheet> sheets = draw_class_set(description, seed, 3);
    const std::vector<std::string> faults = testing::class_set_faults(description, sheets, room_for_all(description, 3));
    ASSERT_TRUE(faults.empty()) << "seed " << seed << "\n" << joined(faults);
    for (const DrawnSheet& sheet : sheets) {
      for (const DrawnSection& section : sheet.sections) problems += section.problems.size();
    }
    ++sets;
  }
  EXPECT_GT(sets, 20u);
  EXPECT_GT(refused, 0u);
}

Section section_of(Operation operation, Operand first, Operand second, int problems) {
  Section section;
  section.operations = {operation};
  section.first = first;
  section.second = second;
  section.problems = problems;
  return section;
}

// A Year 3 teacher: 28 different sheets of three-digit column addition, carrying in every problem,
// large print. A second teacher's review: 10 additions without regrouping, 10 subtractions across
// zeros, 10 divisions by 6, 7 and 8 without remainders.
// The problems a section allows of its one operation, listed by the checker from every pair of
// operands in its ranges.
std::set<std::string> listed_problems(const Section& section) {
  std::set<std::string> listed;
  for (std::int64_t a = lowest_value(section.first); a <= highest_value(section.first); ++a) {
    for (std::int64_t b = lowest_value(section.second); b <= highest_value(section.second); ++b) {
      Problem problem;
      problem.operation = section.operations[0];
      problem.first = {a, 0};
      problem.second = {b, 0};
      switch (problem.operation) {
        case Operation::add: problem.answer.scaled = a + b; break;
        case Operation::subtract: problem.answer.scaled = a - b; break;
        default: problem.answer.scaled = a * b; break;
      }
      if (testing::problem_faults(section, problem).empty()) listed.insert(testing::problem_identity(problem));
    }
  }
  return listed;
}

// Whether the sections can all have their problems, none twice: every choice of them allows as
// many together as they ask for.
bool drawable(const std::vector<Section>& sections) {
  std::vector<std::set<std::string>> listed;
  for (const Section& section : sections) listed.push_back(listed_problems(section));
  for (unsigned chosen = 1; chosen < (1u << sections.size()); ++chosen) {
    std::set<std::string> together;
    std::size_t asked = 0;
    for (std::size_t s = 0; s < sections.size(); ++s) {
      if (!(chosen & (1u << s))) continue;
      together.insert(listed[s].begin(), listed[s].end());
      asked += static_cast<std::size_t>(sections[s].problems);
    }
    if (together.size() < asked) return false;
  }
  return true;
}

// Sections whose ranges overlap, in both orders: refused exactly when no sheet can be drawn, and
// drawn sound otherwise.
TEST(Draw, OverlappingSectionsAreDrawnWhateverTheirOrder) {
  std::mt19937 random(32);
  const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const Operation operations[] = {Operation::add, Operation::subtract, Operation::multiply};
  int drawn = 0, refused = 0;
  for (int round = 0; round < 300; ++round) {
    const Operation operation = operations[between(0, 2)];
    std::vector<Section> sections(static_cast<std::size_t>(between(2, 3)));
    for (Section& section : sections) {
      section.operations = {operation};
      const int first_low = between(0, 12), second_low = between(0, 12);
      section.first = range_operand(first_low, first_low + between(0, 8));
      section.second = range_operand(second_low, second_low + between(0, 8));
      section.problems = between(1, 25);
      section.trivial = between(0, 3) == 0;
      if (operation != Operation::multiply && between(0, 2) == 0) section.regroup = Regrouping::none;
    }
    const bool can = drawable(sections);
    for (int order = 0; order < 2; ++order) {
      Description description{.title = "Overlap", .sections = sections};
      if (order == 1) std::reverse(description.sections.begin(), description.sections.end());
      const std::optional<std::string> refused_with = refusal(description);
      ASSERT_EQ(refused_with.has_value(), !can) << "round " << round << ": " << refused_with.value_or("drawn");
      if (!can) {
        ++refused;
        continue;
      }
      ++drawn;
      EXPECT_EQ(joined(testing::class_set_faults(description, draw_class_set(description, round, 3), false)), "")
          << "round " << round;
    }
  }
  EXPECT_GT(drawn, 100);
  EXPECT_GT(refused, 50);
}

// A section that lies inside an earlier one is drawn, whatever the order.
TEST(Draw, ASectionInsideAnotherIsDrawnInEitherOrder) {
  Section ones;
  ones.first = digits_operand(1);
  ones.second = digits_operand(1);
  ones.problems = 20;
  Section fives;
  fives.first = range_operand(5, 9);
  fives.second = range_operand(5, 9);
  fives.problems = 5;
  for (const std::vector<Section>& sections : {std::vector<Section>{ones, fives}, std::vector<Section>{fives, ones}}) {
    const Description description{.title = "Inside", .sections = sections};
    ASSERT_EQ(refusal(description), std::nullopt);
    for (std::int64_t seed = 0; seed < 50; ++seed) {
      EXPECT_EQ(joined(testing::class_set_faults(description, draw_class_set(description, seed, 2), false)), "")
          << "seed " << seed;
    }
  }
}

TEST(Draw, TheTeachersSheetsKeepEveryRule) {
  Description year3;
  year3.title = "Column addition";
  year3.size = PrintSize::large;
  year3.sections.push_back(section_of(Operation::add, digits_operand(3), digits_operand(3), 20));
  year3.sections[0].regroup = Regrouping::some;
  ASSERT_EQ(refusal(year3), std::nullopt);
  const std::vector<DrawnSheet> sheets = draw_class_set(year3, 11, 28);
  EXPECT_EQ(joined(testing::class_set_faults(year3, sheets, true)), "");
  EXPECT_EQ(sheets[0].size, PrintSize::large);
  EXPECT_EQ(sheets[0].title, "Column addition");

  Description review;
  review.sections.push_back(section_of(Operation::add, digits_operand(3), digits_operand(3), 10));
  review.sections[0].regroup = Regrouping::none;
  review.sections.push_back(section_of(Operation::subtract, digits_operand(3), range_operand(1, 999), 10));
  review.sections[1].regroup = Regrouping::across_zeros;
  review.sections.push_back(section_of(Operation::divide, range_operand(12, 96), range_operand(6, 8), 10));
  review.sections[2].instruction = "Divide.";
  ASSERT_EQ(refusal(review), std::nullopt);
  // The divisions run out of fresh problems over 30 sheets: only a sheet's own may not repeat.
  EXPECT_EQ(joined(testing::class_set_faults(review, draw_class_set(review, 5, 30), room_for_all(review, 30))), "");
  EXPECT_FALSE(room_for_all(review, 30));
}

// 36 additions of two different one-digit numbers: two sheets of 20 use all 36 before the second
// repeats any of the first's, and neither repeats one of its own.
TEST(Draw, AClassSetUsesEveryFreshProblemBeforeRepeating) {
  Description description;
  description.sections.push_back(section_of(Operation::add, digits_operand(1), digits_operand(1), 20));
  ASSERT_EQ(count_problems(description.sections[0], Operation::add), 36u);
  for (std::int64_t seed = 0; seed < 20; ++seed) {
    const std::vector<DrawnSheet> sheets = draw_class_set(description, seed, 2);
    EXPECT_EQ(joined(testing::class_set_faults(description, sheets, false)), "");
    std::set<std::string> both;
    for (const DrawnSheet& sheet : sheets) {
      for (const Problem& problem : sheet.sections[0].problems) both.insert(testing::problem_identity(problem));
    }
    EXPECT_EQ(both.size(), 36u) << "seed " << seed;
  }
}

TEST(Draw, ASheetNeedsEveryProblemItsSettingsAllow) {
  Description description;
  description.sections.push_back(section_of(Operation::multiply, digits_operand(1), digits_operand(1), 28));
  // 2 to 9 times 2 to 9, each pair once: 8 squares are equal operands, so (64 - 8) / 2.
  ASSERT_EQ(count_problems(description.sections[0], Operation::multiply), 28u);
  ClassSetHistory history;
  const DrawnSheet sheet = draw_sheet(description, 3, history);
  EXPECT_EQ(joined(testing::sheet_faults(description, sheet)), "");
}

TEST(Draw, TheSameSeedGivesTheSameSheetsAndAnotherSeedOthers) {
  std::mt19937_64 random(7);
  Description description = testing::random_description(random);
  while (refusal(description)) description = testing::random_description(random);
  EXPECT_EQ(dump_json(draw_class_set(description, 42, 4)), dump_json(draw_class_set(description, 42, 4)));
  EXPECT_NE(dump_json(draw_class_set(description, 42, 4)), dump_json(draw_class_set(description, 43, 4)));
}

// The generator and its mapping are fixed, so that a journal's seed draws the same sheet on any
// machine and with any standard library: this sheet is the one every build must draw.
TEST(Draw, ASeedDrawsTheSameSheetEverywhere) {
  Description description;
  description.sections.push_back(section_of(Operation::add, digits_operand(3), digits_operand(3), 3));
  description.sections[0].regroup = Regrouping::all;
  description.sections.push_back(section_of(Operation::divide, range_operand(100, 999), range_operand(6, 8), 2));
  description.sections[1].remainders = true;
  EXPECT_EQ(dump_json(draw_class_set(description, 2026, 1)),
            "[{\"sheet\": 317, \"problems\": [{\"section\": 1, \"operation\": \"add\", \"operands\": [\"937\", \"368\"], \"answer\": \"1305\", \"remainder\": null}, "
            "{\"section\": 1, \"operation\": \"add\", \"operands\": [\"957\", \"175\"], \"answer\": \"1132\", \"remainder\": null}, "
            "{\"section\": 1, \"operation\": \"add\", \"operands\": [\"799\", \"968\"], \"answer\": \"1767\", \"remainder\": null}, "
            "{\"section\": 2, \"operation\": \"divide\", \"operands\": [\"407\", \"7\"], \"answer\": \"58\", \"remainder\": \"1\"}, "
            "{\"section\": 2, \"operation\": \"divide\", \"operands\": [\"215\", \"7\"], \"answer\": \"30\", \"remainder\": \"5\"}]}]\n");
}

TEST(Draw, TheGeneratorIsTheStandardMersenneTwister) {
  std::mt19937_64 reference;
  reference.discard(9999);
  EXPECT_EQ(reference(), 9981545732273789042ull);  // the value the C++ standard fixes
  Draws draws(5489);  // the engine's default seed
  const std::uint64_t first = draws.below(1000);
  EXPECT_EQ(first, static_cast<std::uint64_t>((static_cast<unsigned __int128>(std::mt19937_64{}()) * 1000) >> 64));
}

TEST(Draw, SheetNumbersDifferWithinAClassSet) {
  Description description;
  description.sections.push_back(section_of(Operation::add, digits_operand(4), digits_operand(4), 2));
  const std::vector<DrawnSheet> sheets = draw_class_set(description, 1, 999);
  std::set<int> numbers;
  for (const DrawnSheet& sheet : sheets) numbers.insert(sheet.sheet_number);
  EXPECT_EQ(numbers.size(), 999u);
  EXPECT_LE(*numbers.rbegin(), 999);
}

}  // namespace
}  // namespace sumforge::practice
