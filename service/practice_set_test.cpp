#include "service/practice_set.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>

#include "practice/draw.h"
#include "practice/testing/sheet_check.h"
#include "runtime/testing/scratch_files.h"
#include "service/class_set.h"

namespace sumforge {
namespace {

using frame::Operation;

// Adds two three-digit numbers with some regrouping; tests that need a smaller or impossible sheet
// change the count or the section.
practice::Description column_addition(int problems = 20) {
  practice::Section section;
  section.operations = {Operation::add};
  section.first = practice::digits_operand(3);
  section.second = practice::digits_operand(3);
  section.regroup = practice::Regrouping::some;
  section.problems = problems;
  return {.title = "Column addition", .size = practice::PrintSize::large, .sections = {section}};
}

// Passing std::nullopt as the seed leaves the choice to make_practice_set. The heading's dash is
// not ASCII, so UTF-8 text goes through the pages and the journal as well.
PracticeOrder order_of(practice::Description description, int copies, std::optional<std::int64_t> seed = 417) {
  return {.description = std::move(description), .copies = copies, .seed = seed, .owner_heading = "Hillside – Year 3"};
}

// The same sheets give the same bytes: the PDFs' dates are fixed.
class PracticeSetTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SOURCE_DATE_EPOCH", "1766396280", 1); }
  // The variable belongs to the whole process, so it is removed before other tests can see it.
  void TearDown() override { unsetenv("SOURCE_DATE_EPOCH"); }
  ScratchDirectory scratch_;
};

TEST_F(PracticeSetTest, RefusesWhatCannotBeMadeWithTheEnginesCount) {
  practice::Description narrow = column_addition();
  narrow.sections[0].first = practice::range_operand(1, 9);
  narrow.sections[0].second = practice::range_operand(1, 9);
  narrow.sections[0].regroup = practice::Regrouping::any;
  narrow.sections[0].problems = 99;
  // 0 and 501 lie just outside the two ends of the range. The narrow order compares with
  // practice::refusal itself, so the engine's text must come through unchanged.
  const struct {
    PracticeOrder order;
    std::optional<std::string> refusal;
  } cases[] = {
      {order_of(column_addition(), 28), std::nullopt},
      {order_of(column_addition(), 0), "a class set has 1 to 500 sheets, not 0"},
      {order_of(column_addition(), 501), "a class set has 1 to 500 sheets, not 501"},
      {order_of(narrow, 1), practice::refusal(narrow)},
  };
  for (const auto& each : cases) EXPECT_EQ(practice_refusal(each.order), each.refusal);
  // The last case above would also pass if both sides were empty, so the refusal is shown here to
  // exist and to give its count.
  ASSERT_TRUE(practice::refusal(narrow));
  EXPECT_TRUE(practice::refusal(narrow)->starts_with("these settings allow 36 different problems; the sheet asks for 99"))
      << *practice::refusal(narrow);
}

TEST_F(PracticeSetTest, SheetsOfAClassSetDifferKeepTheirRulesAndComeFromConsecutiveSeeds) {
  const PracticeOrder order = order_of(column_addition(), 28);
  const PracticeSet set = make_practice_set(order, nullptr);
  ASSERT_EQ(set.sheets.size(), 28u);
  for (std::size_t index = 0; index < set.seeds.size(); ++index) EXPECT_EQ(set.seeds[index], 417 + std::int64_t(index));
  EXPECT_EQ(practice::testing::class_set_faults(order.description, set.sheets, true), std::vector<std::string>{});
  EXPECT_EQ(set.sheets[5].heading, "Hillside – Year 3");
  EXPECT_TRUE(set.pupils_pdf.starts_with("%PDF-"));
  EXPECT_TRUE(set.keys_pdf.starts_with("%PDF-"));
  // Each sheet has a code of its own; the same order with the same codes makes the same bytes.
  std::vector<std::string> codes;
  for (const practice::DrawnSheet& sheet : set.sheets) codes.push_back(sheet.code);
  EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()).size(), codes.size());
  EXPECT_EQ(draw_practice_set(order, set.seeds.front(), {}, codes).pupils_pdf, set.pupils_pdf);
}

TEST_F(PracticeSetTest, KeysFollowTheSheetsInOneFileUnlessApart) {
  PracticeOrder order = order_of(column_addition(), 2);
  order.keys_apart = false;
  const PracticeSet together = make_practice_set(order, nullptr);
  EXPECT_TRUE(together.keys_pdf.empty());
  order.keys_apart = true;
  const PracticeSet apart = make_practice_set(order, nullptr);
  // Both sets come from seed 417 and hold the same worksheets, so the larger file is the one with
  // the keys added.
  EXPECT_GT(together.pupils_pdf.size(), apart.pupils_pdf.size());
}

