// Fact drills read back by the independent checker: random drills refused exactly when the
// checker's own listing of their pool (and of its quotas) says so, and drawn sound otherwise; a
// class set that uses fresh facts first; the shipped presets.
#include "practice/drill.h"
#include "practice/preset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "practice/description_toml.h"
#include "practice/dump.h"
#include "practice/testing/random_description.h"
#include "practice/testing/sheet_check.h"

namespace sumforge::practice {
namespace {

std::string joined(const std::vector<std::string>& faults) {
  std::string text;
  for (std::size_t i = 0; i < faults.size() && i < 10; ++i) text += faults[i] + "\n";
  return text;
}

Description drill_of(Drill drill) {
  Description description;
  description.kind = SheetKind::drill;
  description.title = "Facts";
  description.drill = std::move(drill);
  return description;
}

Drill times(std::vector<int> tables, int low, int high, int problems, DrillOrder order = DrillOrder::once) {
  Drill drill;
  drill.tables = std::move(tables);
  drill.low = low;
  drill.high = high;
  drill.problems = problems;
  drill.order = order;
  return drill;
}

Drill bonds(std::vector<int> totals, int low, int high, int problems, DrillOrder order = DrillOrder::once,
            BondForm form = BondForm::missing) {
  Drill drill = times(std::move(totals), low, high, problems, order);
  drill.pool = FactPool::bonds;
  drill.form = form;
  return drill;
}

TEST(Drill, RandomDrillsAreRefusedExactlyWhenTheirPoolFallsShortAndDrawnSoundOtherwise) {
  std::mt19937_64 random(24);
  int drawn = 0, refused = 0, with_quotas = 0, cycled = 0;
  for (int round = 0; round < 600; ++round) {
    const Description description = testing::random_drill(random);
    ASSERT_EQ(description_fault(description), std::nullopt) << description_toml(description);
    const Drill& drill = description.drill;
    const std::vector<Problem> pool = testing::listed_pool(drill);
    const bool too_few =
        pool.empty() || (drill.order == DrillOrder::once && pool.size() < static_cast<std::size_t>(drill.problems));
    const bool short_quotas = !too_few && !testing::quotas_met(drill, pool);
    const std::optional<std::string> refused_with = refusal(description);
    ASSERT_EQ(refused_with.has_value(), too_few || short_quotas) << description_toml(description);
    if (too_few) {
      EXPECT_EQ(refused_with->rfind("these settings allow " + std::to_string(pool.size()) + " different problem", 0),
                0u)
          << *refused_with;
    }
    if (refused_with) {
      ++refused;
      continue;
    }
    const auto seed = static_cast<std::int64_t>(random());
    const bool room_for_all = drill.order == DrillOrder::once && drill.quotas.empty() &&
                              pool.size() >= 3 * static_cast<std::size_t>(drill.problems);
    const std::vector<DrawnSheet> sheets = draw_class_set(description, seed, 3);
    ASSERT_EQ(joined(testing::class_set_faults(description, sheets, room_for_all)), "")
        << "seed " << seed << "\n"
        << description_toml(description);
    ++drawn;
    with_quotas += !drill.quotas.empty();
    cycled += drill.order == DrillOrder::cycle && pool.size() < static_cast<std::size_t>(drill.problems);
  }
  EXPECT_GT(drawn, 150);
  EXPECT_GT(refused, 50);
  EXPECT_GT(with_quotas, 30);
  EXPECT_GT(cycled, 30);
}

// The pool's count against the tables' own: tables 2-12 to 12 have 143 facts t x k, of which the
// 55 pairs of two tables both from 2 to 12 come twice; bonds to 10 and 20 have 11 and 21.
TEST(Drill, ThePoolIsCountedOnceForEachFact) {
  struct Case {
    Drill drill;
    std::size_t facts;
  };
  const Case cases[] = {
      {times({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0, 12, 100, DrillOrder::cycle), 88},
      {times({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0, 10, 60), 85},
      {times({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0, 5, 30), 60},
      {times({7}, 0, 12, 20, DrillOrder::cycle), 13},
      {times({3, 4}, 3, 4, 20, DrillOrder::cycle), 3},  // 3x3, 3x4 (also 4x3), 4x4
      {times({2, 3, 10, 11, 12}, 2, 3, 20, DrillOrder::cycle), 9},
      {bonds({10, 20}, 0, 20, 30), 32},
      {bonds({10}, 4, 6, 20, DrillOrder::cycle, BondForm::subtract), 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drill_pool(c.drill).size(), c.facts) << tables_text(c.drill.tables);
    EXPECT_EQ(testing::listed_pool(c.drill).size(), c.facts) << tables_text(c.drill.tables);
  }
}

TEST(Drill, CyclingRunsThroughEveryFactBeforeAnyComesAgain) {
  const Description description = drill_of(times({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0, 12, 100, DrillOrder::cycle));
  for (std::int64_t seed = 0; seed < 30; ++seed) {
    const std::vector<DrawnSheet> sheets = draw_class_set(description, seed, 1);
    ASSERT_EQ(joined(testing::sheet_faults(description, sheets[0])), "") << "seed " << seed;
    std::set<std::string> first_pass;
    for (std::size_t i = 0; i < 88; ++i)
      first_pass.insert(testing::problem_identity(sheets[0].sections[0].problems[i]));
    EXPECT_EQ(first_pass.size(), 88u);
  }
  // Bonds to 5 on 20 lines: the 6 facts three times over and two more, never twice running.
  const Description small = drill_of(bonds({5}, 0, 5, 20, DrillOrder::cycle));
  for (std::int64_t seed = 0; seed < 200; ++seed) {
    EXPECT_EQ(joined(testing::sheet_faults(small, draw_class_set(small, seed, 1)[0])), "") << "seed " << seed;
  }
}

TEST(Drill, QuotasAreMetEvenWhereTablesShareFacts) {
  // The 2 and 3 tables to 12 have 13 + 13 - 1 facts (2 x 3 is one of each): exactly enough for
  // quotas of 12 and 13, if 2 x 3 counts for the 2 table.
  Drill drill = times({2, 3, 12}, 0, 12, 30);
  drill.quotas = {{2, 12}, {3, 13}};
  const Description description = drill_of(drill);
  ASSERT_EQ(refusal(description), std::nullopt);
  for (std::int64_t seed = 0; seed < 40; ++seed) {
    EXPECT_EQ(joined(testing::class_set_faults(description, draw_class_set(description, seed, 2), false)), "")
        << "seed " << seed;
  }
}

TEST(Drill, AClassSetTakesFreshFactsFirst) {
  // 88 facts: four sheets of 20 have 80 different ones.
  const Description description = drill_of(times({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0, 12, 20));
  const std::vector<DrawnSheet> sheets = draw_class_set(description, 9, 4);
  EXPECT_EQ(joined(testing::class_set_faults(description, sheets, true)), "");
  // A fifth has 8 fresh facts left and takes them all.
  const std::vector<DrawnSheet> five = draw_class_set(description, 9, 5);
  std::set<std::string> before;
  for (std::size_t s = 0; s < 4; ++s) {
    for (const Problem& fact : five[s].sections[0].problems) before.insert(testing::problem_identity(fact));
  }
  int fresh = 0;
  for (const Problem& fact : five[4].sections[0].problems) fresh += before.count(testing::problem_identity(fact)) == 0;
  EXPECT_EQ(fresh, 8);
}

// A cycling drill's sheet that takes part of the pool takes the facts no earlier sheet of the set
// has, as many as remain, whether it runs through the pool once or more.
TEST(Drill, ACyclingClassSetRepeatsOnlyWhatItMust) {
  const Drill drills[] = {times({7}, 0, 12, 20, DrillOrder::cycle), times({2, 3, 4, 5}, 0, 12, 30, DrillOrder::cycle),
                          bonds({10, 20}, 0, 10, 25, DrillOrder::cycle), bonds({5}, 0, 5, 20, DrillOrder::cycle)};
  for (const Drill& drill : drills) {
    const Description description = drill_of(drill);
    const std::size_t pool = drill_pool(drill).size();
    for (std::int64_t seed = 0; seed < 20; ++seed) {
      const std::vector<DrawnSheet> sheets = draw_class_set(description, seed, 4);
      EXPECT_EQ(joined(testing::class_set_faults(description, sheets, false)), "") << "seed " << seed;
      std::set<std::string> before;
      for (std::size_t s = 0; s < sheets.size(); ++s) {
        const std::vector<Problem>& facts = sheets[s].sections[0].problems;
        // The facts of the sheet's last pass, which it may take part of.
        const std::size_t last_pass = facts.size() % pool == 0 ? pool : facts.size() % pool;
        std::set<std::string> last;
        for (std::size_t i = facts.size() - last_pass; i < facts.size(); ++i) last.insert(testing::problem_identity(facts[i]));
        std::size_t repeated = 0;
        for (const std::string& identity : last) repeated += before.count(identity);
        const std::size_t fresh_left = pool - before.size();
        const std::size_t must = last.size() > fresh_left ? last.size() - fresh_left : 0;
        EXPECT_EQ(repeated, last_pass == pool ? before.size() : must) << "seed " << seed << ", sheet " << s + 1;
        for (const Problem& fact : facts) before.insert(testing::problem_identity(fact));
      }
    }
  }
}

// The generator and its use are fixed, so that a journal's seed draws the same drill everywhere:
// these sheets are the ones every build must draw.
TEST(Drill, ASeedDrawsTheSameDrillEverywhere) {
  const auto facts_of = [](const Drill& drill, std::int64_t seed) {
    const DrawnSheet sheet = draw_class_set(drill_of(drill), seed, 1)[0];
    std::string text = std::to_string(sheet.sheet_number) + ":";
    for (const Problem& fact : sheet.sections[0].problems) {
      text += " " + decimal_text(fact.first) + (fact.missing_part ? "+_=" : "x") +
              decimal_text(fact.missing_part ? fact.answer : fact.second);
    }
    return text;
  };
  Drill quotas = times({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0, 12, 20);
  quotas.quotas = {{7, 3}, {12, 2}};
  EXPECT_EQ(facts_of(quotas, 2026),
            "317: 5x10 12x8 3x8 0x4 3x12 11x9 1x5 8x10 7x3 5x4 12x5 2x1 6x12 7x1 7x7 8x7 6x8 11x0 6x10 7x11");
  EXPECT_EQ(facts_of(bonds({10}, 0, 10, 20, DrillOrder::cycle), 2026),
            "317: 5+_=10 10+_=10 0+_=10 3+_=10 8+_=10 1+_=10 9+_=10 2+_=10 6+_=10 4+_=10 7+_=10 4+_=10 8+_=10 5+_=10 "
            "1+_=10 6+_=10 3+_=10 10+_=10 0+_=10 9+_=10");
  EXPECT_NE(facts_of(quotas, 2026), facts_of(quotas, 2027));
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The levelled presets: canonical presets of the shipped library (with their grade and objective)
// that draw, facts 0-5, 0-10, 0-12 of times tables and bonds to 5, 10 and 20.
TEST(Drill, ThePresetsAreCanonicalDrillsThatDraw) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(SUMFORGE_PRESETS_DIR)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("drill-")) continue;
    names.insert(name);
    const std::string text = file_text(entry.path());
    const PresetReading reading = read_preset(text, name);
    ASSERT_TRUE(reading.preset) << reading.error;
    EXPECT_EQ(preset_toml(*reading.preset), text) << name;
    const Description& description = reading.preset->description;
    ASSERT_EQ(description.kind, SheetKind::drill) << name;
    ASSERT_EQ(refusal(description), std::nullopt) << name;
    EXPECT_EQ(joined(testing::class_set_faults(description, draw_class_set(description, 3, 28), false)), "") << name;
  }
  EXPECT_EQ(names, (std::set<std::string>{"drill-bonds-to-10.toml", "drill-bonds-to-20.toml", "drill-bonds-to-5.toml",
                                          "drill-times-0-10.toml", "drill-times-0-12.toml", "drill-times-0-5.toml"}));
}

}  // namespace
}  // namespace sumforge::practice
