#include "service/pupil_sheets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "practice/tier_sheets.h"
#include "printout/practice_pages.h"
#include "journal/testing/locale_orders.h"
#include "runtime/testing/scoped_environment.h"
#include "runtime/testing/scratch_files.h"

namespace sumforge {
namespace {

using frame::Operation;

// One section of additions whose two operands have the same number of digits.
practice::Description addition(int digits, int problems) {
  practice::Section section;
  section.operations = {Operation::add};
  section.first = practice::digits_operand(digits);
  section.second = practice::digits_operand(digits);
  section.problems = problems;
  return {.title = "Addition", .sections = {section}};
}

// Three tiers of a class of nine, two in large print, listed out of order.
ClassList class_of_nine() {
  ClassList list{"4B", {}};
  const char* names[] = {"Zoë Ng", "sam Lee", "Ava Bell", "Ben Cho", "ivy Roe", "Cal Dunn", "Hal Fox", "Dee Park", "Eli Hart"};
  // The tiers go round 1, 2, 3, three pupils in each. Large print falls to index 1, sam Lee in
  // tier 2, and index 5, Cal Dunn in tier 3.
  for (int index = 0; index < 9; ++index) {
    list.pupils.push_back({names[index], std::to_string(index % 3 + 1), index == 1 || index == 5});
  }
  return list;
}

// The problem counts follow the tier number: three times the tier plus three, so 6, 9 and 12. The
// first test relies on this to tell from a sheet which description it was drawn from.
PupilSheetOrder order_for_tiers() {
  PupilSheetOrder order;
  order.class_name = "4B";
  order.tiers = {{"1", addition(1, 6)}, {"2", addition(2, 9)}, {"3", addition(3, 12)}};
  order.seed = 417;
  return order;
}

// A fixed SOURCE_DATE_EPOCH keeps the time of the run out of the PDFs; without it, two made at
// different moments could differ and the byte comparisons would fail.
class PupilSheetsTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SOURCE_DATE_EPOCH", "1766396280", 1); }
  void TearDown() override { unsetenv("SOURCE_DATE_EPOCH"); }
  ScratchDirectory scratch_;
};

TEST_F(PupilSheetsTest, EachPupilsSheetByNameAtTheirTierAndPrintWithNoSheetNumberTwice) {
  const ClassList list = class_of_nine();
  const PupilSheets made = make_pupil_sheets(order_for_tiers(), list, nullptr);
  std::vector<std::string> names;
  std::set<int> numbers;
  for (const PupilSheet& sheet : made.sheets) {
    names.push_back(sheet.sheet.pupil);
    EXPECT_EQ(sheet.sheet.pupil_class, "4B") << sheet.pupil.name;
    numbers.insert(sheet.sheet.sheet_number);
    const int digits = std::stoi(sheet.pupil.tier);
    EXPECT_EQ(sheet.sheet.sections.at(0).problems.size(), static_cast<std::size_t>(digits * 3 + 3)) << sheet.pupil.name;
    EXPECT_EQ(sheet.sheet.size == practice::PrintSize::large, sheet.pupil.large_print) << sheet.pupil.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Ava Bell", "Ben Cho", "Cal Dunn", "Dee Park", "Eli Hart", "Hal Fox",
                                             "ivy Roe", "sam Lee", "Zoë Ng"}));
  EXPECT_EQ(numbers.size(), 9u);
  // The same order with the same codes draws the same sheets.
  std::vector<std::string> codes;
  for (const PupilSheet& sheet : made.sheets) codes.push_back(sheet.sheet.code);
  EXPECT_EQ(typeset_pupil_sheets(order_for_tiers(), draw_pupil_sheets(order_for_tiers(), list, 417), {}, codes).pupils_pdf,
            made.pupils_pdf);
}

// A tier's description in large print is no pupil's print: each pupil's own column decides, on
// the sheet and in what is journaled of it.
TEST_F(PupilSheetsTest, APupilsPrintDecidesOverTheTiersDescription) {
  PupilSheetOrder order = order_for_tiers();
  for (auto& [tier, description] : order.tiers) description.size = practice::PrintSize::large;
  const ClassList list = class_of_nine();
  const PupilSheets made = make_pupil_sheets(order, list, nullptr);
  ASSERT_EQ(made.sheets.size(), 9u);
  for (const PupilSheet& sheet : made.sheets) {
    const practice::PrintSize own = sheet.pupil.large_print ? practice::PrintSize::large : practice::PrintSize::normal;
    EXPECT_EQ(sheet.sheet.size, own) << sheet.pupil.name;
    EXPECT_EQ(sheet.description.size, own) << sheet.pupil.name;
  }
}

// The pupils' PDF lists a class as a person of the locale would; each pupil's sheet is the same
// in every locale.
TEST_F(PupilSheetsTest, PrintedInTheOrderOfTheLocaleEachPupilWithTheSameSheet) {
  ClassList list{"4B", {}};
  for (const char* name : kNamesOfFourLanguages) list.pupils.push_back({name, "1", false});
  std::map<std::string, int> sheet_of_pupil;
  for (const LocaleOrder& c : kLocaleOrders) {
    ScopedEnvironment environment;
    environment.set_collation_locale(c.locale);
    std::vector<std::string> names;
    for (const PupilSheet& sheet : make_pupil_sheets(order_for_tiers(), list, nullptr).sheets) {
      names.push_back(sheet.sheet.pupil);
      const auto [kept, first] = sheet_of_pupil.emplace(sheet.sheet.pupil, sheet.sheet.sheet_number);
      EXPECT_EQ(kept->second, sheet.sheet.sheet_number) << c.locale << ": " << sheet.sheet.pupil;
    }
    EXPECT_EQ(names, c.order) << c.locale;
  }
}

