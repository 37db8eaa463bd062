// Descriptions as TOML: the canonical text reads back as the description and writes back byte for
// byte; faults name their key and line.
#include "practice/description_toml.h"

#include <gtest/gtest.h>

#include <random>

#include "practice/draw.h"
#include "practice/testing/random_description.h"

namespace sumforge::practice {
namespace {

TEST(DescriptionToml, TheCanonicalTextReadsBackAndWritesBackTheSame) {
  std::mt19937_64 random(22);
  for (int round = 0; round < 300; ++round) {
    Description description = testing::random_description(random);
    description.title = round % 2 ? "Quotes \" and \\ and \xC3\xA9t\xC3\xA9" : "";
    description.sections[0].instruction = "Add 'these' \"now\"\t.";
    if (round % 3 > 0) description.language = static_cast<Language>(round % 5);
    if (round % 4 > 0) description.decimal = round % 2 ? DecimalMark::comma : DecimalMark::point;
    description.worked_keys = round % 5 == 0;
    for (Section& section : description.sections) {
      section.scaffolds.boxes = static_cast<Scaffold>(round % 3);
      if (section.layout != Layout::vertical) continue;
      const bool divides_only = section.operations == std::vector<frame::Operation>{frame::Operation::divide};
      if (!divides_only) section.scaffolds.carry_boxes = static_cast<Scaffold>((round / 3) % 3);
      section.scaffolds.place_value = static_cast<Scaffold>((round / 9) % 3);
    }
    const std::string text = description_toml(description);
    const DescriptionReading reading = read_description(text, "sheet.toml");
    ASSERT_TRUE(reading.description) << reading.error << "\n" << text;
    EXPECT_EQ(*reading.description, description) << text;
    EXPECT_EQ(description_toml(*reading.description), text);
  }
}

// The same two-way check for drills, which go through drill_table and read_drill instead of the
// section code, with a seed of its own.
TEST(DescriptionToml, ADrillsCanonicalTextReadsBackAndWritesBackTheSame) {
  std::mt19937_64 random(24);
  for (int round = 0; round < 300; ++round) {
    const Description description = testing::random_drill(random);
    const std::string text = description_toml(description);
    const DescriptionReading reading = read_description(text, "drill.toml");
    ASSERT_TRUE(reading.description) << reading.error << "\n" << text;
    EXPECT_EQ(*reading.description, description) << text;
    EXPECT_EQ(description_toml(*reading.description), text);
  }
}

// A sheet's language and decimal mark are sheet-wide; left out, they are the maker's to choose.
TEST(DescriptionToml, ReadsTheSheetsLanguageAndDecimalMark) {
  const std::string sections = "[[section]]\noperation = \"add\"\nfirst = \"1.00-9.99\"\nsecond = \"1.00-9.99\"\n"
                               "places = 2\nproblems = 10\n";
  const DescriptionReading german =
      read_description("language = \"de\"\ndecimal = \"comma\"\n" + sections, "german.toml");
  ASSERT_TRUE(german.description) << german.error;
  EXPECT_EQ(german.description->language, Language::de);
  EXPECT_EQ(german.description->decimal, DecimalMark::comma);
  const std::string canonical = description_toml(*german.description);
  EXPECT_NE(canonical.find("decimal = \"comma\""), std::string::npos) << canonical;
  EXPECT_NE(canonical.find("language = \"de\""), std::string::npos) << canonical;

  const DescriptionReading unsaid = read_description(sections, "plain.toml");
  ASSERT_TRUE(unsaid.description) << unsaid.error;
  EXPECT_FALSE(unsaid.description->language);
  EXPECT_FALSE(unsaid.description->decimal);
  EXPECT_EQ(description_toml(*unsaid.description).find("language"), std::string::npos);

  for (const auto& [line, error] : std::vector<std::pair<std::string, std::string>>{
           {"language = \"pt\"", "wrong.toml line 1: language: must be one of en, de, fr, es, nl"},
           {"language = 3", "wrong.toml line 1: language: must be one of en, de, fr, es, nl"},
           {"decimal = \",\"", "wrong.toml line 1: decimal: must be one of comma, point"}}) {
    EXPECT_EQ(read_description(line + "\n" + sections, "wrong.toml").error, error);
  }
}

// Covers the shorthand and the defaults of a drill written by hand: a times drill that gives no
// pool or order, then a bonds drill that gives no facts.
TEST(DescriptionToml, ReadsTheDrillsATeacherWrites) {
  const DescriptionReading times = read_description(R"(kind = "drill"
title = "Tables test"

[drill]
tables = [12, 3, 7]
facts = "0-12"
quota = { 7 = 3, 12 = 2 }
problems = 25
)",
                                                    "tables.toml");
  // Stops the test here on failure, since `drill` below refers into the optional.
  ASSERT_TRUE(times.description) << times.error;
  const Drill& drill = times.description->drill;
  EXPECT_EQ(drill.pool, FactPool::times);
  // Written as [12, 3, 7] and held in increasing order.
  EXPECT_EQ(drill.tables, (std::vector<int>{3, 7, 12}));
  EXPECT_EQ(drill.high, 12);
  // The quotas are ordered by table number here, although the canonical text below orders them by
  // name.
  EXPECT_EQ(drill.quotas, (std::vector<Quota>{{7, 3}, {12, 2}}));
  // The text has no `order` key, so this checks the default.
  EXPECT_EQ(drill.order, DrillOrder::once);
  const std::string canonical = description_toml(*times.description);
  // 3, 7, 12 has gaps and cannot be written as a run, so the list form is expected.
  EXPECT_NE(canonical.find("tables = [ 3, 7, 12 ]"), std::string::npos) << canonical;
  // 12 comes before 7 because toml++ sorts keys as text, and the braces show that the quotas
  // stayed inline.
  EXPECT_NE(canonical.find("quota = { 12 = 2, 7 = 3 }"), std::string::npos) << canonical;

