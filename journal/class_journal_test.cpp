#include <gtest/gtest.h>
#include <sqlite3.h>

#include "journal/journal.h"
#include "journal/testing/locale_orders.h"
#include "runtime/testing/scoped_environment.h"
#include "runtime/testing/scratch_files.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;

// Only the sheet number and the problem count vary between sets. The key offset is the length of
// the printed text, so it points just past its end.
PrintedSet sheet_set(int sheet, int problems = 20) {
  PrintedSet set;
  set.time = 1766396280;
  set.program = "WHOLE";
  set.parameters = {.operation = Operation::multiply, .first_digits = 2, .second_digits = 1, .problem_count = problems};
  set.sheet = sheet;
  set.destination = "class.pdf";
  set.printed = "SHEET # " + std::to_string(sheet);
  set.key_offset = set.printed.size();
  return set;
}

// The pupils are out of name order, one has large print and notes, and one name is not ASCII, so
// comparing a stored list with this one checks order, flags and UTF-8 together.
ClassList class_4b() {
  return {"4B", {{"Sam Lee", "2", true, "front row"}, {"Ada Byron", "3", false, ""}, {"Zoë Ng", "1", false, ""}}};
}

// The path is the same throughout a test, so a second Journal(file()) reads what the first one
// wrote.
class ClassJournal : public testing::Test {
 protected:
  fs::path file() const { return scratch_.path() / "journal.sqlite"; }

  ScratchDirectory scratch_;
};

TEST_F(ClassJournal, KeepsAClassAndReplacesItOnlyWhenAsked) {
  Journal journal(file());
  ASSERT_TRUE(journal.add_class(class_4b(), false, 100));
  // The name differs from 4B only in case, so it counts as the same class and is refused unless a
  // replacement is asked for.
  ClassList other = {"4b", {{"Someone", "1", false, ""}}};
  EXPECT_FALSE(journal.add_class(other, false, 200));
  EXPECT_EQ(journal.class_list("4b"), class_4b());
  ASSERT_TRUE(journal.add_class({"3A", {{"Kim", "1", false, ""}}}, false, 300));
  ASSERT_EQ(journal.classes().size(), 2u);
  // Classes come out by name, not by time of adding: 3A went in last and is first.
  EXPECT_EQ(journal.classes()[0].name, "3A");
  EXPECT_EQ(journal.classes()[1].pupils, 3u);
  EXPECT_EQ(journal.classes()[1].added_at, 100);

  EXPECT_TRUE(journal.add_class(other, true, 400));
  // A second Journal on the same file shows that the replacement was written to it, and that the
  // class now has the new list's spelling, 4b.
  EXPECT_EQ(Journal(file()).class_list("4B"), other);
  EXPECT_EQ(journal.classes()[1].added_at, 400);
  EXPECT_FALSE(journal.class_list("5C"));
}

// The command line gives a class to a teacher, or keeps whose it was; the page's import replaces
// only the teacher's own, and never takes another's or one of no one.
TEST_F(ClassJournal, AClassBelongsToItsTeacher) {
  Journal journal(file());
  ASSERT_TRUE(journal.add_class(class_4b(), false, 1));
  // An empty teacher means a class of no one; a class that is not there gives no value at all, as
  // 5C shows below.
  EXPECT_EQ(journal.class_teacher("4b"), "");
  ASSERT_TRUE(journal.add_class(class_4b(), true, 2, "ada"));
  ASSERT_TRUE(journal.add_class(class_4b(), true, 3));
  EXPECT_EQ(journal.class_teacher("4B"), "ada") << "a replaced list keeps its teacher";
  EXPECT_FALSE(journal.class_teacher("5C"));

  const ClassList three_a{"3A", {{"Kim", "1", false, ""}}};
  struct Case {
    const char* teacher;
    ClassList list;
    bool replace;
    OwnClassAdding expected;
  } cases[] = {
      {"bob", {"4b", {{"Bo", "1", false, ""}}}, true, OwnClassAdding::not_theirs},
      {"", {"4B", {{"Bo", "1", false, ""}}}, true, OwnClassAdding::not_theirs},
      {"ada", {"4B", {{"Bo", "1", false, ""}}}, false, OwnClassAdding::kept_already},
      {"bob", three_a, false, OwnClassAdding::added},
      {"ada", three_a, true, OwnClassAdding::not_theirs},
      {"bob", {"3a", {{"Lu", "2", false, ""}}}, true, OwnClassAdding::replaced},
  };
  // The cases share one journal, so their order matters: bob adds 3A in the fourth, ada is refused
  // it in the fifth, and bob replaces it in the sixth.
  for (const Case& c : cases) {
    EXPECT_EQ(journal.add_own_class(c.list, c.teacher, c.replace, 4), c.expected) << c.teacher << " " << c.list.name;
  }
  // The first three cases were turned away, so 4B still has its three pupils and not Bo.
  EXPECT_EQ(journal.class_list("4B"), class_4b());
  EXPECT_EQ(journal.class_list("3A")->pupils, (std::vector<Pupil>{{"Lu", "2", false, ""}}));
  EXPECT_EQ(journal.classes()[0].teacher, "bob");

  // An empty name takes the teacher away again. The result tells only whether the class exists,
  // hence false for 5C.
  EXPECT_TRUE(journal.set_class_teacher("4b", ""));
  EXPECT_EQ(journal.class_teacher("4B"), "");
  EXPECT_FALSE(journal.set_class_teacher("5C", "ada"));
}

