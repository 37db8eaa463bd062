#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "journal/journal.h"
#include "journal/names_on_sheets.h"
#include "runtime/testing/scratch_files.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;

PrintedSet sheet_set(int sheet, std::int64_t time = 1766396280) {
  PrintedSet set;
  set.time = time;
  set.program = "WHOLE";
  set.parameters = {.operation = Operation::multiply, .first_digits = 2, .second_digits = 1, .problem_count = 20};
  set.sheet = sheet;
  set.destination = "class.pdf";
  set.printed = "SHEET # " + std::to_string(sheet);
  set.key_offset = set.printed.size();
  return set;
}

ClassList class_4b() {
  return {"4B", {{"Sam Lee", "2", true, "front row"}, {"Zoë Ng", "1", false, "needs glasses"}}};
}

Score score_of_set(std::int64_t id, int correct) { return {id, correct, 95, "2026-12-22", 1766400000}; }

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// 4B with two sheets for Zoë and one for Sam, each scored.
class PupilData : public testing::Test {
 protected:
  void SetUp() override {
    Journal journal(file());
    journal.add_class(class_4b(), false, 100);
    zoe_sets_ = journal.add_for_pupils(std::vector{sheet_set(11), sheet_set(12)}, "4B",
                                       std::vector<std::string>{"Zoë Ng", "Zoë Ng"});
    sam_set_ = journal.add_for_pupils(std::vector{sheet_set(13)}, "4B", std::vector<std::string>{"Sam Lee"}).front();
    journal.set_scores(std::vector{score_of_set(zoe_sets_[0], 17), score_of_set(zoe_sets_[1], 19),
                                   score_of_set(sam_set_, 12)});
  }
  fs::path file() const { return scratch_.path() / "journal.sqlite"; }
  bool journal_bytes_hold(std::string_view text) const {
    return bytes_of(file()).find(text) != std::string::npos ||
           bytes_of(file().string() + "-wal").find(text) != std::string::npos;
  }

  ScratchDirectory scratch_;
  std::vector<std::int64_t> zoe_sets_;
  std::int64_t sam_set_ = 0;
};

TEST_F(PupilData, ARecordHoldsEverythingKeptOfThePupil) {
  Journal journal(file());
  const std::optional<PupilRecord> record = journal.pupil_record("4b", "ZOË NG");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->class_name, "4B");
  EXPECT_EQ(record->pupil, class_4b().pupils[1]);
  EXPECT_EQ(record->number, 2);
  ASSERT_EQ(record->sets.size(), 2u);
  EXPECT_EQ(record->sets[0].entry.id, zoe_sets_[0]);
  EXPECT_EQ(record->sets[1].entry.set.sheet, 12);
  EXPECT_EQ(record->sets[1].score, score_of_set(zoe_sets_[1], 19));
  EXPECT_FALSE(journal.pupil_record("4B", "Nobody"));
  EXPECT_FALSE(journal.pupil_record("5C", "Zoë Ng"));
}

TEST_F(PupilData, AnErasedPupilLeavesHerSheetsNamedForNoOneAndHerBytesNowhere) {
  ASSERT_TRUE(journal_bytes_hold("Zoë Ng"));
  Journal journal(file());
  const std::optional<PupilErasure> erased = journal.erase_pupil("4B", "zoe\xcc\x88 ng", false);
  ASSERT_TRUE(erased);
  EXPECT_EQ(erased->name, "Zoë Ng");
  EXPECT_EQ(erased->sets_unnamed, 2u);
  EXPECT_EQ(erased->scores_deleted, 2u);
  EXPECT_EQ(erased->scores_kept, 0u);
  EXPECT_EQ(journal.class_list("4B")->pupils, std::vector{class_4b().pupils[0]});
  for (std::int64_t id : zoe_sets_) {
    EXPECT_TRUE(journal.get(id)) << id;
    EXPECT_FALSE(journal.pupil_of_set(id)) << id;
    EXPECT_FALSE(journal.score_of(id)) << id;
  }
  EXPECT_EQ(journal.score_of(sam_set_), score_of_set(sam_set_, 12));
  EXPECT_FALSE(journal_bytes_hold("Zoë"));
  EXPECT_FALSE(journal_bytes_hold("needs glasses"));
  EXPECT_FALSE(journal.erase_pupil("4B", "Zoë Ng", false));
}

// Kept for the class's figures: under no name, off the list, and matched by no pupil listed later.
TEST_F(PupilData, ScoresKeptWithoutTheNameGoToNoNewPupil) {
  Journal journal(file());
  const std::optional<PupilErasure> erased = journal.erase_pupil("4B", "Sam Lee", true);
  ASSERT_TRUE(erased);
  EXPECT_EQ(erased->scores_kept, 1u);
  EXPECT_EQ(erased->scores_deleted, 0u);
  EXPECT_EQ(journal.score_of(sam_set_), score_of_set(sam_set_, 12));
  EXPECT_FALSE(journal.pupil_of_set(sam_set_));
  EXPECT_FALSE(journal_bytes_hold("Sam Lee"));
  EXPECT_FALSE(journal_bytes_hold("front row"));
  ASSERT_TRUE(journal.add_class({"4B", {{"Sam Lee", "2", false, ""}, {"erased 1", "1", false, ""}}}, true, 200));
  EXPECT_TRUE(journal.sets_of_pupil("4B", "Sam Lee").empty());
  EXPECT_TRUE(journal.sets_of_pupil("4B", "erased 1").empty());
  for (const PupilProgress& pupil : journal.progress("4B")) EXPECT_TRUE(pupil.scores.empty()) << pupil.pupil.name;
}