  // Bonds take their totals as a run or one number; the part shown runs to 20 unless limited.
  const DescriptionReading bonds = read_description(R"(kind = "drill"
size = "large"
[drill]
pool = "bonds"
totals = 10
form = "subtract"
order = "cycle"
problems = 30
)",
                                                    "bonds.toml");
  ASSERT_TRUE(bonds.description) << bonds.error;
  // A single number is read as a list of one.
  EXPECT_EQ(bonds.description->drill.tables, (std::vector<int>{10}));
  // `facts` is absent, so this is the upper limit that read_drill sets for bonds before it reads
  // the keys.
  EXPECT_EQ(bonds.description->drill.high, kLargestTotal);
  EXPECT_EQ(bonds.description->drill.form, BondForm::subtract);
  EXPECT_EQ(bonds.description->size, PrintSize::large);
  // Reading successfully and being free of a refusal are checked separately.
  EXPECT_EQ(refusal(*bonds.description), std::nullopt);
}

// Three sections that between them use digit counts, quoted ranges, a mix of operations and
// decimal places, with many keys left to their defaults.
TEST(DescriptionToml, ReadsWhatATeacherWrites) {
  const DescriptionReading reading = read_description(R"(title = "Review"
size = "large"

[[section]]
operation = "add"
first = 3
second = "100-999"
problems = 10
regroup = "none"

[[section]]
operation = ["subtract", "add"]
first = "1.5-99.25"
second = 2
places = 2
problems = 9
layout = "horizontal"
instruction = "Work them out."

[[section]]
operation = "divide"
first = "12-96"
second = "6-8"
problems = 10
grid = true
boxes = "digits"
place_value = "when-regrouping"
)",
                                                      "review.toml");
  ASSERT_TRUE(reading.description) << reading.error;
  const Description& description = *reading.description;
  EXPECT_EQ(description.title, "Review");
  EXPECT_EQ(description.size, PrintSize::large);
  ASSERT_EQ(description.sections.size(), 3u);
  EXPECT_EQ(description.sections[0].first, digits_operand(3));
  EXPECT_EQ(description.sections[0].second, range_operand(100, 999));
  EXPECT_EQ(description.sections[0].regroup, Regrouping::none);
  const Section& mix = description.sections[1];
  EXPECT_EQ(mix.operations, (std::vector<frame::Operation>{frame::Operation::subtract, frame::Operation::add}));
  EXPECT_EQ(mix.first, range_operand(150, 9925));
  EXPECT_EQ(mix.layout, Layout::horizontal);
  EXPECT_EQ(mix.instruction, "Work them out.");
  EXPECT_EQ(description.sections[2].second, range_operand(6, 8));
  EXPECT_TRUE(description.sections[2].squared_paper);
  EXPECT_FALSE(description.sections[2].remainders);
  EXPECT_EQ(description.sections[2].scaffolds,
            (Scaffolds{.boxes = Scaffold::always, .carry_boxes = Scaffold::never, .place_value = Scaffold::when_regrouping}));
  EXPECT_EQ(description.sections[0].scaffolds, Scaffolds{});
  EXPECT_FALSE(description.worked_keys);
  // The canonical text writes every key that applies, the range at its places.
  const std::string canonical = description_toml(description);
  EXPECT_NE(canonical.find("first = \"1.50-99.25\""), std::string::npos) << canonical;
  EXPECT_NE(canonical.find("kind = \"arithmetic\""), std::string::npos) << canonical;
  // Scaffolds never asked for are left out, as on sheets written before there were any.
  EXPECT_NE(canonical.find("boxes = \"always\""), std::string::npos) << canonical;
  EXPECT_EQ(canonical.find("carry_boxes"), std::string::npos) << canonical;
  EXPECT_EQ(canonical.find("worked_keys"), std::string::npos) << canonical;
}

