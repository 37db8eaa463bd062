#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "command/commands.h"
#include "command/score_command.h"
#include "command/testing/command_run.h"
#include "journal/journal.h"
#include "journal/teacher_accounts.h"
#include "runtime/calendar_day.h"
#include "printout/test_support.h"
#include "runtime/testing/scratch_files.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;

// Monday 2 September 2024 at noon, UTC: the same day in every time zone a school is in.
constexpr std::int64_t kMonday = 1725278400;

// A printed multiplication set with just enough text to be kept. For sheet 31 the text before KEY
// is 12 characters long, so key_offset is 12. Every set has the same printing time, which makes 2
// September the earliest day a score can have.
PrintedSet sheet_set(int sheet, int problems = 20) {
  PrintedSet set;
  set.time = kMonday;
  set.program = "WHOLE";
  set.parameters = {.operation = Operation::multiply, .first_digits = 2, .second_digits = 1, .problem_count = problems};
  set.seed = sheet;
  set.sheet = sheet;
  set.destination = "class.pdf";
  set.printed = "SHEET # " + std::to_string(sheet) + "\r\nKEY";
  set.key_offset = set.printed.find("KEY");
  return set;
}

// The rows differ on purpose: an empty print field that must read as normal, tiers out of order, a
// note on one pupil alone, and a name with a letter of two bytes, which would shift its row if
// widths were counted in bytes.
const char kClassFile[] =
    "name,tier,print,notes\n"
    "Sam Lee,2,large,front row\n"
    "Ada Byron,3,,\n"
    "Zoë Ng,1,normal,\n";

// The commands on a scratch journal, with a class list's file beside it.
class ClassCommands : public testing::Test {
 protected:
  void SetUp() override {
    // The commands find the journal through this setting. The accounts file is looked for beside
    // it, so that one is in the scratch directory too.
    settings_["SUMFORGE_JOURNAL"] = journal_file().string();
    write_file(csv(), kClassFile);
  }

  fs::path journal_file() const { return scratch_.path() / "state" / "journal.sqlite"; }
  fs::path csv() const { return scratch_.path() / "4b.csv"; }

  using Result = CommandRun;

  Result run(std::vector<std::string> arguments) { return run_command(arguments, settings_); }

  // Class 4B, and sheets 31 to 34 for Sam and Ada, 35 for Sam and 36 for nobody, and two sets of
  // sheet 40.
  std::vector<std::int64_t> printed_for_4b() {
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns one.
    EXPECT_EQ(run({"class", "add", "4B", csv()}).status, 0);
    Journal journal(journal_file());
    std::vector<PrintedSet> sets;
    // Sheet 35 has 25 problems where the others have 20, so a score has to be shown against its
    // own sheet's count.
    for (int sheet : {31, 32, 33, 34, 35, 36, 40, 40}) sets.push_back(sheet_set(sheet, sheet == 35 ? 25 : 20));
    const std::vector<std::int64_t> ids = journal.add_all(sets);
    // Sheet 32 is Ada's and 31, 33, 34 and 35 are Sam's. Sheet 36 and both sets of 40 stay without
    // a pupil.
    journal.link_pupils(std::vector<PupilLink>{{ids[0], "4B", "Sam Lee"},
                                               {ids[1], "4B", "Ada Byron"},
                                               {ids[2], "4B", "Sam Lee"},
                                               {ids[3], "4B", "Sam Lee"},
                                               {ids[4], "4B", "Sam Lee"}});
    return ids;
  }

  ScratchDirectory scratch_;
  std::map<std::string, std::string> settings_;
};

