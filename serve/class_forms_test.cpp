#include "serve/class_forms.h"

#include <gtest/gtest.h>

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
