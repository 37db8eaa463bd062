#include "practice/preset.h"

#include <gtest/gtest.h>

#include "practice/description_toml.h"
#include "practice/draw.h"

namespace sumforge::practice {
namespace {

TEST(ShippedPresets, EachReadsIsNamedAsItsFileAndDrawsAClassSet) {
  // The floor on the count keeps the loop from passing on an empty list.
  ASSERT_GE(shipped_preset_files().size(), 12u);
  for (const PresetFile& file : shipped_preset_files()) {
    SCOPED_TRACE(file.name);
    const PresetReading reading = read_preset(file.text, file.name);
    // Fatal, as the lines below dereference the preset.
    ASSERT_TRUE(reading.preset) << reading.error;
    EXPECT_EQ(reading.preset->name, file.name);
    EXPECT_FALSE(reading.preset->objective.empty());
    EXPECT_EQ(refusal(reading.preset->description), std::nullopt);
    EXPECT_EQ(draw_class_set(reading.preset->description, 1, 30).size(), 30u);
  }
}

TEST(ShippedPresets, ReadBackFromTheirCanonicalText) {
  for (const Preset& preset : shipped_presets()) {
    const PresetReading again = read_preset(preset_toml(preset), "again");
    ASSERT_TRUE(again.preset) << again.error;
    EXPECT_EQ(*again.preset, preset);
    // Comparing the text as well shows that writing gives the same result after a round trip.
    EXPECT_EQ(preset_toml(*again.preset), preset_toml(preset));
  }
}

// A preset is listed where its objective's curriculum puts it: "CCSS 3.NBT..." under US Grade 3,
// "England Year 3: ..." under England's Year 3.
TEST(ShippedPresets, EachIsListedUnderTheCurriculumAndGradeItsObjectiveNames) {
  for (const Preset& preset : shipped_presets()) {
    SCOPED_TRACE(preset.name);
    if (preset.curriculum == Curriculum::england) {
      EXPECT_TRUE(preset.objective.starts_with("England Year " + std::to_string(preset.grade) + ": "));
      // The review in the national paper's proportions is named for the paper, as teachers know it.
      EXPECT_TRUE(preset.name.starts_with("y" + std::to_string(preset.grade) + "-") || preset.name.starts_with("drill-") ||
                  preset.name == "arithmetic-paper");
    } else {
      const std::string grade = preset.grade == 0 ? "K" : std::to_string(preset.grade);
      EXPECT_TRUE(preset.objective.starts_with("CCSS " + grade + ".")) << preset.objective;
      EXPECT_TRUE(preset.name.starts_with("g" + std::to_string(preset.grade) + "-") || preset.name.starts_with("drill-"));
    }
  }
}

TEST(PresetReading, ACurriculumIsReadWithItsOwnGradeOrYear) {
  const std::string section = "[[section]]\noperation = \"add\"\nfirst = 2\nsecond = 2\nproblems = 5\n";
  const PresetReading england =
      read_preset("[preset]\nname = \"x\"\ncurriculum = \"england\"\nyear = 3\nobjective = \"o\"\n" + section, "e");
  ASSERT_TRUE(england.preset) << england.error;
  EXPECT_EQ(england.preset->curriculum, Curriculum::england);
  EXPECT_EQ(england.preset->grade, 3);
  EXPECT_EQ(grade_text(Curriculum::england, 3), "Year 3");
  EXPECT_EQ(grade_text(Curriculum::england, 0), "Reception");
  EXPECT_EQ(grade_text(Curriculum::us, 0), "Kindergarten");
  // A preset saved before curricula were named is a US one.
  const PresetReading saved = read_preset("[preset]\nname = \"x\"\ngrade = 2\nobjective = \"o\"\n" + section, "s");
  ASSERT_TRUE(saved.preset) << saved.error;
  EXPECT_EQ(saved.preset->curriculum, Curriculum::us);
  EXPECT_EQ(saved.preset->grade, 2);
}

TEST(PresetReading, ANoPresetTableOrABadValueIsRefusedAtItsLine) {
  const std::string sheet = "title = \"T\"\n";
  const std::string section = "[[section]]\noperation = \"add\"\nfirst = 2\nsecond = 2\nproblems = 5\n";
  struct Case {
    std::string preset;
    std::string error;
  };
  const Case cases[] = {
      {"", "p.toml line 1: preset: a [preset] table is needed, with name, grade and objective"},
      {"[preset]\ngrade = 3\nobjective = \"o\"\n", "p.toml line 2: preset, name: missing, or not a string"},
      {"[preset]\nname = \"-x\"\ngrade = 3\nobjective = \"o\"\n",
       "p.toml line 3: preset, name: a preset's name is letters, digits, '-' and '_', a letter or a digit first"},
      {"[preset]\nname = \"x\"\ngrade = 13\nobjective = \"o\"\n",
       "p.toml line 4: preset, grade: must be 0 (kindergarten) to 12"},
      {"[preset]\nname = \"x\"\ngrade = 3\n", "p.toml line 2: preset, objective: missing, or not a string"},
      {"[preset]\nname = \"x\"\ngrade = 3\nobjective = \"o\"\nlevel = 2\n", "p.toml line 6: preset, level: unknown key"},
      {"[preset]\nname = \"x\"\ncurriculum = \"wales\"\nyear = 3\nobjective = \"o\"\n",
       "p.toml line 4: preset, curriculum: must be \"us\" or \"england\""},
      {"[preset]\nname = \"x\"\ncurriculum = \"england\"\ngrade = 2\nobjective = \"o\"\n",
       "p.toml line 5: preset, grade: England counts in years: give year"},
      {"[preset]\nname = \"x\"\nyear = 3\nobjective = \"o\"\n", "p.toml line 4: preset, year: a US preset gives its grade"},
      {"[preset]\nname = \"x\"\ncurriculum = \"england\"\nyear = 14\nobjective = \"o\"\n",
       "p.toml line 5: preset, year: must be 0 (Reception) to 13"},
  };
  for (const Case& each : cases) {
    const PresetReading reading = read_preset(sheet + each.preset + section, "p.toml");
    EXPECT_FALSE(reading.preset) << each.preset;
    EXPECT_EQ(reading.error, each.error);
  }
  // A description's own fault is told as read_description tells it.
  EXPECT_EQ(read_preset("[[section]]\noperation = \"add\"\n", "p.toml").error,
            read_description("[[section]]\noperation = \"add\"\n", "p.toml").error);
}

}  // namespace
}  // namespace sumforge::practice
