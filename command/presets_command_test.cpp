#include "command/presets_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

#include "command/testing/command_run.h"
#include "runtime/testing/scratch_files.h"

namespace sumforge {
namespace {

// With no journal: the shipped presets alone.
CommandRun presets(std::vector<std::string> options = {}) {
  std::vector<std::string> arguments{"presets"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return run_command(arguments, {{"SUMFORGE_JOURNAL", "off"}});
}

std::string underlined(const std::string& heading) { return heading + "\n" + std::string(heading.size(), '=') + "\n"; }

// The curriculum's part of the listing: from its underlined heading to the next one, or to the end.
std::string group(const std::string& listing, const std::string& heading) {
  const std::size_t from = listing.find(underlined(heading));
  if (from == std::string::npos) return "";
  std::size_t end = std::string::npos;
  for (const char* other : {"US grades", "England years"}) {
    const std::size_t at = listing.find(underlined(other));
    if (at != std::string::npos && at > from) end = std::min(end, at - 1);  // the blank line between
  }
  return listing.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

TEST(PresetsCommand, ListsEachCurriculumUnderItsOwnGradesOrYears) {
  const CommandRun all = presets();
  ASSERT_EQ(all.status, kExitDone) << all.errors;
  const std::string us = group(all.out, "US grades");
  const std::string england = group(all.out, "England years");
  ASSERT_FALSE(us.empty()) << all.out;
  ASSERT_FALSE(england.empty()) << all.out;
  EXPECT_LT(all.out.find("US grades"), all.out.find("England years"));
  // A Year 3 preset is under England's Year 3, not under a US grade.
  EXPECT_NE(england.find("Year 3\n  y3-column-addition-carrying "), std::string::npos) << england;
  EXPECT_EQ(us.find("y3-"), std::string::npos) << us;
  EXPECT_EQ(england.find("  g3-"), std::string::npos) << england;
  EXPECT_NE(us.find("Grade 3\n  drill-times-0-10 "), std::string::npos) << us;

  // One curriculum's listing is its part of the whole, and nothing else.
  for (const auto& [curriculum, heading] : {std::pair{"england", "England years"}, std::pair{"us", "US grades"}}) {
    const CommandRun one = presets({"--curriculum", curriculum});
    ASSERT_EQ(one.status, kExitDone) << one.errors;
    EXPECT_EQ(one.out, group(all.out, heading)) << curriculum;
  }
  const CommandRun wrong = presets({"--curriculum", "wales"});
  EXPECT_EQ(wrong.status, kExitUsage);
  EXPECT_TRUE(wrong.out.empty());
}

// A teacher's preset saved from a shipped one keeps its curriculum and year.
TEST(PresetsCommand, APresetSavedFromAnotherKeepsItsCurriculum) {
  ScratchDirectory scratch;
  const std::map<std::string, std::string> settings{{"SUMFORGE_JOURNAL", (scratch.path() / "journal.sqlite").string()}};
  const CommandRun saved = run_command({"make", "practice", "--preset", "y3-column-addition-carrying", "--save-preset",
                                        "friday", "-o", (scratch.path() / "friday.pdf").string()},
                                       settings);
  ASSERT_EQ(saved.status, kExitDone) << saved.errors;
  const CommandRun listed = run_command({"presets", "--curriculum", "england"}, settings);
  EXPECT_NE(listed.out.find("  friday                             England Year 3: column addition of three-digit "
                            "numbers, with carrying (your own)\n\nYear 4"),
            std::string::npos)
      << listed.out;
}

}  // namespace
}  // namespace sumforge