TEST_F(PupilSheetsTest, Refusals) {
  const ClassList list = class_of_nine();
  PupilSheetOrder missing = order_for_tiers();
  missing.tiers.erase("2");
  PupilSheetOrder narrow = order_for_tiers();
  // Operands of 1 or 2 give at most four ordered pairs, too few for the 12 problems that tier 3
  // asks for.
  narrow.tiers["3"].sections[0].first = practice::range_operand(1, 2);
  narrow.tiers["3"].sections[0].second = practice::range_operand(1, 2);
  const struct {
    PupilSheetOrder order;
    std::string refusal;
  } cases[] = {
      {missing, "tier 2 of class 4B has no sheet"},
      {narrow, "tier 3: these settings allow"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> refused = pupil_sheets_refusal(c.order, list);
    ASSERT_TRUE(refused);
    // Only the start is compared, which leaves the number of possible problems and the advice
    // after it out of the test.
    EXPECT_TRUE(refused->starts_with(c.refusal)) << *refused;
  }
  EXPECT_EQ(pupil_sheets_refusal(order_for_tiers(), list), std::nullopt);
}

// The sheets and their links are kept together or not at all; a reprint is the sheet made alone.
TEST_F(PupilSheetsTest, JournaledAllOrNoneAndReprintedByteForByte) {
  Journal journal(scratch_.path() / "journal.sqlite");
  ClassList list = class_of_nine();
  ASSERT_TRUE(journal.add_class(list, false, 1766396280));
  const PupilSheetOrder order = order_for_tiers();
  const PupilSheets made = make_pupil_sheets(order, list, &journal);

  PupilSheets stranger = made;
  stranger.sheets.back().pupil.name = "Not On The List";
  EXPECT_THROW(journal_pupil_sheets(journal, order, stranger, "class.pdf"), JournalError);
  EXPECT_TRUE(journal.list().empty());

  const std::vector<std::int64_t> ids = journal_pupil_sheets(journal, order, made, "class.pdf");
  ASSERT_EQ(ids.size(), made.sheets.size());
  for (std::size_t index = 0; index < ids.size(); ++index) {
    EXPECT_EQ(journal.pupil_of_set(ids[index])->pupil, made.sheets[index].pupil.name);
  }
  const PupilSheet& sam = made.sheets.at(7);
  ASSERT_EQ(sam.pupil.name, "sam Lee");
  for (const SetPart part : {SetPart::worksheet, SetPart::key}) {
    std::string alone;
    std::string error;
    ASSERT_EQ(practice_pdf({sam.sheet}, {.paper = order.paper, .answers = part == SetPart::key}, alone, error),
              RenderStatus::written)
        << error;
    const std::optional<ReprintedPupilSheet> reprinted = reprint_latest_of_pupil(journal, "SAM LEE", part);
    ASSERT_TRUE(reprinted);
    EXPECT_EQ(reprinted->set_id, ids.at(7));
    EXPECT_EQ(reprinted->pdf, alone);
  }
  // A name is found in any case and either composition of its letters.
  for (const char* typed : {"ZOË NG", "zoë ng", "ZOE\u0308 NG", "zoe\u0308 ng"}) {
    const std::optional<ReprintedPupilSheet> reprinted = reprint_latest_of_pupil(journal, typed, SetPart::key);
    ASSERT_TRUE(reprinted) << typed;
    EXPECT_EQ(reprinted->set_id, ids.back()) << typed;
  }
  EXPECT_FALSE(reprint_latest_of_pupil(journal, "Nobody", SetPart::key));
}

TEST(TierSheets, ReadsEachTiersSheetOrPresetAndRefusesTheRest) {
  const practice::TierSheetsReading good = practice::read_tier_sheets(
      "[tier.core]\npreset = \"drill-times-0-5\"\n\n[tier.extension]\ntitle = \"Sums\"\nworked_keys = true\n"
      "[[tier.extension.section]]\noperation = \"add\"\nfirst = 2\nsecond = 2\nproblems = 12\nboxes = \"digits\"\n",
      "tiers.toml");
  ASSERT_EQ(good.error, "");
  EXPECT_EQ(good.tiers.at("core").preset, "drill-times-0-5");
  const practice::Description& extension = good.tiers.at("extension").description;
  EXPECT_EQ(extension.sections.at(0).problems, 12);
  // A tier's own scaffolds and worked keys.
  EXPECT_EQ(extension.sections.at(0).scaffolds.boxes, practice::Scaffold::always);
  EXPECT_TRUE(extension.worked_keys);
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"title = \"x\"\n", "tiers.toml: unknown key title; give each tier as [tier.NAME]"},
      {"[tier]\n", "tiers.toml: no tiers; give each tier as [tier.NAME]"},
      {"tier.1 = 3\n", "tiers.toml, [tier.1]: must be a table"},
      {"[tier.1]\npreset = \"a\"\ntitle = \"b\"\n", "tiers.toml, [tier.1]: a preset's name stands alone in its tier"},
      {"[tier.1]\nsize = \"huge\"\n", "tiers.toml, [tier.1]: size"},
      {"[tier.1\n", "tiers.toml line 1: "},
  };
  for (const auto& c : cases) {
    const practice::TierSheetsReading reading = practice::read_tier_sheets(c.text, "tiers.toml");
    EXPECT_TRUE(reading.error.starts_with(c.error)) << c.text << " -> " << reading.error;
    EXPECT_TRUE(reading.tiers.empty());
  }
}

}  // namespace
}  // namespace sumforge