TEST(DescriptionToml, NamesTheKeyAndLineOfAFault) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::string section = "[[section]]\noperation = \"add\"\nfirst = 2\nsecond = 2\nproblems = 10\n";
  const Case cases[] = {
      {"title = \"x\"\ntitle = \"y\"\n", "s.toml line 2: "},
      {"size = \"huge\"\n", "s.toml line 1: size: must be one of normal, large"},
      {"kind = \"facts\"\n", "s.toml line 1: kind: must be one of arithmetic, drill"},
      {"kind = \"drill\"\n", "s.toml line 1: drill: give the drill as a [drill] table"},
      {"kind = \"drill\"\n" + section, "s.toml line 2: section: a drill has no sections"},
      {"drill = { problems = 20 }\n" + section, "s.toml line 1: drill: an arithmetic sheet has no drill"},
      {"kind = \"drill\"\n[drill]\npool = \"sums\"\n", "s.toml line 3: drill, pool: must be one of times, bonds"},
      {"kind = \"drill\"\n[drill]\ntables = \"2-12\"\n", "s.toml line 2: drill, problems: missing"},
      {"kind = \"drill\"\n[drill]\ntotals = 10\nproblems = 20\n", "s.toml line 3: drill, totals: unknown key"},
      {"kind = \"drill\"\n[drill]\npool = \"bonds\"\ntables = 10\nproblems = 20\n",
       "s.toml line 4: drill, tables: unknown key"},
      {"kind = \"drill\"\n[drill]\ntables = [2, \"x\"]\nproblems = 20\n",
       "s.toml line 3: drill, tables: must be a run MIN-MAX, a list of whole numbers or one whole number"},
      {"kind = \"drill\"\n[drill]\ntables = [2, 5, 2]\nproblems = 20\n", "s.toml line 3: drill, tables: 2 is given twice"},
      {"kind = \"drill\"\n[drill]\ntables = \"2-13\"\nproblems = 20\n", "s.toml line 3: drill, tables: tables must be 1 to 12"},
      {"kind = \"drill\"\n[drill]\nfacts = \"0-x\"\nproblems = 20\n",
       "s.toml line 3: drill, facts: must be a range MIN-MAX of whole numbers"},
      {"kind = \"drill\"\n[drill]\nquota = { seven = 3 }\nproblems = 20\n",
       "s.toml line 3: drill, quota: must be a table of TABLE = FACTS, { 7 = 3 }"},
      {"kind = \"drill\"\n[drill]\nquota = { 13 = 3 }\nproblems = 20\n", "s.toml line 3: drill, quota: 13 is not among the tables"},
      {"kind = \"drill\"\n[drill]\norder = \"random\"\nproblems = 20\n", "s.toml line 3: drill, order: must be one of once, cycle"},
      {"kind = \"drill\"\n[drill]\nproblems = 40\n", "s.toml line 3: drill, problems: a drill has 20, 25, 30, 60 or 100 problems"},
      {"kind = \"drill\"\n[drill]\nform = \"missing\"\nproblems = 20\n", "s.toml line 3: drill, form: unknown key"},
      {"colour = 1\n", "s.toml line 1: colour: unknown key"},
      {"title = \"x\"\n", "s.toml line 1: section: give the sections as [[section]] tables"},
      {"section = 3\n", "s.toml line 1: section: give the sections as [[section]] tables"},
      {"[[section]]\nfirst = 2\nsecond = 2\nproblems = 10\n", "s.toml line 1: section 1, operation: missing"},
      {"[[section]]\noperation = \"sum\"\nfirst = 2\nsecond = 2\nproblems = 10\n",
       "s.toml line 2: section 1, operation: must be add, subtract, multiply or divide, or a list of them"},
      {"[[section]]\noperation = \"add\"\nfirst = \"10-\"\nsecond = 2\nproblems = 10\n",
       "s.toml line 3: section 1, first: must be a number of digits or a range MIN-MAX with at most 0 decimal places"},
      {"[[section]]\noperation = \"add\"\nfirst = \"1.25-2\"\nsecond = 2\nplaces = 1\nproblems = 10\n",
       "s.toml line 3: section 1, first: must be a number of digits or a range MIN-MAX with at most 1 decimal places"},
      {"[[section]]\noperation = \"add\"\nfirst = 12\nsecond = 2\nproblems = 10\n",
       "s.toml line 3: section 1, first: digits must be 1 to 9"},
      {"[[section]]\noperation = \"add\"\nfirst = 2\nsecond = 2\n", "s.toml line 1: section 1, problems: missing"},
      {"[[section]]\noperation = \"add\"\nfirst = 2\nsecond = 2\nproblems = \"ten\"\n",
       "s.toml line 5: section 1, problems: must be a whole number"},
      {"[[section]]\noperation = \"add\"\nfirst = 2\nsecond = 2\nproblems = 99999999999\n",
       "s.toml line 5: section 1, problems: is out of range"},
      {(section + "grid = \"yes\"\n"), "s.toml line 6: section 1, grid: must be true or false"},
      {(section + "regroup = \"lots\"\n"),
       "s.toml line 6: section 1, regroup: must be one of any, none, some, all, across-zeros"},
      {(section + "carry = \"yes\"\n"), "s.toml line 6: section 1, carry: carrying applies to multiply"},
      {(section + "shade = true\n"), "s.toml line 6: section 1, shade: unknown key"},
      {(section + section + "regroup = \"across-zeros\"\n"),
       "s.toml line 11: section 2, regroup: across-zeros applies to subtract alone"},
      {(section + "problems = 500\n"), "s.toml line 6: "},
      {(section + "boxes = \"squares\"\n"),
       "s.toml line 6: section 1, boxes: must be one of digits, never, when-regrouping, always"},
      {(section + "carry_boxes = true\n"),
       "s.toml line 6: section 1, carry_boxes: must be one of never, when-regrouping, always"},
      {(section + "layout = \"horizontal\"\nplace_value = \"always\"\n"),
       "s.toml line 7: section 1, place_value: place-value headers go over vertical problems"},
      {(section + "layout = \"horizontal\"\ncarry_boxes = \"always\"\n"),
       "s.toml line 7: section 1, carry_boxes: carry boxes go over vertical problems"},
      {("worked_keys = \"yes\"\n" + section), "s.toml line 1: worked_keys: must be true or false"},
      {"kind = \"drill\"\nworked_keys = true\n[drill]\nproblems = 20\n",
       "s.toml line 2: worked_keys: a drill's key has no working to show"},
  };
  for (const Case& c : cases) {
    const DescriptionReading reading = read_description(c.text, "s.toml");
    EXPECT_FALSE(reading.description) << c.text;
    EXPECT_EQ(reading.error.substr(0, c.error.size()), c.error) << c.text << "\n" << reading.error;
  }
}

}  // namespace
}  // namespace sumforge::practice
