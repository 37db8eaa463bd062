#include "catalogue/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "catalogue/limits.h"
#include "catalogue/section_kinds.h"

namespace sumforge::catalogue {
namespace {

TEST(Catalogue, EachOperationOfAnExerciseIsPrintedByExactlyOneOfItsPrograms) {
  std::set<std::string_view> names;
  for (const Exercise* printed : printed_exercises()) {
    const Exercise& exercise = *printed;
    // Compared by address: the lookup has to return the row itself, not an equal copy.
    EXPECT_EQ(exercise_named(exercise.id), &exercise);
    for (Operation operation : exercise.operations) {
      int printing = 0;
      for (const SuiteProgram& program : exercise.programs) {
        const auto& operations = program.description().operations;
        // Adds up over all the exercise's programs, so an operation that two of them list gives 2
        // and one that none lists gives 0; both fail below.
        printing += static_cast<int>(std::ranges::count(operations, operation));
      }
      EXPECT_EQ(printing, 1) << exercise.id << " " << operation_name(operation);
      // Stops the test here when there is no program, as the next line reads its name.
      ASSERT_NE(program_for(exercise, operation), nullptr);
      EXPECT_EQ(exercise_printed_by(program_for(exercise, operation)->name), &exercise);
    }
    for (const SuiteProgram& program : exercise.programs) {
      // insert() gives false for a name already seen, in this exercise or an earlier one. The
      // journal finds an exercise by program name, so a shared name would be ambiguous.
      EXPECT_TRUE(names.insert(program.description().name).second) << "one program, one exercise";
      EXPECT_EQ(worksheet_program_named(program.description().name), &program.description());
    }
  }
  EXPECT_EQ(exercise_named("fractions"), nullptr);
  EXPECT_EQ(worksheet_program_named("MENU"), nullptr);
}

// A row without programs makes its sheets from a description of its own type, journaled under its
// own program name; it is no choice of the forms made for the programs' parameters.
TEST(Catalogue, ADescribedExerciseHasNoProgramsAndItsOwnJournalName) {
  std::vector<std::string_view> described;
  for (const Exercise& exercise : exercises()) {
    // Two truth values that must differ: a row has either programs or a description, not both and
    // not neither.
    EXPECT_NE(exercise.programs.empty(), !exercise.described) << exercise.id;
    if (exercise.described) described.push_back(exercise.id);
  }
  EXPECT_EQ(described, (std::vector<std::string_view>{"practice"}));
  const Exercise& practice = described_exercise(DescriptionType::practice_sheet);
  EXPECT_EQ(exercise_printed_by(kPracticeProgram), &practice);
  EXPECT_EQ(set_label(kPracticeProgram, Operation::add), "practice add");
  EXPECT_EQ(program_for(practice, Operation::add), nullptr);
  EXPECT_EQ(printed_exercise_ids(), (std::vector<std::string>{"whole", "decimals"}));
  EXPECT_EQ(suite_programs().size(), 3u);
}

TEST(Catalogue, TheJournalsLabelsNameTheExercise) {
  EXPECT_EQ(set_label("WHOLE", Operation::divide), "whole divide");
  EXPECT_EQ(set_label("PTADDSUB", Operation::subtract), "decimals subtract");
  EXPECT_EQ(set_label("PTMULDIV", Operation::multiply), "decimals multiply");
  // A program without an exercise is labelled with its own name.
  EXPECT_EQ(set_label("OTHER", Operation::add), "OTHER add");
}

TEST(Catalogue, RangesAndListsAreSaidAsSentencesSayThem) {
  EXPECT_EQ(range_text(frame::kFirstDigits), "2 to 4");
  EXPECT_EQ(range_text(frame::kProblemCounts), "a multiple of 3 from 3 to 99");
  // A range with equal ends is said as one number.
  EXPECT_EQ(range_text({2, 2}), "2");
  EXPECT_EQ(either({"a"}), "a");
  EXPECT_EQ(either({"a", "b", "c"}), "a, b or c");
  EXPECT_EQ(both({"a", "b"}), "a and b");
}

// The summaries are made from the programs' rules; these are what the rules say today.
TEST(Catalogue, TheLimitsAreSummedUpFromTheRules) {
  const LimitSummary second = summarise(frame::Parameter::second_digits, command_line_wording());
  EXPECT_EQ(second.widest, "1 to D1");
  EXPECT_EQ(second.narrower, "1 to D1 - 1 for decimals multiply and divide");
  // Both whole and decimals ask for it, which is why the narrower text above names decimals; for
  // the places below, one exercise asks and no name appears.
  EXPECT_EQ(second.asking.size(), 2U);
  EXPECT_EQ(second.bounds.low, 1);
  EXPECT_EQ(second.bounds.high, 4);

  const LimitSummary places = summarise(frame::Parameter::decimal_places, command_line_wording());
  ASSERT_EQ(places.asking.size(), 1U);
  EXPECT_EQ(places.asking[0]->id, "decimals");
  EXPECT_EQ(places.widest, "1 to 3");
  EXPECT_EQ(places.narrower, "1 to 2 for divide, and for add and subtract with D1 3 or 4");

  const LimitSummary page_second = summarise(frame::Parameter::second_digits, page_wording());
  EXPECT_EQ(page_second.widest, "1 to the digits of the first number");
  EXPECT_EQ(page_second.narrower, "1 to one fewer for decimal multiplication and division");
  const LimitSummary page_places = summarise(frame::Parameter::decimal_places, page_wording());
  EXPECT_EQ(page_places.narrower,
            "1 to 2 for division, and for addition and subtraction when the first number has 3 or 4 digits");
}

// The four operations come first among a section's kinds, then each problem kind under its name.
TEST(Catalogue, APracticeSectionIsOfTheFourOperationsOrOfAProblemKind) {
  const std::vector<SectionKind> kinds = section_kinds();
  ASSERT_GE(kinds.size(), 2u);
  EXPECT_EQ(kinds[0].name, "arithmetic");
  EXPECT_EQ(kinds[0].kind, nullptr);
  for (std::size_t i = 1; i < kinds.size(); ++i) {
    ASSERT_NE(kinds[i].kind, nullptr);
    EXPECT_EQ(kinds[i].name, kinds[i].kind->name());
    EXPECT_EQ(kinds[i].label, kinds[i].kind->label());
  }
  EXPECT_TRUE(std::ranges::any_of(kinds, [](const SectionKind& kind) { return kind.name == "missing"; }));
}

TEST(Catalogue, TheSuiteStartsEveryProgramOfTheRows) {
  EXPECT_EQ(program_names(), (std::vector<std::string>{"WHOLE", "PTADDSUB", "PTMULDIV"}));
  for (const ProgramEntry& entry : suite_programs()) EXPECT_TRUE(entry.run) << entry.name;
}

}  // namespace
}  // namespace sumforge::catalogue