TEST_F(ClassCommands, AddsListsAndShowsAClass) {
  Result added = run({"class", "add", "4B", csv()});
  EXPECT_EQ(added.status, 0) << added.errors;
  EXPECT_EQ(added.out, "class 4B kept: 3 pupils, tiers 1, 2, 3, 1 in large print\n");
  EXPECT_EQ(run({"class", "show", "4b"}).out,
            "class 4B, teacher -\n"
            "NAME       TIER  PRINT   NOTES\n"
            "Sam Lee    2     large   front row\n"
            "Ada Byron  3     normal\n"
            "Zoë Ng     1     normal\n");
  Result list = run({"class", "list"});
  ASSERT_EQ(list.status, 0);
  EXPECT_TRUE(list.out.starts_with("CLASS  PUPILS  ADDED                TEACHER\n4B     3       20")) << list.out;
  EXPECT_TRUE(list.out.ends_with("  -\n")) << list.out;

  write_file(csv(), "name,tier,print,notes\nKim,1,,\n");
  Result again = run({"class", "add", "4B", csv()});
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.errors,
            "sumforge: class 4B is kept already: --force replaces its list (its pupils keep their sheets and scores "
            "by name)\n");
  EXPECT_EQ(run({"class", "add", "4B", csv(), "--force"}).out,
            "class 4B replaced: 1 pupil, tiers 1, 0 in large print\n");
  EXPECT_EQ(run({"class", "show", "4B"}).out, "class 4B, teacher -\nNAME  TIER  PRINT   NOTES\nKim   1     normal\n");
}

TEST_F(ClassCommands, ABadFileKeepsNothingAndSaysWhere) {
  write_file(csv(), "name,tier,print,notes\nSam,1,,\nAda,x y,,\n");
  Result refused = run({"class", "add", "4B", csv()});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.errors, "sumforge: " + csv().string() +
                                ": line 3, column 5: the tier \"x y\" is not: 1 to 32 letters and digits, as 1, 2, 3; "
                                "no class was kept\n");
  EXPECT_EQ(run({"class", "list"}).out, "CLASS  PUPILS  ADDED                TEACHER\n");
  EXPECT_EQ(run({"class", "show", "4B"}).status, 2);

  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string errors;
  } cases[] = {
      {{"class", "add", "..", csv()}, 2, "sumforge: class add ..: a class's name does not start with a dot\n"},
      {{"class", "add", " 4B", csv()},
       2,
       "sumforge: class add  4B: a class's name is 1 to 40 characters, with no blanks around them, as 4B or \"Year 3 "
       "Oak\"\n"},
      {{"class", "add", "4B", (scratch_.path() / "missing.csv").string()},
       2,
       "sumforge: " + (scratch_.path() / "missing.csv").string() + ": No such file or directory\n"},
      {{"class", "add", "4B", scratch_.path().string()},
       2,
       "sumforge: " + scratch_.path().string() + ": not a regular file\n"},
  };
  for (const auto& c : cases) {
    Result result = run(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.errors;
    EXPECT_EQ(result.errors, c.errors);
  }
}

TEST_F(ClassCommands, TakesAClassOfTwoHundred) {
  std::string file = "name,tier,print,notes\n";
  for (int number = 1; number <= 200; ++number) file += "Pupil " + std::to_string(number) + ",1,,\n";
  write_file(csv(), file);
  EXPECT_EQ(run({"class", "add", "Hall", csv()}).out, "class Hall kept: 200 pupils, tiers 1, 0 in large print\n");
  Result shown = run({"class", "show", "Hall"});
  // The title line, the headings and one line for each of the 200 pupils.
  EXPECT_EQ(std::count(shown.out.begin(), shown.out.end(), '\n'), 202);
}