// Every sheet drawn again from the journal is the sheet made, and a set of one sheet prints again
// byte for byte, whole, worksheet or key, compact or not.
TEST_F(PracticeSetTest, AJournaledSheetIsDrawnAndPrintedAgainExactly) {
  for (bool compact : {false, true}) {
    Journal journal(scratch_.path() / (compact ? "compact.sqlite" : "each.sqlite"));
    PracticeOrder order = order_of(column_addition(), 5, std::nullopt);
    order.compact_keys = compact;
    order.paper = Paper::a4;
    const PracticeSet set = make_practice_set(order, &journal);
    journal_practice_set(journal, order, set, "class.pdf");
    const std::vector<JournalEntry> entries = journal.list();
    ASSERT_EQ(entries.size(), 5u);
    for (std::size_t index = 0; index < entries.size(); ++index) {
      const PrintedSet& row = entries[index].set;
      EXPECT_EQ(row.program, "PRACTICE");
      EXPECT_EQ(row.sheet, set.sheets[index].sheet_number);
      EXPECT_EQ(row.seed, set.seeds[index]);
      EXPECT_EQ(row.parameters.problem_count, 20);
      const std::optional<JournaledSheet> again = journaled_sheet(row);
      ASSERT_TRUE(again);
      EXPECT_EQ(again->description, order.description);
      EXPECT_EQ(again->paper, Paper::a4);
      EXPECT_EQ(again->compact_key, compact);
      EXPECT_EQ(practice::testing::problem_identity(again->sheet.sections[0].problems[7]),
                practice::testing::problem_identity(set.sheets[index].sections[0].problems[7]));
      EXPECT_EQ(again->sheet.heading, set.sheets[index].heading);
    }
    PracticeOrder one = order;
    one.copies = 1;
    one.seed = set.seeds[0];
    const JournaledSheet first = *journaled_sheet(entries[0].set);
    EXPECT_EQ(first.sheet.code, set.sheets[0].code);
    const std::vector<std::string> code{first.sheet.code};
    const PracticeSet alone = draw_practice_set(one, set.seeds[0], {}, code);
    EXPECT_EQ(practice_part_pdf(first, SetPart::worksheet), alone.pupils_pdf);
    EXPECT_EQ(practice_part_pdf(first, SetPart::key), alone.keys_pdf);
    one.keys_apart = false;
    EXPECT_EQ(practice_part_pdf(first, SetPart::whole_set), draw_practice_set(one, set.seeds[0], {}, code).pupils_pdf);
  }
}

// Each round is journaled before the next asks for seeds, since the journal is what tells
// make_practice_set which are used. Three rounds of four sheets must give twelve different seeds.
TEST_F(PracticeSetTest, FreshSeedsAreOnesTheJournalHasNeverPrinted) {
  Journal journal(scratch_.path() / "journal.sqlite");
  std::set<std::int64_t> seen;
  for (int round = 0; round < 3; ++round) {
    const PracticeOrder order = order_of(column_addition(5), 4, std::nullopt);
    const PracticeSet set = make_practice_set(order, &journal);
    journal_practice_set(journal, order, set, "x.pdf");
    for (std::int64_t seed : set.seeds) {
      EXPECT_GE(seed, kFreshSeedsLow);
      // insert reports false in second when the seed was there already, and the failure then
      // prints that seed.
      EXPECT_TRUE(seen.insert(seed).second) << seed;
    }
  }
}

TEST_F(PracticeSetTest, APreviewIsAPngOfTheFirstPage) {
  const std::string png = practice_preview_png(order_of(column_addition(), 1), 50);
  // The escape ends at P, which is no hexadecimal digit, so the literal is the byte 0x89 followed
  // by "PNG", the start of the PNG signature.
  EXPECT_TRUE(png.starts_with("\x89PNG"));
}

TEST_F(PracticeSetTest, PresetsAreTheShippedAndTheTeachersOwnByCurriculumAndGrade) {
  Journal journal(scratch_.path() / "journal.sqlite");
  practice::Preset own{.name = "my-review", .grade = 3, .objective = "Friday review", .description = column_addition()};
  save_preset(journal, "ada", own, 1766396280);
  own.objective = "Friday review, again";
  save_preset(journal, "ada", own, 1766396281);
  const std::vector<ListedPreset> listed = presets(&journal, "ada");
  EXPECT_EQ(listed.size(), practice::shipped_preset_files().size() + 1);
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end(), [](const ListedPreset& one, const ListedPreset& other) {
    return std::pair(one.preset.curriculum, one.preset.grade) < std::pair(other.preset.curriculum, other.preset.grade);
  }));
  const std::optional<ListedPreset> found = preset_named(&journal, "ada", "my-review");
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->own);
  EXPECT_EQ(found->preset, own);
  EXPECT_FALSE(preset_named(&journal, "bob", "my-review"));
  EXPECT_FALSE(preset_named(nullptr, "", "my-review"));
  EXPECT_TRUE(preset_named(nullptr, "", "y3-column-addition-carrying"));
  EXPECT_EQ(saved_preset_problem("y3-column-addition-carrying"), "a shipped preset has that name; save yours under another");
  EXPECT_EQ(saved_preset_problem("my review"), practice::preset_name_problem("my review"));
  EXPECT_EQ(saved_preset_problem("my-review"), "");
}

}  // namespace
}  // namespace sumforge
