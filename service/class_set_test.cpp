#include "service/class_set.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <set>
#include <vector>

#include "service/printed_part.h"
#include "frame/testing/printed_sheet.h"
#include "frame/testing/set_check.h"
#include "runtime/testing/programs_at_once.h"
#include "runtime/testing/scratch_files.h"

namespace sumforge {
namespace {

using frame::Operation;

// The seed is filled in even when a test does not name one, so sheets made from the order's own
// seed are the same on each run.
ClassSetOrder order(bool decimals, Operation operation, int first, int second, int places, int problems, int copies,
                    std::int64_t seed = 417) {
  ClassSetOrder made;
  made.exercise = decimals ? "decimals" : "whole";
  made.parameters = {operation, first, second, places, problems};
  made.copies = copies;
  made.seed = seed;
  made.owner_heading = "Hillside Primary School";
  return made;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int count_of(std::string_view text, std::string_view part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ClassSet, SheetsDifferAndEachIsTheSetItsSeedPrints) {
  const ClassSetOrder asked = order(false, Operation::divide, 4, 2, 0, 24, 30);
  const std::vector<ClassSetSheet> sheets = make_class_set(asked);
  ASSERT_EQ(sheets.size(), 30U);
  std::set<int> numbers;
  // One below the order's seed, 416 here, so that the first sheet also passes the check for rising
  // seeds.
  std::int64_t previous_seed = *asked.seed - 1;
  for (const ClassSetSheet& sheet : sheets) {
    numbers.insert(sheet.set.sheet_number);
    EXPECT_GT(sheet.seed, previous_seed);
    previous_seed = sheet.seed;
    // Printing the seed again by itself shows that a sheet does not depend on the sets made before
    // it.
    const frame::HeadlessSet alone =
        frame::print_headless(program_for(asked), asked.parameters, asked.owner_heading, sheet.seed);
    ASSERT_EQ(sheet.set.bytes, alone.bytes) << "seed " << sheet.seed;
    // Reads the problems back from the printed bytes and checks their answers, so a sheet that is
    // merely repeatable but wrong fails too.
    testing::check_answers(testing::read_problems(testing::read_set_pages(sheet.set.bytes)), asked.parameters);
  }
  // The set drops repeats, so 30 entries from 30 sheets mean that all the numbers differ.
  EXPECT_EQ(numbers.size(), 30U);
  EXPECT_EQ(sheets.front().seed, asked.seed);
}

// Two seeds in a row that give one sheet number: the second is passed over for the next one.
TEST(ClassSet, ASeedWhoseSheetNumberIsTakenIsPassedOver) {
  ClassSetOrder asked = order(false, Operation::add, 2, 1, 0, 3, 2);
  const frame::WorksheetProgram& program = program_for(asked);
  // The pair is searched for rather than written down, so the test does not rest on particular
  // numbers from the generator.
  std::int64_t seed = 1;
  while (frame::sheet_number_of(program, seed) != frame::sheet_number_of(program, seed + 1)) ++seed;
  asked.seed = seed;
  const std::vector<ClassSetSheet> sheets = make_class_set(asked);
  ASSERT_EQ(sheets.size(), 2U);
  EXPECT_EQ(sheets[0].seed, seed);
  EXPECT_NE(sheets[1].set.sheet_number, sheets[0].set.sheet_number);
  // The seed right after the first gives the same number, so the second sheet has to come from at
  // least two seeds on.
  EXPECT_GT(sheets[1].seed, seed + 1);
}

// Skipped seeds are those whose sheet number an earlier set has.
TEST(ClassSet, NextSeedSkipsOnlyRepeatedSheetNumbers) {
  const ClassSetOrder asked = order(false, Operation::add, 2, 1, 0, 3, 60, 1);
  const std::vector<ClassSetSheet> sheets = make_class_set(asked);
  std::set<int> seen;
  std::int64_t seed = *asked.seed;
  for (const ClassSetSheet& sheet : sheets) {
    // Walks the seeds between the last sheet's and this one's; each must give a number that an
    // earlier sheet already had.
    for (; seed < sheet.seed; ++seed) {
      // Only the sheet number is compared, so the owner heading is left empty.
      const int skipped = frame::print_headless(program_for(asked), asked.parameters, "", seed).sheet_number;
      EXPECT_TRUE(seen.contains(skipped)) << "seed " << seed << " was skipped for a new sheet number";
    }
    seen.insert(sheet.set.sheet_number);
    // Steps past the sheet's own seed, which was used and not skipped.
    ++seed;
  }
}

// The name becomes the end of the test's name, so it may hold only letters, digits and underscores
// and must differ from the others.
struct StreamCase {
  const char* name;
  ClassSetOrder order;
};

class ClassSetStreamsTest : public ::testing::TestWithParam<StreamCase> {};

// One set with its key behind it is the interactive run's printout, byte for byte.
TEST_P(ClassSetStreamsTest, OneSetIsTheInteractivePrintout) {
  // Works on a copy, as the cases ask for two or three sets and this comparison holds for one
  // alone.
  ClassSetOrder asked = GetParam().order;
  asked.copies = 1;
  const std::vector<ClassSetSheet> sheets = make_class_set(asked);
  EXPECT_EQ(class_set_streams(sheets, false).worksheets, sheets.front().set.bytes);
}

TEST_P(ClassSetStreamsTest, PartsKeepTheirOrderAndPitch) {
  const ClassSetOrder& asked = GetParam().order;
  const std::vector<ClassSetSheet> sheets = make_class_set(asked);
  const ClassSetStreams together = class_set_streams(sheets, false);
  const ClassSetStreams apart = class_set_streams(sheets, true);
  EXPECT_EQ(together.keys, "");
  EXPECT_EQ(count_of(apart.worksheets, "ANSWER KEY"), 0) << "the pupils' stream holds no key";
  EXPECT_EQ(count_of(apart.keys, "MATH WORKSHEET"), 0);
  // Moving the keys to their own stream must neither lose nor repeat one.
  EXPECT_EQ(count_of(apart.keys, "ANSWER KEY - "), count_of(together.worksheets, "ANSWER KEY - "));
  // Sets 1 to K, then keys 1 to K, each part starting in its own set's pitch.
  std::string expected;
  // Carried on from the last worksheet into the first key, as class_set_streams() does when the
  // keys are not apart.
  Pitch pitch = Pitch::pica;
  for (SetPart part : {SetPart::worksheet, SetPart::key}) {
    for (const ClassSetSheet& sheet : sheets) {
      const std::string bytes = printed_part(sheet.set.bytes, sheet.set.key_offset, part, pitch);
      pitch = pitch_after(bytes, pitch);
      expected += bytes;
    }
  }
  // The expected text has no closing pitch change, so equality also means that back_to_pica() adds
  // nothing after the last key of these cases.
  EXPECT_EQ(together.worksheets, expected);
  for (const std::string* stream : {&together.worksheets, &apart.worksheets, &apart.keys}) {
    EXPECT_EQ(pitch_after(*stream, Pitch::pica), Pitch::pica) << "a stream leaves the printer at 10 per inch";
    // Nothing may follow the last line end, or text printed next would continue that line.
    EXPECT_EQ(testing::split_lines(*stream).unended, "");
  }
}

// The cases cover both exercises, several operations and problem counts from 12 to 99, so that the
// parts differ in layout and length.
INSTANTIATE_TEST_SUITE_P(Programs, ClassSetStreamsTest,
                         ::testing::Values(StreamCase{"whole_add", order(false, Operation::add, 3, 2, 0, 12, 3)},
                                           StreamCase{"whole_divide", order(false, Operation::divide, 4, 2, 0, 48, 3)},
                                           StreamCase{"decimal_subtract", order(true, Operation::subtract, 4, 3, 2, 15, 2)},
                                           StreamCase{"decimal_divide", order(true, Operation::divide, 3, 2, 2, 99, 2)}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

TEST(ClassSet, RefusesWhatTheQuestionsRefuse) {
  // A case without a field is an order that must be accepted; its `allowed` is then not looked at.
  struct Case {
    ClassSetOrder order;
    std::optional<std::string_view> field;
    std::string allowed;
  };
  // Neighbouring rows show limits that move with other answers. Adding whole numbers with 3 first
  // digits allows at most 3 second digits, yet 4 and 4 pass; adding decimals with 3 first digits
  // allows 2 places, yet with 2 first digits 3 places pass.
  const Case cases[] = {
      {order(false, Operation::add, 4, 4, 0, 99, 500), std::nullopt, ""},
      {order(false, Operation::add, 5, 1, 0, 3, 1), kFieldFirstDigits, "2 to 4"},
      {order(false, Operation::add, 1, 1, 0, 3, 1), kFieldFirstDigits, "2 to 4"},
      {order(false, Operation::add, 3, 4, 0, 3, 1), kFieldSecondDigits, "1 to 3"},
      {order(false, Operation::add, 3, 0, 0, 3, 1), kFieldSecondDigits, "1 to 3"},
      {order(true, Operation::multiply, 3, 3, 1, 3, 1), kFieldSecondDigits, "1 to 2"},
      {order(true, Operation::divide, 2, 1, 3, 3, 1), kFieldPlaces, "1 to 2"},
      {order(true, Operation::multiply, 4, 3, 3, 3, 1), std::nullopt, ""},
      {order(true, Operation::add, 3, 1, 3, 3, 1), kFieldPlaces, "1 to 2"},
      {order(true, Operation::add, 2, 1, 3, 3, 1), std::nullopt, ""},
      {order(true, Operation::add, 2, 1, 0, 3, 1), kFieldPlaces, "1 to 3"},
      {order(false, Operation::add, 2, 1, 1, 3, 1), kFieldPlaces, "0"},
      {order(false, Operation::add, 2, 1, 0, 100, 1), kFieldProblems, "a multiple of 3 from 3 to 99"},
      {order(false, Operation::add, 2, 1, 0, 4, 1), kFieldProblems, "a multiple of 3 from 3 to 99"},
      {order(false, Operation::add, 2, 1, 0, 0, 1), kFieldProblems, "a multiple of 3 from 3 to 99"},
      {order(false, Operation::add, 2, 1, 0, 3, 0), kFieldCopies, "1 to 500"},
      {order(false, Operation::add, 2, 1, 0, 3, 501), kFieldCopies, "1 to 500"},
      {[] {
         // The helper knows only two exercises, so the name is replaced afterwards. The refusal
         // then has to list the exercises that can be printed.
         ClassSetOrder fractions = order(false, Operation::add, 2, 1, 0, 3, 1);
         fractions.exercise = "fractions";
         return fractions;
       }(),
       kFieldProgram, "whole or decimals"},
  };
  for (const Case& refused : cases) {
    const ClassSetOrder& asked = refused.order;
    // Names the row in each failure message, since all rows share the checks below.
    SCOPED_TRACE(::testing::Message() << asked.exercise << " "
                                      << frame::operation_number(asked.parameters.operation) << " D1 "
                                      << asked.parameters.first_digits << " D2 " << asked.parameters.second_digits
                                      << " P " << asked.parameters.decimal_places << " N "
                                      << asked.parameters.problem_count << " K " << asked.copies);
    const std::optional<OrderRefusal> found = refusal(asked);
    // An ASSERT, because the lines below dereference both optionals and need them to agree.
    ASSERT_EQ(found.has_value(), refused.field.has_value());
    if (!found) continue;
    EXPECT_EQ(found->field, *refused.field);
    EXPECT_EQ(found->allowed, refused.allowed);
  }
}

TEST(ClassSet, TitleNamesTheExerciseAndItsSheets) {
  const ClassSetOrder asked = order(false, Operation::divide, 4, 2, 0, 24, 2);
  // The title reads nothing of a sheet but its number, so the sheets are filled by hand and not
  // printed.
  std::vector<ClassSetSheet> sheets(2);
  sheets[0].set.sheet_number = 235;
  sheets[1].set.sheet_number = 7;
  EXPECT_EQ(class_set_title(asked, {sheets[0]}), "WHOLE NUMBER DIVISION - SHEET # 235");
  // The numbers keep the sheets' order, 235 before 7, and are not sorted; more than one turns
  // SHEET into SHEETS.
  EXPECT_EQ(class_set_title(asked, sheets, "ANSWER KEY"), "ANSWER KEY - WHOLE NUMBER DIVISION - SHEETS # 235, 7");
}

// The sheet number a seed gives, found without printing, is the one its set prints.
TEST(ClassSet, SheetNumberOfASeedIsTheOnePrinted) {
  const ClassSetOrder orders[] = {order(false, Operation::divide, 4, 2, 0, 24, 1),
                                  order(true, Operation::subtract, 3, 2, 2, 9, 1),
                                  order(true, Operation::multiply, 3, 2, 1, 6, 1)};
  for (const ClassSetOrder& asked : orders) {
    std::vector<std::int64_t> seeds = {0, 417, -3, kLowestSeed, kHighestSeed};
    for (std::int64_t seed = kFreshSeedsLow; seed < kFreshSeedsLow + 300; ++seed) seeds.push_back(seed);
    for (const std::int64_t seed : seeds) {
      EXPECT_EQ(frame::sheet_number_of(program_for(asked), seed),
                frame::print_headless(program_for(asked), asked.parameters, "", seed).sheet_number)
          << program_for(asked).name << " seed " << seed;
    }
  }
}

class FreshSeeds : public ::testing::Test {
 protected:
  // A journal with one set of each sheet number, 0 first and 999 last, from seeds 1 to 1000.
  void SetUp() override {
    // Only the number and seed are filled in. As the sets are added in order of number, a lower
    // number is one unused for longer, which lets the tests read age straight from the sheet
    // number.
    std::vector<PrintedSet> sets(1000);
    for (int sheet = 0; sheet < 1000; ++sheet) {
      sets[static_cast<std::size_t>(sheet)].sheet = sheet;
      sets[static_cast<std::size_t>(sheet)].seed = sheet + 1;
    }
    journal_.add_all(sets);
  }
  std::vector<int> sheets_of(const ClassSetOrder& asked, const std::vector<std::int64_t>& seeds) {
    std::vector<int> sheets;
    for (std::int64_t seed : seeds) sheets.push_back(frame::sheet_number_of(program_for(asked), seed));
    return sheets;
  }

  // Declared before the journal because members are built in this order and destroyed in reverse:
  // the directory exists before the journal file is opened and outlasts it.
  ScratchDirectory scratch_;
  Journal journal_{scratch_.path() / "journal.sqlite"};
};

TEST_F(FreshSeeds, TakeTheSheetNumbersUnusedLongestFromSeedsNeverPrinted) {
  const ClassSetOrder asked = order(false, Operation::add, 2, 1, 0, 3, 10);
  const std::vector<std::int64_t> seeds = fresh_seeds(asked, &journal_, 1);
  ASSERT_EQ(seeds.size(), 10U);
  const std::vector<int> sheets = sheets_of(asked, seeds);
  EXPECT_TRUE(std::is_sorted(sheets.begin(), sheets.end())) << "the longest unused first";
  EXPECT_EQ(std::set<int>(sheets.begin(), sheets.end()).size(), 10U);
  // Of the seeds looked at, none printed before and none giving an older sheet number was passed over.
  std::set<int> offered;
  for (std::int64_t seed : seeds) EXPECT_GT(seed, 1000) << "seed printed before";
  for (std::int64_t seed = 1001; seed < 1001 + 256 + 8 * 10; ++seed) offered.insert(frame::sheet_number_of(program_for(asked), seed));
  EXPECT_EQ(std::vector<int>(offered.begin(), std::next(offered.begin(), 10)), sheets);

  // Until the set is printed or given up, its sheet numbers are reserved: the next set takes others.
  const std::vector<std::int64_t> meanwhile = fresh_seeds(asked, &journal_, 1);
  for (int sheet : sheets_of(asked, meanwhile)) EXPECT_FALSE(std::ranges::count(sheets, sheet)) << sheet << " reserved";
  journal_.release_seeds(seeds);
  journal_.release_seeds(meanwhile);

  // Once printed, the oldest becomes the newest: the next set takes another.
  PrintedSet printed;
  printed.sheet = sheets.front();
  printed.seed = seeds.front();
  journal_.add(printed);
  const std::vector<int> again = sheets_of(asked, fresh_seeds(asked, &journal_, 1));
  EXPECT_EQ(again.front(), sheets[1]);
  EXPECT_EQ(again.back(), *std::next(offered.begin(), 10));
}

TEST_F(FreshSeeds, WithoutAJournalTheFirstDifferentSheetNumbers) {
  // With no history every number ties as never used, so the stable sort must leave the seeds in
  // the order they were found.
  const ClassSetOrder asked = order(true, Operation::add, 2, 1, 1, 3, 40);
  const std::vector<std::int64_t> seeds = fresh_seeds(asked, nullptr, kFreshSeedsLow);
  std::set<int> seen;
  std::vector<std::int64_t> expected;
  for (std::int64_t seed = kFreshSeedsLow; seed < kFreshSeedsLow + 256 + 8 * 40; ++seed) {
    if (seen.insert(frame::sheet_number_of(program_for(asked), seed)).second) expected.push_back(seed);
  }
  // Cuts the list to the copies asked for; the walk over 576 seeds finds more numbers than that.
  expected.resize(40);
  EXPECT_EQ(seeds, expected);
  const std::vector<ClassSetSheet> sheets = make_class_set(asked, seeds);
  ASSERT_EQ(sheets.size(), 40U);
  // Checks one sheet from the middle, the eighth, to show that the seeds are used in the order
  // given.
  EXPECT_EQ(sheets[7].set.bytes, frame::print_headless(program_for(asked), asked.parameters, asked.owner_heading,
                                                       seeds[7]).bytes);
}

// Class sets made at once on one journal, each by a program of its own, choose their sheet numbers
// apart: every sheet of every set has a number of its own.
TEST(FreshSeedsAtOnce, ClassSetsMadeTogetherShareNoSheetNumber) {
  constexpr int kPrograms = 10;
  constexpr int kCopies = 30;
  ScratchDirectory scratch;
  const std::filesystem::path file = scratch.path() / "journal.sqlite";
  Journal{file};
  const ClassSetOrder asked = order(false, Operation::divide, 4, 2, 0, 24, kCopies);
  run_programs_at_once(kPrograms, [&](int) {
    Journal journal(file);
    const std::vector<std::int64_t> seeds = fresh_seeds(asked, &journal, random_fresh_start());
    journal_class_set(journal, asked, make_class_set(asked, seeds), "class.pdf");
  });
  std::set<int> sheets;
  std::set<std::int64_t> seeds;
  Journal journal(file);
  const std::vector<JournalEntry> entries = journal.list();
  for (const JournalEntry& entry : entries) {
    sheets.insert(entry.set.sheet);
    seeds.insert(entry.set.seed);
  }
  EXPECT_EQ(entries.size(), std::size_t{kPrograms * kCopies});
  EXPECT_EQ(sheets.size(), entries.size()) << "sheet numbers shared";
  EXPECT_EQ(seeds.size(), entries.size()) << "seeds shared";
}

}  // namespace
}  // namespace sumforge