// A journal of format 5 kept class lists of no one's: they stay, with their pupils, belonging to none.
TEST_F(ClassJournal, AnOlderJournalsClassesBelongToNoOne) {
  Journal(file()).add_class(class_4b(), false, 1, "ada");
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &database), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(database, "ALTER TABLE class_list DROP COLUMN teacher; ALTER TABLE class_list DROP COLUMN names; "
                         "ALTER TABLE pupil DROP COLUMN erased; DROP TABLE seed_reservation; DROP TABLE upkeep; "
                         "DROP TABLE sheet_code; DROP TABLE made_together; DROP TABLE submitted_answer; DROP TABLE submission; "
                         "DROP TABLE answer_sheet; DROP TABLE answer_opening; DROP TABLE written_digit; PRAGMA user_version = 5", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(database);
  Journal journal(file());
  EXPECT_EQ(journal.class_list("4B"), class_4b());
  EXPECT_EQ(journal.class_teacher("4B"), "");
  EXPECT_TRUE(journal.set_class_teacher("4B", "ada"));
}

TEST_F(ClassJournal, TakesAClassOfTwoHundred) {
  ClassList big{"Hall", {}};
  for (int number = 1; number <= 200; ++number)
    big.pupils.push_back({"Pupil " + std::to_string(number), "1", false, ""});
  Journal journal(file());
  ASSERT_TRUE(journal.add_class(big, false, 1));
  EXPECT_EQ(journal.class_list("Hall"), big);
  // Progress has an entry for each pupil on the list, with or without scores.
  EXPECT_EQ(journal.progress("Hall").size(), 200u);
}

TEST_F(ClassJournal, LinksSetsToPupilsAllOrNone) {
  Journal journal(file());
  journal.add_class(class_4b(), false, 1);
  const std::vector<std::int64_t> ids = journal.add_all(std::vector{sheet_set(11), sheet_set(12), sheet_set(13)});
  journal.link_pupil(ids[0], "4B", "Sam Lee");
  EXPECT_EQ(journal.pupil_of_set(ids[0]), (PupilLink{ids[0], "4B", "Sam Lee", "Sam Lee"}));
  EXPECT_FALSE(journal.pupil_of_set(ids[1]));

  // Names are found in any case of their ASCII letters, as the class list's file takes them.
  const std::vector<PupilLink> refused[] = {
      {{ids[1], "4B", "Ada Byron"}, {ids[2], "4B", "Nobody"}},
      {{ids[1], "4B", "Ada Byron"}, {99, "4B", "Zoë Ng"}},
      {{ids[1], "4B", "Ada Byron"}, {ids[0], "4B", "Zoë Ng"}},
      {{ids[1], "5C", "Ada Byron"}},
  };
  for (const std::vector<PupilLink>& links : refused) {
    EXPECT_THROW(journal.link_pupils(links), JournalError);
    EXPECT_FALSE(journal.pupil_of_set(ids[1]));
  }
  journal.link_pupils(std::vector<PupilLink>{{ids[1], "4b", "sam lee"}, {ids[2], "4B", "Zoë Ng"}});
  EXPECT_EQ(journal.sets_of_pupil("4B", "Sam Lee"), (std::vector<std::int64_t>{ids[1], ids[0]}));
  EXPECT_EQ(journal.pupil_of_set(ids[2])->pupil, "Zoë Ng");
}

