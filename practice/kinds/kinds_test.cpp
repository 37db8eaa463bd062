// What every problem kind owes the rest of the system, checked for each kind listed: settings
// named once with their fallbacks among their choices; defaults without fault that read back from
// the TOML written for them; problems numbered both ways, each keeping the kind's own check, with
// an identity of its own and a line as printed holding the box once.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "practice/description_toml.h"
#include "practice/draw.h"
#include "practice/kinds/kinds.h"

namespace sumforge::practice {
namespace {

TEST(ProblemKinds, EveryKindKeepsTheContractOfAKind) {
  ASSERT_FALSE(problem_kinds().empty());
  for (const ProblemKind* kind : problem_kinds()) {
    SCOPED_TRACE(std::string(kind->name()));
    EXPECT_EQ(problem_kind_named(kind->name()), kind);
    EXPECT_NE(kind->name(), "arithmetic");
    std::set<std::string_view> names;
    int positional = 0;
    for (const Setting& setting : kind->settings()) {
      EXPECT_TRUE(names.insert(setting.name).second) << setting.name << " is named twice";
      EXPECT_FALSE(setting.label.empty()) << setting.name;
      positional += setting.positional;
      if (setting.type == SettingType::choice) {
        EXPECT_NE(std::ranges::find(setting.choices, setting.fallback), setting.choices.end()) << setting.name;
      }
      for (std::string_view common : {"kind", "problems", "instruction", "layout", "grid"}) {
        EXPECT_NE(setting.name, common) << "a section's own setting";
      }
    }
    EXPECT_LE(positional, 1);
    const KindSettings defaults = with_fallbacks(*kind, {});
    ASSERT_EQ(kind->fault(defaults), std::nullopt);

    Section section;
    section.operations.clear();
    section.kind = std::string(kind->name());
    section.settings = defaults;
    section.problems = 5;
    Description description;
    description.title = kind->default_title(defaults);
    description.sections = {section};
    ASSERT_EQ(refusal(description), std::nullopt);
    const std::string toml = description_toml(description);
    const DescriptionReading again = read_description(toml, "kind.toml");
    ASSERT_TRUE(again.description) << again.error;
    EXPECT_EQ(*again.description, description) << toml;

    const auto problems = kind->problems(defaults);
    ASSERT_GT(problems->size(), 0u);
    Draws draws(11);
    std::set<std::string> identities;
    const std::uint64_t step = std::max<std::uint64_t>(1, problems->size() / 500);
    for (std::uint64_t index = 0; index < problems->size(); index += step) {
      const Problem problem = problems->at(index, draws);
      EXPECT_EQ(problem.kind, kind->name());
      EXPECT_EQ(problems->index_of(problem), index) << problem.text;
      EXPECT_EQ(kind->check(defaults, problem), std::vector<std::string>{}) << problem.text;
      EXPECT_TRUE(identities.insert(problem.identity).second) << problem.text;
      if (kind->form(defaults) == ProblemForm::line_with_box) {
        const std::size_t box = problem.text.find(kBox);
        EXPECT_NE(box, std::string::npos) << problem.text;
        EXPECT_EQ(problem.text.find(kBox, box + 1), std::string::npos) << problem.text;
      }
      EXPECT_FALSE(problem.answer_text.empty()) << problem.text;
    }
  }
}

}  // namespace
}  // namespace sumforge::practice