// A class is given only to an account that exists; list and show say whose it is.
TEST_F(ClassCommands, GivesAClassToATeachersAccount) {
  Result unknown = run({"class", "add", "4B", csv(), "--teacher", "ada"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.errors, "sumforge: --teacher ada: no such account; sumforge teacher list lists them\n");
  EXPECT_FALSE(Journal(journal_file()).class_list("4B"));

  TeacherAccounts(teachers_file_beside(journal_file()), TeacherAccounts::Opening::make_missing)
      .add("ada", "correct horse");
  TeacherAccounts(teachers_file_beside(journal_file()), TeacherAccounts::Opening::existing).add("bob", "battery staple");
  EXPECT_EQ(run({"class", "add", "4B", csv(), "--teacher", "ada"}).out,
            "class 4B kept: 3 pupils, tiers 1, 2, 3, 1 in large print, teacher ada\n");
  EXPECT_TRUE(run({"class", "list"}).out.ends_with("  ada\n"));
  Result replaced = run({"class", "add", "4B", csv(), "--force"});
  EXPECT_TRUE(replaced.out.starts_with("class 4B replaced"));
  EXPECT_EQ(replaced.errors, "") << "still ada's: it shows on her page";
  EXPECT_TRUE(run({"class", "show", "4B"}).out.starts_with("class 4B, teacher ada\n")) << "replaced, still ada's";

  EXPECT_EQ(run({"class", "owner", "4b", "bob"}).out, "class 4B: teacher bob\n");
  EXPECT_EQ(Journal(journal_file()).class_teacher("4B"), "bob");
  // A login in another case is the account's, as the account spells it, so that it shows on their page.
  EXPECT_EQ(run({"class", "owner", "4B", "ADA"}).out, "class 4B: teacher ada\n");
  EXPECT_EQ(Journal(journal_file()).class_teacher("4B"), "ada");
  EXPECT_TRUE(run({"class", "add", "3A", csv(), "--teacher", "Bob"}).out.ends_with(", teacher bob\n"));
  EXPECT_EQ(Journal(journal_file()).class_teacher("3A"), "bob");
  EXPECT_EQ(run({"class", "owner", "4B", "eve"}).status, 2);
  Result missing = run({"class", "owner", "5C", "bob"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.errors, "sumforge: no class 5C in the journal (class list shows those kept)\n");
}

// With accounts, a class of no teacher shows to no one on the page: the command says so, and how
// to give it one; kept all the same, as the command line and its reports still reach it.
TEST_F(ClassCommands, AClassOfNoTeacherIsToldWhileAccountsExist) {
  Result before_accounts = run({"class", "add", "4B", csv()});
  EXPECT_EQ(before_accounts.status, 0);
  EXPECT_EQ(before_accounts.errors, "") << "with no accounts the page shows every class";

  TeacherAccounts(teachers_file_beside(journal_file()), TeacherAccounts::Opening::make_missing)
      .add("ada", "correct horse");
  Result unowned = run({"class", "add", "3A", csv()});
  EXPECT_EQ(unowned.status, 0);
  EXPECT_TRUE(unowned.out.starts_with("class 3A kept: 3 pupils"));
  EXPECT_EQ(unowned.errors,
            "sumforge: class 3A has no teacher, so it shows to no one on the page: sumforge class owner 3A LOGIN "
            "gives it to a teacher's account (or add it with --teacher)\n");
  EXPECT_TRUE(Journal(journal_file()).class_list("3A"));
  EXPECT_EQ(run({"class", "add", "2C", csv(), "--teacher", "ada"}).errors, "");
}

TEST_F(ClassCommands, ScoresASheetForItsPupil) {
  const std::vector<std::int64_t> ids = printed_for_4b();
  Result scored = run({"score", "31", "18", "--time", "3:05", "--on", "2024-09-02"});
  EXPECT_EQ(scored.status, 0) << scored.errors;
  EXPECT_EQ(scored.out, "sheet # 31, set " + std::to_string(ids[0]) + " (Sam Lee, 4B): 18/20 in 3:05 on 2024-09-02\n");
  // A second score for the same set takes the place of the first, and the answer quotes the old
  // one. The old time is not carried over: the new score was given none.
  EXPECT_EQ(run({"score", "31", "19", "--on", "2024-09-03"}).out,
            "sheet # 31, set " + std::to_string(ids[0]) +
                " (Sam Lee, 4B): 19/20 on 2024-09-03, in place of 18/20 in 3:05 on 2024-09-02\n");
  // Nobody is linked to sheet 36, so the answer has no name in brackets; the score is kept all the
  // same.
  EXPECT_EQ(run({"score", "36", "20", "--on", "2024-09-02"}).out,
            "sheet # 36, set " + std::to_string(ids[5]) + ": 20/20 on 2024-09-02\n");
  // Two sets have sheet 40, so --set must say which. The score is then read from the journal to
  // see that it went to that set.
  EXPECT_EQ(run({"score", "40", "7", "--set", std::to_string(ids[7]), "--on", "2024-09-02"}).status, 0);
  EXPECT_EQ(Journal(journal_file()).score_of(ids[7])->correct, 7);
}

TEST_F(ClassCommands, RefusesAScoreThatCannotBe) {
  const std::vector<std::int64_t> ids = printed_for_4b();
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string errors;
  } cases[] = {
      {{"score", "31", "21"}, 2, "sumforge: 21 correct: sheet # 31 has 20 problems\n"},
      {{"score", "99", "5"}, 2, "sumforge: no set in the journal has sheet # 99\n"},
      {{"score", "40", "5", "--set", "1"}, 2, "sumforge: set 1 does not have sheet # 40\n"},
      {{"score", "40", "5", "--set", "x"}, 2, "sumforge: --set x is not a set's ID as log shows it\n"},
      {{"score", "31", "5", "--time", "3:5"}, 2, "sumforge: --time 3:5: a time as M:SS, as 3:05, up to 599:59\n"},
      {{"score", "31", "5", "--time", "600:00"}, 2, "sumforge: --time 600:00: a time as M:SS, as 3:05, up to 599:59\n"},
      {{"score", "31", "5", "--on", "2024-02-30"}, 2, "sumforge: --on 2024-02-30: a day as YYYY-MM-DD\n"},
      {{"score", "31", "5", "--on", "9999-01-01"}, 2, "sumforge: --on 9999-01-01: that day is still to come\n"},
      {{"score", "31", "5", "--on", "2024-09-01"},
       2,
       "sumforge: no set with sheet # 31 was printed on or before 2024-09-01\n"},
      {{"score", "31", "-1"}, 2, ""},
  };
  for (const auto& c : cases) {
    Result result = run(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments[2];
    if (!c.errors.empty()) {
      EXPECT_EQ(result.errors, c.errors);
    }
  }
  // A sheet number that several sets have: they are listed, to be chosen among.
  Result shared = run({"score", "40", "5"});
  EXPECT_EQ(shared.status, 2);
  EXPECT_TRUE(shared.errors.starts_with("sumforge: 2 sets printed on or before " + local_today() +
                                        " have sheet # 40: give its code, or choose one with --set ID\nID "))
      << shared.errors;
  EXPECT_NE(shared.errors.find("\n" + std::to_string(ids[6]) + " "), std::string::npos);
  EXPECT_NE(shared.errors.find("\n" + std::to_string(ids[7]) + " "), std::string::npos);
  Journal journal(journal_file());
  for (std::int64_t id : ids) EXPECT_FALSE(journal.score_of(id)) << id;
}

// A sheet is named by its code, in either case, or by its number among the sets printed by the day
// it was done, the newest first; only those still several are asked about.
TEST_F(ClassCommands, ScoresASheetByItsCodeOrByTheNumberPrintedByThatDay) {
  constexpr std::int64_t kWeek = 7 * 24 * 3600;
  Journal journal(journal_file());
  PrintedSet later = sheet_set(874);
  later.time = kMonday + kWeek;
  PrintedSet latest = sheet_set(874);
  latest.time = kMonday + 2 * kWeek;
  const std::vector<std::int64_t> ids = journal.add_all(std::vector<PrintedSet>{sheet_set(874), later, latest});

  Result first = run({"score", "874", "5", "--on", "2024-09-05"});
  EXPECT_EQ(first.status, 0) << first.errors;
  EXPECT_EQ(journal.score_of(ids[0])->correct, 5) << "the one printed by then";
  const Result shared = run({"score", "874", "6", "--on", "2024-09-12"});
  EXPECT_EQ(shared.status, 2);
  EXPECT_TRUE(shared.errors.starts_with(
      "sumforge: 2 sets printed on or before 2024-09-12 have sheet # 874: give its code, or choose one with --set ID\n"))
      << shared.errors;
  EXPECT_LT(shared.errors.find("\n" + std::to_string(ids[1]) + " "), shared.errors.find("\n" + std::to_string(ids[0]) + " "))
      << "newest first:\n" << shared.errors;
  EXPECT_EQ(shared.errors.find("\n" + std::to_string(ids[2]) + " "), std::string::npos) << "printed after that day";
  EXPECT_FALSE(journal.score_of(ids[1]));

  const std::string code = journal.get(ids[1])->set.code;
  std::string typed = code;
  std::transform(typed.begin(), typed.end(), typed.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
  Result by_code = run({"score", typed, "9", "--time", "2:10", "--on", "2024-09-12"});
  EXPECT_EQ(by_code.status, 0) << by_code.errors;
  EXPECT_EQ(by_code.out, "sheet # 874, set " + std::to_string(ids[1]) + ": 9/20 in 2:10 on 2024-09-12\n");
  EXPECT_EQ(journal.score_of(ids[1])->correct, 9);

  const struct {
    std::vector<std::string> arguments;
    std::string errors;
  } refused[] = {
      {{"score", "ZZZZZZ", "5"}, "sumforge: no set in the journal has code ZZZZZZ\n"},
      {{"score", code, "5", "--on", "2024-09-05"}, "sumforge: --on 2024-09-05: sheet # 874 was printed on 2024-09-09\n"},
      {{"score", code, "5", "--set", std::to_string(ids[1])}, "sumforge: --set goes with a sheet number, not a code\n"},
      {{"score", "K7QF30", "5"},
       "sumforge: SHEET K7QF30: a sheet's code (6 of 23456789ABCDEFGHJKMNPQRSTUVWXYZ) or its number, 0 to 999\n"},
      {{"score", "1000", "5"},
       "sumforge: SHEET 1000: a sheet's code (6 of 23456789ABCDEFGHJKMNPQRSTUVWXYZ) or its number, 0 to 999\n"},
      {{"score", "874", "5", "--on", "2024-09-01"}, "sumforge: no set with sheet # 874 was printed on or before 2024-09-01\n"},
  };
  for (const auto& c : refused) {
    const Result result = run(c.arguments);
    EXPECT_EQ(result.status, 2) << c.arguments[1];
    EXPECT_EQ(result.errors, c.errors);
  }
  EXPECT_EQ(journal.score_of(ids[1])->correct, 9) << "a refused score changes nothing";
  EXPECT_FALSE(journal.score_of(ids[2]));
}

// reprint --code gives the set the code names, as its ID would.
TEST_F(ClassCommands, ReprintsTheSetACodeNames) {
  Journal journal(journal_file());
  const std::vector<std::int64_t> ids = journal.add_all(std::vector<PrintedSet>{sheet_set(41), sheet_set(42)});
  const std::string code = journal.get(ids[1])->set.code;
  const fs::path by_code = scratch_.path() / "by-code.prn";
  const fs::path by_id = scratch_.path() / "by-id.prn";
  ASSERT_EQ(run({"reprint", "--code", code, "--key", "-o", by_code.string()}).status, 0);
  ASSERT_EQ(run({"reprint", std::to_string(ids[1]), "--key", "-o", by_id.string()}).status, 0);
  EXPECT_EQ(read_file(by_code), read_file(by_id));
  EXPECT_NE(read_file(by_code).find("KEY"), std::string::npos);
  const Result unknown = run({"reprint", "--code", "ZZZZZZ"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.errors, "sumforge: no set in the journal has code ZZZZZZ\n");
  EXPECT_EQ(run({"reprint", "--code", code, "--sheet", "42"}).status, 2);
}

// Each pupil's sheet has its code, printed on it, journaled and in the dump with the pupil's name.
TEST_F(ClassCommands, MakesEachPupilsSheetWithItsCodeInThePdfTheJournalAndTheDump) {
  ASSERT_EQ(run({"class", "add", "4B", csv()}).status, 0);
  const fs::path sheets = scratch_.path() / "4b.pdf";
  const fs::path dump = scratch_.path() / "4b.json";
  const Result made = run({"make", "--class", "4B", "--preset", "drill-bonds-to-10", "-o", sheets.string(), "--dump",
                           dump.string()});
  ASSERT_EQ(made.status, 0) << made.errors;
  EXPECT_NE(made.out.find("Dump: " + dump.string() + "\n"), std::string::npos) << made.out;
  const std::string json = read_file(dump);
  const std::string text = run_program("pdftotext", {sheets.string(), "-"});
  Journal journal(journal_file());
  const std::vector<JournalEntry> entries = journal.list();
  ASSERT_EQ(entries.size(), 3U);
  for (const JournalEntry& entry : entries) {
    const std::string pupil = journal.pupil_of_set(entry.id)->pupil;
    EXPECT_NE(json.find("{\"sheet\": " + std::to_string(entry.set.sheet) + ", \"code\": \"" + entry.set.code +
                        "\", \"pupil\": \"" + pupil + "\", \"problems\""),
              std::string::npos)
        << pupil << " in " << json;
    EXPECT_NE(text.find("Sheet " + std::to_string(entry.set.sheet) + " \u00b7 Code " + entry.set.code),
              std::string::npos)
        << pupil;
  }
  EXPECT_EQ(run({"make", "--class", "4B", "--preset", "drill-bonds-to-10", "-o", sheets.string(), "--dump",
                 sheets.string()})
                .status,
            2)
      << "the dump goes apart from the sheets";
}

// --language writes every pupil's sheet in that language, and the journal keeps it so: a reprint
// is in the same language.
TEST_F(ClassCommands, MakesTheClassesSheetsInTheLanguageGiven) {
  ASSERT_EQ(run({"class", "add", "4B", csv()}).status, 0);
  const fs::path sheets = scratch_.path() / "4b.pdf";
  const Result made =
      run({"make", "--class", "4B", "--preset", "drill-bonds-to-10", "--language", "de", "-o", sheets.string()});
  ASSERT_EQ(made.status, 0) << made.errors;
  const std::string text = run_program("pdftotext", {sheets.string(), "-"});
  EXPECT_NE(text.find("Klasse"), std::string::npos) << text;
  EXPECT_EQ(text.find("Class"), std::string::npos) << text;
  const fs::path again = scratch_.path() / "again.pdf";
  ASSERT_EQ(run({"reprint", "--pupil", "Ada Byron", "--last", "--worksheet", "-o", again.string()}).status, 0);
  const std::string reprinted = run_program("pdftotext", {again.string(), "-"});
  EXPECT_NE(reprinted.find("Klasse"), std::string::npos) << reprinted;
  EXPECT_NE(reprinted.find("Ada Byron"), std::string::npos) << reprinted;

  const Result refused =
      run({"make", "--class", "4B", "--preset", "drill-bonds-to-10", "--language", "it", "-o", sheets.string()});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.errors, "sumforge: --language it: en, de, fr, es or nl\n");
}

TEST_F(ClassCommands, ProgressIsATablePerPupil) {
  printed_for_4b();
  for (const std::vector<std::string>& score :
       {std::vector<std::string>{"31", "12", "--on", "2024-09-03", "--time", "4:10"},
        {"33", "15", "--on", "2024-09-10"},
        {"34", "17", "--on", "2024-09-17", "--time", "3:30"},
        {"35", "24", "--on", "2024-09-24", "--time", "2:58"},
        {"32", "19", "--on", "2024-09-04"}}) {
    std::vector<std::string> arguments = {"score"};
    arguments.insert(arguments.end(), score.begin(), score.end());
    ASSERT_EQ(run(arguments).status, 0);
  }
  Result progress = run({"progress", "--class", "4b"});
  EXPECT_EQ(progress.status, 0) << progress.errors;
  EXPECT_EQ(progress.out,
            "Ada Byron (tier 3)\n"
            "  DATE        SHEET  CORRECT  TIME\n"
            "  2024-09-04  32     19/20\n"
            "\n"
            "Sam Lee (tier 2, large print)\n"
            "  DATE        SHEET  CORRECT  TIME\n"
            "  2024-09-03  31     12/20    4:10\n"
            "  2024-09-10  33     15/20\n"
            "  2024-09-17  34     17/20    3:30\n"
            "  2024-09-24  35     24/25    2:58\n"
            "\n"
            "Zoë Ng (tier 1)\n"
            "  no scores yet\n");
  EXPECT_EQ(run({"progress", "--class", "5C"}).errors,
            "sumforge: no class 5C in the journal (class list shows those kept)\n");

  // The charts: a page with each pupil's name, the weeks of their scores and the scale.
  const fs::path pdf = scratch_.path() / "progress.pdf";
  Result charted = run({"progress", "--class", "4B", "--pdf", pdf.string()});
  ASSERT_EQ(charted.status, 0) << charted.errors;
  EXPECT_EQ(charted.out, pdf.string() + "\n");
  EXPECT_EQ(pdf_page_count(pdf), 1);
  const std::string text = run_program("pdftotext", {pdf.string(), "-"});
  for (const char* shown : {"Class 4B: correct over the weeks", "Sam Lee", "tier 2, large print", "Ada Byron", "Zoë Ng",
                            "no scores yet", "2 Sep", "9 Sep", "16 Sep", "23 Sep", "0 %", "50 %", "100 %"}) {
    EXPECT_NE(text.find(shown), std::string::npos) << shown << " in:\n" << text;
  }
  // A name too long for its chart's width is cut with an ellipsis, not drawn over its neighbour.
  write_file(csv(), "name,tier,print,notes\nAlexandria Bartholomew-Featherstonehaugh Wolfeschlegelsteinhaus,1,,\n");
  ASSERT_EQ(run({"class", "add", "Long", csv()}).status, 0);
  ASSERT_EQ(run({"progress", "--class", "Long", "--pdf", pdf.string()}).status, 0);
  EXPECT_NE(run_program("pdftotext", {pdf.string(), "-"}).find("Alexandria Bartholomew-Featherstone\u2026\n"),
            std::string::npos);
  settings_["SUMFORGE_PAPER"] = "legal";
  EXPECT_EQ(run({"progress", "--class", "4B", "--pdf", pdf.string()}).status, 2);
}

// A pupil's data, and a class's end: what each says, and the refusals that change nothing.
TEST_F(ClassCommands, ExportsAndErasesAPupilAndRetiresAClass) {
  const std::vector<std::int64_t> ids = printed_for_4b();
  Journal(journal_file()).set_score({ids[0], 18, std::nullopt, "2024-09-02", kMonday});
  const Result exported = run({"pupil", "export", "SAM LEE", "--class", "4b"});
  ASSERT_EQ(exported.status, 0) << exported.errors;
  EXPECT_NE(exported.out.find("\"notes\": \"front row\""), std::string::npos) << exported.out;
  EXPECT_NE(exported.out.find("\"correct\": 18"), std::string::npos) << exported.out;

  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"pupil", "export", "Nobody", "--class", "4B"}, "no pupil Nobody in class 4B (class show lists them)"},
      {{"pupil", "erase", "Sam Lee", "--class", "5C"}, "no class 5C in the journal"},
      {{"pupil", "erase", "Sam Lee"}, "--class is required"},
      {{"class", "retire", "5C"}, "no class 5C in the journal"},
      {{"class", "names", "4B", "Initials"}, "--names Initials: full, initials or number"},
      {{"class", "names", "5C", "number"}, "no class 5C in the journal"},
      {{"class", "add", "5C", "4b.csv", "--names", "first"}, "--names first: full, initials or number"},
  };
  for (const auto& [arguments, reason] : refused) {
    const Result answer = run(arguments);
    EXPECT_EQ(answer.status, 2) << arguments[1];
    EXPECT_NE(answer.errors.find(reason), std::string::npos) << answer.errors;
  }
  EXPECT_EQ(Journal(journal_file()).classes().size(), 1u);

  const Result erased = run({"pupil", "erase", "sam lee", "--class", "4B"});
  ASSERT_EQ(erased.status, 0) << erased.errors;
  EXPECT_EQ(erased.out, "Sam Lee erased from class 4B: name and notes, 4 sheets kept with no name, 1 score deleted\n");
  EXPECT_EQ(run({"class", "names", "4b", "initials"}).out, "class 4B: sheets print each pupil's initials\n");
  const Result retired = run({"class", "retire", "4B"});
  ASSERT_EQ(retired.status, 0) << retired.errors;
  EXPECT_EQ(retired.out,
            "Ada Byron erased from class 4B: name and notes, 1 sheet kept with no name, 0 scores deleted\n"
            "Zoë Ng erased from class 4B: name and notes, 0 sheets kept with no name, 0 scores deleted\n"
            "class 4B retired: 2 pupils erased\n");
  EXPECT_TRUE(Journal(journal_file()).classes().empty());
  EXPECT_EQ(Journal(journal_file()).list().size(), ids.size());
}

}  // namespace
}  // namespace sumforge