TEST_F(ClassJournal, ScoresGoToTheirPupilsAndStayThroughANewList) {
  Journal journal(file());
  journal.add_class(class_4b(), false, 1);
  const std::vector<std::int64_t> ids =
      journal.add_all(std::vector{sheet_set(21), sheet_set(22, 25), sheet_set(23), sheet_set(24)});
  journal.link_pupils(
      std::vector<PupilLink>{{ids[0], "4B", "Sam Lee"}, {ids[1], "4B", "Sam Lee"}, {ids[2], "4B", "Ada Byron"}});
  // set_score returns the score it replaced, or nothing for a set's first. This set is scored
  // before ids[0] although its day is later, yet progress below lists sheet 21 first.
  EXPECT_EQ(journal.set_score({ids[1], 20, 185, "2026-09-21", 10}), std::nullopt);
  EXPECT_EQ(journal.set_score({ids[0], 12, std::nullopt, "2026-09-14", 11}), std::nullopt);
  const Score first_try{ids[2], 5, std::nullopt, "2026-09-14", 12};
  journal.set_score(first_try);
  EXPECT_EQ(journal.set_score({ids[2], 15, 200, "2026-09-14", 13}), first_try);
  journal.set_score({ids[3], 19, std::nullopt, "2026-09-14", 14});  // made for no pupil
  EXPECT_THROW(journal.set_score({999, 1, std::nullopt, "2026-09-14", 15}), JournalError);
  // Several at once are kept all or none.
  EXPECT_THROW(journal.set_scores(std::vector<Score>{{ids[3], 1, std::nullopt, "2026-09-15", 16},
                                                      {999, 1, std::nullopt, "2026-09-15", 16}}),
               JournalError);
  // The failed batch began with a good score of 1 for this set; 19 still standing shows that it
  // was not kept.
  EXPECT_EQ(journal.score_of(ids[3])->correct, 19);
  journal.set_scores(std::vector<Score>{{ids[3], 18, 90, "2026-09-15", 17}});
  EXPECT_EQ(journal.score_of(ids[3])->correct, 18);
  journal.set_score({ids[3], 19, std::nullopt, "2026-09-14", 14});

  std::vector<PupilProgress> progress = journal.progress("4b");
  ASSERT_EQ(progress.size(), 3u);
  // Progress goes by name, so Ada comes before Sam although the list has Sam first.
  EXPECT_EQ(progress[0].pupil.name, "Ada Byron");
  ASSERT_EQ(progress[0].scores.size(), 1u);
  EXPECT_EQ(progress[0].scores[0].score.correct, 15);
  EXPECT_EQ(progress[1].pupil.name, "Sam Lee");
  ASSERT_EQ(progress[1].scores.size(), 2u);
  EXPECT_EQ(progress[1].scores[0].sheet, 21);
  EXPECT_EQ(progress[1].scores[1].score, (Score{ids[1], 20, 185, "2026-09-21", 10}));
  // The problem count comes from the printed set, 25 here and not the usual 20.
  EXPECT_EQ(progress[1].scores[1].problems, 25);
  EXPECT_TRUE(progress[2].scores.empty());

  // A new list that leaves Ada off and spells Sam in capitals: Sam keeps his scores, and Ada's stay
  // in the journal, out of the list, until she is on a list again.
  journal.add_class({"4B", {{"SAM LEE", "3", false, ""}, {"Kim", "1", false, ""}}}, true, 2);
  progress = journal.progress("4B");
  ASSERT_EQ(progress.size(), 2u);
  // Kim now sorts first, so Sam is at index 1, under his new spelling.
  EXPECT_EQ(progress[1].pupil, (Pupil{"SAM LEE", "3", false, ""}));
  EXPECT_EQ(progress[1].scores.size(), 2u);
  EXPECT_EQ(journal.pupil_of_set(ids[2])->pupil, "Ada Byron");
  journal.add_class(class_4b(), true, 3);
  EXPECT_EQ(journal.progress("4B")[0].scores.size(), 1u);
  EXPECT_THROW(journal.progress("5C"), JournalError);
}

