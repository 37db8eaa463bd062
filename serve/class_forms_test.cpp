#include "serve/class_forms.h"

#include <gtest/gtest.h>

#include <toml++/toml.h>

#include <map>
#include <vector>

namespace sumforge {
namespace {

// A class's name of any characters makes a download name of ASCII letters, digits and '-' only,
// so that no quote, line break or slash reaches the Content-Disposition header or a file system.
TEST(ClassForms, AClassNameMakesASafeFileStem) {
  const struct {
    std::string_view name;
    std::string_view stem;
  } cases[] = {
      {"3B", "class-3B"},
      {"Year 3 Oak", "class-Year-3-Oak"},
      {"Room <12> & \"B\"", "class-Room-12-B"},
      {"../../etc\r\nX: y", "class-etc-X-y"},
      {"Zoë's", "class-Zo-s"},
      {"ÉÉ", "class"},
  };
  for (const auto& c : cases) EXPECT_EQ(class_file_stem(c.name), c.stem) << c.name;
}

TEST(ClassForms, TheDayDoneIsACalendarDayNotToCome) {
  const struct {
    std::string_view day;
    bool accepted;
  } cases[] = {
      {"2026-12-24", true}, {"2024-02-29", true},  {"2026-12-25", false}, {"2026-02-29", false},
      {"2026-1-05", false}, {" 2026-12-01", false}, {"", false},          {"20261201", false},
  };
  for (const auto& c : cases) EXPECT_EQ(done_on_problem(c.day, "2026-12-24").empty(), c.accepted) << c.day;
}

// Each tier's sheet chosen from the lists: one preset for all is the class's preset, several are
// the tiers' TOML, and a tier without one, a name not listed or the TOML box beside them is refused.
TEST(ClassForms, EachTiersSheetIsChosenFromTheLists) {
  const ClassList list{"4B", {{"Ada", "1", false, ""}, {"Ben", "2", true, ""}, {"Cy", "1", false, ""}}};
  std::vector<ListedPreset> presets(2);
  presets[0].preset.name = "drill-times-0-5";
  presets[1].preset.name = "y3-column-addition-carrying";
  const auto read = [&](std::multimap<std::string, std::string> fields) {
    return read_class_sheets(list, read_class_sheets_choice(list, fields), presets);
  };
  const auto one = read({{"tier-1", "drill-times-0-5"}, {"tier-2", "drill-times-0-5"}, {"tier-9", "x"}});
  ASSERT_TRUE(std::holds_alternative<ClassSheetsRequest>(one));
  EXPECT_EQ(std::get<ClassSheetsRequest>(one).preset, "drill-times-0-5");
  EXPECT_EQ(std::get<ClassSheetsRequest>(one).tiers_text, "");

  const auto two = read({{"tier-1", "drill-times-0-5"}, {"tier-2", "y3-column-addition-carrying"}, {"seed", "41"}});
  ASSERT_TRUE(std::holds_alternative<ClassSheetsRequest>(two));
  const ClassSheetsRequest& request = std::get<ClassSheetsRequest>(two);
  EXPECT_EQ(request.preset, "");
  EXPECT_EQ(request.seed, 41);
  const toml::table tiers = toml::parse(request.tiers_text);
  EXPECT_EQ(tiers["tier"]["1"]["preset"].value<std::string>(), "drill-times-0-5") << request.tiers_text;
  EXPECT_EQ(tiers["tier"]["2"]["preset"].value<std::string>(), "y3-column-addition-carrying") << request.tiers_text;

  const struct {
    std::multimap<std::string, std::string> sent;
    std::string field;
    std::string message;
  } refusals[] = {
      {{}, "tier-1", "choose a sheet for tier 1"},
      {{{"tier-1", "drill-times-0-5"}}, "tier-2", "choose a sheet for tier 2"},
      {{{"tier-1", "drill-times-0-5"}, {"tier-2", "x\"\n[tier.3]"}}, "tier-2", "no preset x\"\n[tier.3] here"},
      {{{"tier-1", "drill-times-0-5"}, {"tiers", "[tier.1]"}}, "tiers", ""},
      {{{"tier-1", "drill-times-0-5"}, {"tier-2", "drill-times-0-5"}, {"seed", "12x"}}, "seed", ""},
      {{{"tiers", std::string(kLongestTiersText + 1, ' ') + "x"}}, "tiers", "the tiers' sheets take up to 16 KiB"},
  };
  for (const auto& c : refusals) {
    const auto refused = read(c.sent);
    ASSERT_TRUE(std::holds_alternative<Refusal>(refused)) << c.field;
    EXPECT_EQ(std::get<Refusal>(refused).field, c.field);
    if (!c.message.empty()) {
      EXPECT_EQ(std::get<Refusal>(refused).message, c.message);
    }
  }
}

// Every refused value of a post is told, each by its field, in the order of the class; then no
// score is kept, as the page saves all or none.
TEST(ClassForms, TheScoresFormTellsEveryRefusedValue) {
  const std::vector<PupilNewestSheet> sheets = {
      {{"Ada", "1", false, ""}, 11, 301, 20},
      {{"Ben", "1", false, ""}, std::nullopt},
      {{"Cy", "2", false, ""}, 12, 302, 25},
  };
  const struct {
    std::multimap<std::string, std::string> sent;
    std::vector<std::string> refused;
  } cases[] = {
      {{{"done_on", "2026-12-01"}, {"correct-11", "20"}, {"time-11", "3:05"}, {"correct-12", ""}}, {}},
      {{{"done_on", "2026-12-01"}, {"correct-11", "21"}, {"correct-12", "x"}}, {"correct-11", "correct-12"}},
      {{{"done_on", "2026-12-01"}, {"correct-11", "2"}, {"time-11", "3:5"}, {"correct-12", "26"}},
       {"time-11", "correct-12"}},
      {{{"done_on", "2027-01-01"}, {"correct-11", "-1"}, {"time-12", "1:00"}, {"correct-12", "3"}},
       {"done_on", "correct-11"}},
      {{{"done_on", "2026-12-01"}, {"correct-99", "3"}, {"correct-x", "3"}, {"correct-11", "3"}},
       {"correct-99", "correct-x"}},
  };
  for (const auto& c : cases) {
    const ScoresReading reading = read_scores(c.sent, sheets, "2026-12-24");
    std::vector<std::string> refused;
    for (const Refusal& refusal : reading.refusals) refused.push_back(refusal.field);
    EXPECT_EQ(refused, c.refused) << c.sent.size();
    EXPECT_EQ(reading.scores.size(), c.refused.empty() ? 1u : 0u);
  }
  const ScoresReading both = read_scores(cases[1].sent, sheets, "2026-12-24");
  EXPECT_EQ(both.refusals[0].message, "Ada: the correct count is 0 to 20, the sheet's problems");
  EXPECT_EQ(both.refusals[1].message, "Cy: the correct count is 0 to 25, the sheet's problems");
  const ScoresReading kept = read_scores(cases[0].sent, sheets, "2026-12-24");
  ASSERT_EQ(kept.scores.size(), 1u);
  EXPECT_EQ(kept.scores[0].set_id, 11);
  EXPECT_EQ(kept.scores[0].correct, 20);
  EXPECT_EQ(kept.scores[0].seconds, 185);
}

}  // namespace
}  // namespace sumforge