// A pupil's handwriting kept from marked scans: replaced box by box, in her record with her own
// sets, and gone with the pupil even when the scores stay.
TEST_F(PupilData, WrittenDigitsAreKeptWithTheMarksAndErasedWithThePupil) {
  Journal journal(file());
  const WrittenDigit zoe{zoe_sets_[0], 3, 0, 7, "zoe's seven"};
  const WrittenDigit sam{sam_set_, 1, 1, 4, "sam's four"};
  journal.set_marked_scores(std::vector{score_of_set(zoe_sets_[0], 18)}, std::vector{zoe, sam});
  EXPECT_EQ(journal.score_of(zoe_sets_[0]), score_of_set(zoe_sets_[0], 18));
  WrittenDigit again = zoe;
  again.digit = 1;
  again.picture = "zoe's one";
  journal.set_marked_scores({}, std::vector{again});
  const std::vector<WrittenDigit> kept = journal.written_digits();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].picture, "sam's four");
  EXPECT_EQ(kept[1].digit, 1);
  EXPECT_THROW(journal.set_marked_scores(std::vector{score_of_set(9999, 1)}, std::vector{zoe}), JournalError);
  EXPECT_EQ(journal.written_digits().size(), 2u);
  const std::optional<PupilRecord> record = journal.pupil_record("4B", "Zoë Ng");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->sets[0].handwriting, std::vector{again}) << "her own boxes, and no classmate's";
  EXPECT_TRUE(record->sets[1].handwriting.empty());

  ASSERT_TRUE(journal.erase_pupil("4B", "Zoë Ng", true));
  ASSERT_EQ(journal.written_digits().size(), 1u);
  EXPECT_EQ(journal.written_digits()[0].set_id, sam_set_);
  EXPECT_FALSE(journal_bytes_hold("zoe's"));
}

TEST_F(PupilData, ARetiredClassTakesItsPupilsWithIt) {
  Journal journal(file());
  journal.add_class({"5C", {{"Kim", "1", false, ""}}}, false, 100);
  const std::optional<ClassRetirement> retired = journal.retire_class("4b");
  ASSERT_TRUE(retired);
  EXPECT_EQ(retired->name, "4B");
  ASSERT_EQ(retired->pupils.size(), 2u);
  EXPECT_EQ(retired->pupils[0].name, "Sam Lee");
  EXPECT_EQ(retired->pupils[1].scores_deleted, 2u);
  EXPECT_FALSE(journal.class_list("4B"));
  EXPECT_TRUE(journal.get(sam_set_));
  EXPECT_FALSE(journal.score_of(sam_set_));
  EXPECT_TRUE(journal.class_list("5C"));
  EXPECT_FALSE(journal_bytes_hold("Zoë"));
  EXPECT_FALSE(journal.retire_class("4B"));
}

TEST_F(PupilData, AClassIsIdleFromItsNewestSheetOrItsList) {
  Journal journal(file());
  journal.add_class({"5C", {{"Kim", "1", false, ""}}}, false, 1766000000);
  journal.add_class({"6D", {{"Lou", "1", false, ""}}}, false, 100);
  journal.add_for_pupils(std::vector{sheet_set(14, 1767000000)}, "6D", std::vector<std::string>{"Lou"});
  EXPECT_EQ(journal.classes_idle_before(1766396281), (std::vector<std::string>{"4B", "5C"}));
  EXPECT_EQ(journal.classes_idle_before(1766396280), (std::vector<std::string>{"5C"}));
  EXPECT_TRUE(journal.classes_idle_before(1766000000).empty());
}

TEST_F(PupilData, SheetsNameThePupilAsTheClassSays) {
  Journal journal(file());
  EXPECT_EQ(journal.class_names("4B"), NamesOnSheets::full);
  EXPECT_EQ(journal.pupil_of_set(sam_set_)->on_sheet, "Sam Lee");
  ASSERT_TRUE(journal.set_class_names("4b", NamesOnSheets::initials));
  EXPECT_EQ(journal.pupil_of_set(zoe_sets_[0])->on_sheet, "Z. N.");
  ASSERT_TRUE(journal.set_class_names("4B", NamesOnSheets::number));
  EXPECT_EQ(Journal(file()).pupil_of_set(zoe_sets_[0])->on_sheet, "2");
  EXPECT_EQ(journal.pupil_of_set(zoe_sets_[0])->pupil, "Zoë Ng");
  EXPECT_FALSE(journal.set_class_names("5C", NamesOnSheets::number));
  EXPECT_FALSE(journal.class_names("5C"));
}

TEST(NamesOnSheets, InitialsAndNumbers) {
  const struct {
    std::string_view name;
    std::string_view initials;
  } cases[] = {
      {"Zoë Ng", "Z. N."},       {"Anna-Lena Roth", "A.-L. R."}, {"Łukasz  Nowak ", "Ł. N."},
      {"Ada", "A."},             {"Ñandú Ruiz-", "Ñ. R."},       {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(initials_of(c.name), c.initials) << c.name;
  EXPECT_EQ(name_on_sheet("Zoë Ng", 3, NamesOnSheets::number), "3");
  EXPECT_EQ(name_on_sheet("Zoë Ng", std::nullopt, NamesOnSheets::number), "");
  EXPECT_EQ(name_on_sheet("Zoë Ng", 3, NamesOnSheets::full), "Zoë Ng");
  for (NamesOnSheets names : {NamesOnSheets::full, NamesOnSheets::initials, NamesOnSheets::number}) {
    EXPECT_EQ(names_of_word(names_word(names)), names);
  }
  EXPECT_FALSE(names_of_word("Full"));
}

}  // namespace
}  // namespace sumforge