// A pupil is found by their name in any case and either composition, as a teacher types it.
TEST_F(ClassJournal, FindsAPupilWhateverTheCaseOrCompositionOfTheirName) {
  Journal journal(file());
  journal.add_class({"4B", {{"zoë ng", "1", false, ""}, {"Zoe Ng", "1", false, ""}}}, false, 1);
  const std::vector<std::int64_t> ids = journal.add_all(std::vector{sheet_set(31), sheet_set(32), sheet_set(33)});
  journal.link_pupils(std::vector<PupilLink>{{ids[0], "4B", "ZOË NG"}, {ids[1], "4B", "Zoe\u0308 Ng"}});
  journal.link_pupil(ids[2], "4B", "ZOE NG");
  for (const char* typed : {"ZOË NG", "zoë ng", "Zoë Ng", "ZOE\u0308 NG", "zoe\u0308 ng"}) {
    EXPECT_EQ(journal.sets_of_pupil("4B", typed), (std::vector<std::int64_t>{ids[1], ids[0]})) << typed;
  }
  EXPECT_EQ(journal.sets_of_pupil("4B", "zoe ng"), std::vector<std::int64_t>{ids[2]});
  EXPECT_EQ(journal.pupil_of_set(ids[0])->pupil, "zoë ng");
}

// A list that spells a pupil in another case or composition is still about them: they keep their
// sets and scores under the new spelling. A journal may hold names kept before they were composed.
TEST_F(ClassJournal, ANewListInAnotherSpellingKeepsThePupilsSets) {
  Journal journal(file());
  journal.add_class({"4B", {{"Zoe\u0308 Ng", "1", false, ""}, {"Ada", "2", false, ""}}}, false, 1);
  const std::int64_t id = journal.add(sheet_set(41));
  journal.link_pupil(id, "4B", "Zoë Ng");
  journal.set_score({id, 17, std::nullopt, "2026-09-14", 2});
  journal.add_class({"4B", {{"ZOË NG", "2", false, ""}, {"Ada", "2", false, ""}}}, true, 3);
  const std::vector<PupilProgress> progress = journal.progress("4B");
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress[1].pupil.name, "ZOË NG");
  ASSERT_EQ(progress[1].scores.size(), 1u);
  EXPECT_EQ(progress[1].scores[0].score.correct, 17);
  EXPECT_EQ(journal.sets_of_pupil("4B", "zoë ng"), std::vector<std::int64_t>{id});
  EXPECT_EQ(journal.pupil_of_set(id)->pupil, "ZOË NG");
}

// Progress lists a class as a person of the process's locale would.
TEST_F(ClassJournal, ListsProgressInTheOrderOfTheLocale) {
  ClassList list{"4B", {}};
  for (const char* name : kNamesOfFourLanguages) list.pupils.push_back({name, "1", false, ""});
  Journal(file()).add_class(list, false, 1);
  for (const LocaleOrder& c : kLocaleOrders) {
    ScopedEnvironment environment;
    environment.set_collation_locale(c.locale);
    std::vector<std::string> names;
    for (const PupilProgress& pupil : Journal(file()).progress("4B")) names.push_back(pupil.pupil.name);
    EXPECT_EQ(names, c.order) << c.locale;
  }
}

// A journal of the format before class lists: its sets stay, and classes go in beside them.
TEST_F(ClassJournal, BringsAThirdFormatJournalUpToDate) {
  {
    Journal journal(file());
    journal.add(sheet_set(7));
  }
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &database), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(database,
                         "DROP TABLE practice_preset; DROP TABLE practice_sheet; DROP TABLE score; DROP TABLE pupil_set; "
                         "DROP TABLE pupil; DROP TABLE class_list; DROP TABLE seed_reservation; DROP TABLE upkeep; "
                         "DROP TABLE sheet_code; DROP TABLE made_together; DROP TABLE submitted_answer; DROP TABLE submission; "
                         "DROP TABLE answer_sheet; DROP TABLE answer_opening; DROP TABLE written_digit; PRAGMA user_version = 3",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(database);
  Journal journal(file());
  EXPECT_EQ(journal.get(1)->set.printed, "SHEET # 7");
  journal.add_class(class_4b(), false, 1);
  journal.link_pupil(1, "4B", "Zoë Ng");
  EXPECT_EQ(journal.pupil_of_set(1)->pupil, "Zoë Ng");
}

}  // namespace
}  // namespace sumforge
