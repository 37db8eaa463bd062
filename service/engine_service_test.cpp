#include "service/engine_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <functional>
#include <future>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <utility>

#include "journal/class_list.h"
#include "journal/journal.h"
#include "journal/teacher_accounts.h"
#include "printout/test_support.h"
#include "runtime/calendar_day.h"
#include "service/journal_access.h"
#include "service/set_size.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;

// Googletest builds a new fixture for each test, so the journal, settings and error text of one
// test never reach another.
class EngineService : public testing::Test {
 protected:
  // The lookup holds `this` and searches the map at the time of the call, so a setting changed in
  // a test body counts from the service's next lookup.
  EngineService()
      : service_(
            [this](std::string_view name) -> std::optional<std::string> {
              // The map has no transparent comparison, so the view must become a std::string to be
              // found. find() leaves an unset name unset; operator[] would insert it as an empty
              // string, which is not the same as no setting.
              auto found = settings_.find(std::string(name));
              return found == settings_.end() ? std::nullopt : std::optional<std::string>(found->second);
            },
            errors_) {
    settings_["SUMFORGE_JOURNAL"] = (scratch_.path() / "journal.sqlite").string();
  }

  // The page count of a PDF held in memory.
  int pages_of(const std::string& pdf) {
    // One file name serves every call, so each PDF overwrites the one before; keep the count, not
    // the file.
    const fs::path file = scratch_.path() / "read.pdf";
    write_file(file, pdf);
    return pdf_page_count(file);
  }

  // The order of the members matters: the service keeps a reference to errors_ and a lookup into
  // settings_, so it is declared last, built after them and destroyed before them.
  ScratchDirectory scratch_;
  std::map<std::string, std::string> settings_;
  std::ostringstream errors_;
  EngineWorksheetService service_;
};

// A valid order for 24 division problems. Each copy fills two pupil pages and one key page, so
// division(3) gives 6 and 3 pages.
ClassSetOrder division(int copies) {
  return {.parameters = {Operation::divide, 4, 2, 0, 24}, .copies = copies, .owner_heading = "Hillside Primary School"};
}

TEST_F(EngineService, ChecksWhatTheQuestionsAccept) {
  struct Case {
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(ClassSetOrder&);
    std::string field;  // empty: accepted
    std::string message;
  } cases[] = {
      {[](ClassSetOrder&) {}, "", ""},
      {[](ClassSetOrder& r) { r.exercise = "fractions"; }, "program", "Numbers: whole or decimals"},
      {[](ClassSetOrder& r) { r.paper = "legal"; }, "paper", "Paper: letter or a4"},
      {[](ClassSetOrder& r) { r.parameters.first_digits = 5; }, "first_digits", "Digits of the first number: 2 to 4"},
      {[](ClassSetOrder& r) { r.parameters.second_digits = 5; }, "second_digits",
       "Digits of the second number: 1 to 4 for this exercise"},
      {[](ClassSetOrder& r) {
         // The exercise changes as well, so that 3 places are judged by the range for decimals, 1
         // to 2.
         r.exercise = "decimals";
         r.parameters.decimal_places = 3;
       },
       "places", "Decimal places: 1 to 2 for this exercise"},
      {[](ClassSetOrder& r) { r.parameters.problem_count = 25; }, "problems", "Problems: a multiple of 3 from 3 to 99"},
      {[](ClassSetOrder& r) { r.copies = 501; }, "copies", "Sheets: 1 to 500"},
  };
  for (const Case& refused : cases) {
    // A new order for each row keeps one row's change from spoiling the next.
    ClassSetOrder request = division(1);
    refused.change(request);
    const std::optional<Refusal> found = service_.check(request);
    // An accepted order has no Refusal; value_or turns that into one with empty texts, so the
    // first row is compared like the others.
    EXPECT_EQ(found.value_or(Refusal{}).field, refused.field) << refused.message;
    EXPECT_EQ(found.value_or(Refusal{}).message, refused.message);
  }
}

TEST_F(EngineService, MakesPdfsJournalsEverySetAndReprintsItForItsTeacherOnly) {
  const MadeSet made = service_.make(division(3), "ms.khan");
  ASSERT_EQ(made.sheet_numbers.size(), 3U);
  EXPECT_EQ(std::set<int>(made.sheet_numbers.begin(), made.sheet_numbers.end()).size(), 3U);
  EXPECT_EQ(pages_of(made.pupils_pdf), 6);
  EXPECT_EQ(pages_of(made.keys_pdf), 3);
  service_.make(division(1), "mr.lee");

  const std::vector<RecentSet> recent = service_.sets({"ms.khan", std::nullopt, 0, 2});
  ASSERT_EQ(recent.size(), 1U) << "a set made together is one row";
  EXPECT_EQ(recent[0].sheet_numbers, made.sheet_numbers);
  EXPECT_EQ(recent[0].sheet_number, made.sheet_numbers[0]);
  EXPECT_EQ(recent[0].exercise, "whole divide");
  EXPECT_EQ(service_.sets({"ms.khan", std::nullopt, 1, 5}).size(), 0U) << "the page after";
  EXPECT_EQ(service_.sets({"ms.khan", made.sheet_numbers[2], 0, 5}).size(), 1U) << "found by any of its sheets";
  const std::vector<RecentSet> everyone = service_.sets({std::nullopt, std::nullopt, 0, 10});
  ASSERT_EQ(everyone.size(), 2U) << "without accounts, every set";
  EXPECT_EQ(everyone[0].sheet_numbers.size(), 1U) << "newest first";

  Journal journal(settings_["SUMFORGE_JOURNAL"]);
  EXPECT_EQ(journal.list({.teacher = "ms.khan"}).size(), 3U);
  const Reprinted key = service_.reprint(recent[0].id, true, "ms.khan");
  ASSERT_EQ(key.outcome, Reprinted::Outcome::done);
  EXPECT_EQ(key.sheet_number, made.sheet_numbers[0]);
  EXPECT_EQ(pages_of(key.pdf), 1);
  EXPECT_EQ(pages_of(service_.reprint(recent[0].id, false, std::nullopt).pdf), 2);
  EXPECT_EQ(service_.reprint(recent[0].id, true, "mr.lee").outcome, Reprinted::Outcome::no_such_set);
  EXPECT_EQ(service_.reprint(99, true, std::nullopt).outcome, Reprinted::Outcome::no_such_set);

  // A set whose printing ended in its key has its worksheet to reprint, and no key; one whose
  // printing ended in its worksheet has neither: the rule of reprint --worksheet.
  PrintedSet unfinished = journal.get(recent[0].id)->set;
  unfinished.code.clear();  // another sheet, with a code of its own
  unfinished.printed.resize(unfinished.key_offset + 3);
  unfinished.finished = false;
  const std::int64_t id = journal.add(unfinished);
  EXPECT_EQ(service_.reprint(id, true, "ms.khan").outcome, Reprinted::Outcome::not_printed);
  EXPECT_EQ(service_.reprint(id, false, "ms.khan").outcome, Reprinted::Outcome::done);
  EXPECT_EQ(service_.reprint_set(id, true, "ms.khan").outcome, Reprinted::Outcome::not_printed);
  PrintedSet cut_short = unfinished;
  cut_short.printed.resize(cut_short.key_offset / 2);
  cut_short.key_offset = cut_short.printed.size();
  const std::int64_t cut_short_id = journal.add(cut_short);
  EXPECT_EQ(service_.reprint(cut_short_id, false, "ms.khan").outcome, Reprinted::Outcome::not_printed);
  EXPECT_EQ(service_.reprint(cut_short_id, true, "ms.khan").outcome, Reprinted::Outcome::not_printed);
  EXPECT_EQ(errors_.str(), "");
}

// An order of two sections whose problem counts stay at their defaults, 20 problems on the sheet
// in all. Of the dividends 12 to 96, 15 divide evenly by 6, 12 by 7 and 11 by 8: 38 exact
// divisions.
PracticeOrder mixed_review(int copies) {
  practice::Section additions;
  additions.first = practice::digits_operand(3);
  additions.second = practice::digits_operand(3);
  additions.regroup = practice::Regrouping::none;
  practice::Section divisions;
  divisions.operations = {Operation::divide};
  divisions.first = practice::range_operand(12, 96);
  divisions.second = practice::range_operand(6, 8);
  PracticeOrder order;
  order.description = {practice::SheetKind::arithmetic, "Mixed review", practice::PrintSize::normal,
                       {additions, divisions}};
  order.copies = copies;
  order.owner_heading = "Hillside Primary School";
  return order;
}

TEST_F(EngineService, MakesPracticeSetsThatListAndReprintForTheirTeacherOnly) {
  settings_["SUMFORGE_PAPER"] = "a4";
  const PracticeOrder defaults = service_.practice_defaults();
  EXPECT_EQ(defaults.paper, Paper::a4);
  EXPECT_EQ(defaults.description.sections.size(), 1U);
  EXPECT_EQ(service_.practice_check(defaults), std::nullopt);
  PracticeOrder narrow = mixed_review(1);
  narrow.description.sections[1].problems = 120;
  EXPECT_NE(service_.practice_check(narrow).value_or("").find("different problems; the sheet asks for 120"),
            std::string::npos);
  EXPECT_TRUE(service_.practice_preview(mixed_review(1), 60).starts_with("\x89PNG"));

  const MadeSet made = std::get<MadeSet>(service_.make_practice(mixed_review(2), "ms.khan", {}));
  ASSERT_EQ(made.sheet_numbers.size(), 2U);
  EXPECT_NE(made.sheet_numbers[0], made.sheet_numbers[1]);
  EXPECT_TRUE(made.journaled) << errors_.str();
  EXPECT_EQ(pages_of(made.pupils_pdf), 2);
  EXPECT_EQ(pages_of(made.keys_pdf), 2);
  service_.make(division(1), "ms.khan");

  const std::vector<RecentSet> listed = service_.sets({"ms.khan", std::nullopt, 0, 5});
  ASSERT_EQ(listed.size(), 2U);
  EXPECT_EQ(listed[0].exercise, "whole divide");
  EXPECT_EQ(listed[1].exercise, "practice: Mixed review");
  EXPECT_EQ(listed[1].sheet_numbers, made.sheet_numbers);
  EXPECT_EQ(listed[1].parameters.problem_count, 20);
  const Reprinted key = service_.reprint(listed[1].id, true, "ms.khan");
  ASSERT_EQ(key.outcome, Reprinted::Outcome::done);
  EXPECT_EQ(key.sheet_number, made.sheet_numbers[0]);
  EXPECT_EQ(pages_of(key.pdf), 1);
  EXPECT_EQ(service_.reprint(listed[1].id, false, "ms.khan").outcome, Reprinted::Outcome::done);
  // The page's sheets print the codes the journal keeps for them.
  const fs::path pdf = scratch_.path() / "made.pdf";
  write_file(pdf, made.pupils_pdf);
  const std::string text = run_program("pdftotext", {pdf.string(), "-"});
  for (const JournalEntry& entry : Journal(settings_["SUMFORGE_JOURNAL"]).list({.teacher = "ms.khan"})) {
    if (entry.set.practice) {
      EXPECT_NE(text.find("Code " + entry.set.code), std::string::npos) << entry.set.code;
    }
  }
  EXPECT_EQ(service_.reprint(listed[1].id, true, "mr.lee").outcome, Reprinted::Outcome::no_such_set);

  const std::vector<ListedPreset> presets = service_.practice_presets("ms.khan");
  ASSERT_FALSE(presets.empty());
  EXPECT_TRUE(std::ranges::is_sorted(
      presets, {}, [](const ListedPreset& listed) { return std::pair(listed.preset.curriculum, listed.preset.grade); }));
  EXPECT_EQ(errors_.str(), "");
}

// The page previews sheet 1 of the set that Make will make: its seed, chosen fresh when the form
// is shown, is the made set's while the journal has printed none of its sheets.
TEST_F(EngineService, APracticeSetMadeFromItsPreviewedSeedIsTheSetPreviewed) {
  PracticeOrder order = mixed_review(2);
  const std::int64_t previewed = service_.practice_seed(order);
  order.previewed_seed = previewed;
  PracticeOrder drawn_from_it = mixed_review(2);
  drawn_from_it.seed = previewed;
  EXPECT_EQ(service_.practice_preview(order, 60), service_.practice_preview(drawn_from_it, 60));
  EXPECT_NE(service_.practice_preview(order, 60), service_.practice_preview(mixed_review(2), 60));

  const MadeSet made = std::get<MadeSet>(service_.make_practice(order, "ms.khan", {}));
  Journal journal(settings_["SUMFORGE_JOURNAL"]);
  const std::vector<JournalEntry> sheets = journal.list({});
  ASSERT_EQ(sheets.size(), 2U);
  EXPECT_EQ(sheets[0].set.seed, previewed);
  // Drawn again from the previewed seed: the same sheets, under codes of their own.
  const MadeSet again_from_seed = std::get<MadeSet>(service_.make_practice(drawn_from_it, "ms.khan", {}));
  EXPECT_EQ(made.sheet_numbers, again_from_seed.sheet_numbers);
  EXPECT_EQ(journal.list({.last = 2})[0].set.seed, previewed);

  // The form sent again after its sheets were printed: new sheets, never the same twice.
  std::get<MadeSet>(service_.make_practice(order, "ms.khan", {}));
  const std::vector<JournalEntry> again = journal.list({.last = 2});
  ASSERT_EQ(again.size(), 2U);
  EXPECT_NE(again[0].set.seed, previewed);
  EXPECT_NE(again[0].set.seed, previewed + 1);
  EXPECT_NE(service_.practice_seed(mixed_review(2)), previewed) << "the journal printed it";
}

TEST_F(EngineService, TheAccountsBesideTheJournalSignTeachersIn) {
  EXPECT_FALSE(service_.has_teachers());
  EXPECT_FALSE(service_.sign_in("ms.khan", "correct horse"));
  {
    TeacherAccounts accounts(scratch_.path() / kTeachersFileName, TeacherAccounts::Opening::make_missing);
    EXPECT_FALSE(service_.has_teachers()) << "an empty file is no account";
    accounts.add("ms.khan", "correct horse");
  }
  EXPECT_TRUE(service_.has_teachers());
  const std::optional<TeacherSignIn> signed_in = service_.sign_in("MS.Khan", "correct horse");
  ASSERT_TRUE(signed_in);
  EXPECT_EQ(signed_in->teacher, "ms.khan") << "the account's own spelling";
  EXPECT_EQ(service_.teacher_stamp("ms.khan"), signed_in->stamp);
  EXPECT_FALSE(service_.sign_in("ms.khan", "wrong horse"));
  EXPECT_FALSE(service_.teacher_stamp("mr.lee"));
  settings_["SUMFORGE_JOURNAL"] = "off";
  EXPECT_FALSE(service_.has_teachers()) << "no journal, no place for accounts";
}

TEST_F(EngineService, SessionsAndSignInCountsAreKeptInTheAccounts) {
  EXPECT_THROW(service_.sign_in_records().session("key"), JournalError) << "no accounts, no sessions";
  TeacherAccounts(scratch_.path() / kTeachersFileName, TeacherAccounts::Opening::make_missing).add("ms.khan",
                                                                                                  "correct horse");
  const WallTime now = std::chrono::system_clock::now();
  service_.sign_in_records().add_session("key", {"ms.khan", "stamp", now, now}, now - std::chrono::hours(8),
                                         now - std::chrono::hours(12), 10);
  service_.sign_in_records().change_counts({"name:ms.khan"}, [&](std::vector<SignInCount>& counts) {
    counts[0] = {4, now + std::chrono::seconds(1), now};
  });
  // What a server started again finds.
  EngineWorksheetService restarted(
      [this](std::string_view name) -> std::optional<std::string> {
        auto found = settings_.find(std::string(name));
        return found == settings_.end() ? std::nullopt : std::optional<std::string>(found->second);
      },
      errors_);
  const std::optional<KeptSession> session = restarted.sign_in_records().session("key");
  ASSERT_TRUE(session);
  EXPECT_EQ(session->teacher, "ms.khan");
  EXPECT_EQ(std::chrono::floor<std::chrono::milliseconds>(session->started),
            std::chrono::floor<std::chrono::milliseconds>(now));
  restarted.sign_in_records().change_counts({"name:ms.khan"}, [&](std::vector<SignInCount>& counts) {
    EXPECT_EQ(counts[0].failures, 4);
  });
  settings_["SUMFORGE_JOURNAL"] = "off";
  EXPECT_THROW(service_.sign_in_records().session("key"), JournalError);
}

// Makes at once are committed together: each is answered once its sets are in the journal, each
// set of each make is there once, and no two makes share a sheet number.
TEST_F(EngineService, MakesAtOnceAreEachJournaledWhole) {
  constexpr int kMakes = 12;
  std::vector<std::future<MadeSet>> making;
  for (int index = 0; index < kMakes; ++index) {
    making.push_back(std::async(std::launch::async, [this] { return service_.make(division(2), "ms.khan"); }));
  }
  std::multiset<int> made_numbers;
  Journal journal(settings_["SUMFORGE_JOURNAL"]);
  for (std::future<MadeSet>& one : making) {
    const MadeSet made = one.get();
    EXPECT_TRUE(made.journaled);
    // Answered only once it is written: its sets are there already.
    for (int sheet : made.sheet_numbers) {
      EXPECT_EQ(journal.list({.sheet = sheet}).size(), 1u) << sheet;
      made_numbers.insert(sheet);
    }
  }
  EXPECT_EQ(made_numbers.size(), 2u * kMakes);
  EXPECT_EQ(std::set<int>(made_numbers.begin(), made_numbers.end()).size(), made_numbers.size());
  EXPECT_EQ(journal.list().size(), 2u * kMakes);
  EXPECT_EQ(service_.sets({"ms.khan", std::nullopt, 0, 100}).size(), static_cast<std::size_t>(kMakes));
  EXPECT_EQ(errors_.str(), "");
}

TEST_F(EngineService, AJournalThatFailsCostsNoSheets) {
  write_file(scratch_.path() / "notes", "not a database, but some notes that are long enough to be read");
  // Set before the first make, since the service keeps its connection for writes once that is
  // open.
  settings_["SUMFORGE_JOURNAL"] = (scratch_.path() / "notes").string();
  const MadeSet made = service_.make(division(2), "");
  EXPECT_EQ(pages_of(made.pupils_pdf), 4);
  EXPECT_FALSE(made.journaled);
  EXPECT_NE(errors_.str().find("the sets are made but not in the journal"), std::string::npos) << errors_.str();
  // Making sheets can do without the journal, but a list has nothing else to draw on, so the same
  // fault is thrown here.
  EXPECT_THROW(service_.sets({std::nullopt, std::nullopt, 0, 5}), JournalError);
}

}  // namespace
}  // namespace sumforge

namespace sumforge {
namespace {

TEST_F(EngineService, ShowsTheClassesTheirNewestSheetsAndSavesTheirScoresAllOrNone) {
  EXPECT_TRUE(service_.classes(std::nullopt).empty());
  EXPECT_FALSE(service_.class_sheets("4B", std::nullopt));
  service_.make(division(2), "");
  Journal journal(settings_["SUMFORGE_JOURNAL"]);
  ASSERT_TRUE(journal.add_class({"4B", {{"Noor", "2", true, ""}, {"Abe", "1", false, ""}}}, false, 100));
  std::vector<PrintedSet> printed;
  for (const JournalEntry& entry : journal.list({})) printed.push_back(journal.get(entry.id)->set);
  for (PrintedSet& copy : printed) copy.code.clear();  // other sheets, with codes of their own
  const std::vector<std::string> both = {"Noor", "Abe"};
  journal.add_for_pupils(printed, "4B", both);
  const std::vector<std::string> noor_only = {"Noor"};
  const std::vector<std::int64_t> newest = journal.add_for_pupils(std::span(printed).first(1), "4B", noor_only);

  const std::vector<ListedClass> classes = service_.classes(std::nullopt);
  ASSERT_EQ(classes.size(), 1U);
  EXPECT_EQ(classes[0].name, "4B");
  EXPECT_EQ(classes[0].pupils, 2U);
  EXPECT_EQ(classes[0].added, local_date_time(100));
  EXPECT_EQ(service_.class_list("4b", std::nullopt)->pupils.size(), 2U) << "in any case";

  const std::vector<PupilNewestSheet> sheets = service_.class_sheets("4B", std::nullopt).value();
  ASSERT_EQ(sheets.size(), 2U);
  EXPECT_EQ(sheets[0].pupil.name, "Noor");
  EXPECT_EQ(sheets[0].set_id, newest[0]);
  EXPECT_EQ(sheets[0].problems, 24);
  // Abe's sheet of the first add is the newest he has.
  const std::vector<std::int64_t> abes = journal.sets_of_pupil("4B", "Abe");
  ASSERT_EQ(abes.size(), 1U);
  EXPECT_EQ(sheets[1].set_id, abes.front());
  const long noor = static_cast<long>(newest[0]);
  const long abe = static_cast<long>(abes.front());
  const std::string today = local_today();
  const struct {
    std::vector<EnteredScore> scores;
    std::string day;
    long refused;
  } refusals[] = {
      {{{noor, 20, 185}, {abe, 25}}, today, abe},    // above N
      {{{noor, 20, 185}, {9999, 3}}, today, 9999},   // not a sheet of the class
      {{{noor, 20, 185}}, "2020-01-01", noor},       // before the sheet was printed
      {{{noor, 20, 185}}, "9999-01-01", 0},          // still to come
      {{{noor, 20, 185}}, "2026-02-30", 0},          // no such day
  };
  for (const auto& refusal : refusals) {
    EXPECT_EQ(service_.save_scores("4B", std::nullopt, refusal.scores, refusal.day)->first, refusal.refused)
        << refusal.day;
  }
  EXPECT_FALSE(journal.score_of(noor)) << "nothing kept of a refused post";
  EXPECT_FALSE(service_.save_scores("4B", std::nullopt, {{noor, 20, 185}, {abe, 24}}, today));
  EXPECT_EQ(journal.score_of(noor)->seconds, 185);
  EXPECT_EQ(journal.score_of(noor)->done_on, today);
  EXPECT_EQ(journal.score_of(abe)->correct, 24);
  EXPECT_EQ(service_.class_sheets("4B", std::nullopt).value()[1].correct, 24);

  const std::optional<std::string> charts = service_.class_progress_pdf("4B", std::nullopt);
  ASSERT_TRUE(charts);
  EXPECT_EQ(pages_of(*charts), 1);
  EXPECT_FALSE(service_.class_progress_pdf("5C", std::nullopt));
}

// A new list on the page that spells a pupil in capitals, or with her letters decomposed as some
// editors save them, shows her with the sheets and scores she had.
TEST_F(EngineService, FindsAPupilsSheetsThroughANewListsSpellingOfHerName) {
  Journal journal(settings_["SUMFORGE_JOURNAL"]);
  ASSERT_TRUE(journal.add_class({"4B", {{"zoë ng", "1", false, ""}, {"Abe", "1", false, ""}}}, false, 100, "ada"));
  service_.make(division(1), "ada");
  const std::int64_t zoes = journal.list({}).at(0).id;
  journal.link_pupil(zoes, "4B", "zoë ng");
  journal.set_score({zoes, 20, std::nullopt, local_today(), 101});
  for (const char* spelling : {"ZOË NG", "ZOE\u0308 NG"}) {
    const std::vector<Pupil> pupils = read_class_list("name,tier,print,notes\nAbe,1,,\n" + std::string(spelling) + ",1,,\n");
    ASSERT_EQ(service_.import_class({"4B", pupils}, true, "ada"), ClassImport::replaced) << spelling;
    const std::vector<PupilNewestSheet> sheets = service_.class_sheets("4B", "ada").value();
    ASSERT_EQ(sheets.size(), 2U);
    EXPECT_EQ(sheets[1].pupil.name, "ZOË NG") << spelling;
    EXPECT_EQ(sheets[1].set_id, zoes) << spelling;
    EXPECT_EQ(sheets[1].correct, 20) << spelling;
  }
}

// A class shows to its teacher alone, and so do its pupils' sheets; with no accounts, the classes
// of no teacher show. Another's is as one not kept by every call, and an import never takes it.
TEST_F(EngineService, AClassIsItsTeachersAlone) {
  Journal journal(settings_["SUMFORGE_JOURNAL"]);
  ASSERT_TRUE(journal.add_class({"4B", {{"Noor", "1", false, ""}}}, false, 100, "ada"));
  ASSERT_TRUE(journal.add_class({"Hall", {{"Kim", "1", false, ""}}}, false, 100));
  service_.make(division(1), "ada");
  const std::int64_t noors = journal.list({}).at(0).id;
  journal.link_pupil(noors, "4B", "Noor");
  const auto names = [&](const Viewer& viewer) {
    std::vector<std::string> found;
    for (const ListedClass& listed : service_.classes(viewer)) found.push_back(listed.name);
    return found;
  };
  EXPECT_EQ(names("ada"), std::vector<std::string>{"4B"});
  EXPECT_EQ(names(std::nullopt), std::vector<std::string>{"Hall"});
  EXPECT_TRUE(names("bob").empty());
  for (const Viewer& stranger : {Viewer("bob"), Viewer()}) {
    // Her sheet prints her name: it shows as her class does, with no accounts too.
    EXPECT_EQ(service_.reprint(noors, false, stranger).outcome, Reprinted::Outcome::no_such_set);
    EXPECT_FALSE(service_.class_list("4B", stranger));
    EXPECT_FALSE(service_.class_sheets("4b", stranger));
    EXPECT_FALSE(service_.class_progress_pdf("4B", stranger));
    EXPECT_TRUE(service_.save_scores("4B", stranger, {}, local_today()));
    EXPECT_TRUE(
        std::holds_alternative<Refusal>(service_.make_class_sheets({"4B", "drill-times-0-5", ""}, stranger, {})));
  }
  EXPECT_TRUE(service_.class_list("4B", "ada"));
  EXPECT_EQ(service_.reprint(noors, false, "ada").outcome, Reprinted::Outcome::done);

  const ClassList bobs{"4b", {{"Eve", "1", false, ""}}};
  EXPECT_EQ(service_.import_class(bobs, true, "bob"), ClassImport::name_taken);
  EXPECT_EQ(service_.import_class({"3A", bobs.pupils}, false, "bob"), ClassImport::added);
  EXPECT_EQ(service_.import_class({"3a", bobs.pupils}, false, "bob"), ClassImport::kept_already);
  EXPECT_EQ(service_.import_class({"3a", bobs.pupils}, true, "bob"), ClassImport::replaced);
  EXPECT_EQ(names("bob"), std::vector<std::string>{"3a"});
  EXPECT_EQ(journal.class_list("4B")->pupils[0].name, "Noor");
}

// The class's sheets made on the page are the command's: one a pupil, sorted by name, journaled
// as the teacher's with their pupils; a refusal names the field at fault.
TEST_F(EngineService, MakesAClassesSheetsAsTheTeachers) {
  Journal journal(settings_["SUMFORGE_JOURNAL"]);
  ASSERT_TRUE(journal.add_class(
      {"3B", {{"Zed", "1", false, ""}, {"Amy", "2", true, ""}, {"Ben", "1", false, ""}}}, false, 100, "ada"));
  const struct {
    ClassSheetsRequest request;
    std::string field;
  } refusals[] = {
      {{"3B", "no-such-preset", ""}, "preset"},
      {{"3B", "", "[tier.1]\npreset = \"drill-times-0-5\"\n"}, "tiers"},  // tier 2 has no sheet
      {{"3B", "", "[tier.1\n"}, "tiers"},
      {{"3B", "", "[tier.1]\npreset = \"nothing\"\n[tier.2]\npreset = \"drill-times-0-5\"\n"}, "tiers"},
  };
  for (const auto& refusal : refusals) {
    std::variant<MadeSet, Refusal> made = service_.make_class_sheets(refusal.request, "ada", {});
    ASSERT_TRUE(std::holds_alternative<Refusal>(made)) << refusal.request.tiers_text;
    EXPECT_EQ(std::get<Refusal>(made).field, refusal.field) << std::get<Refusal>(made).message;
  }
  EXPECT_TRUE(journal.list().empty());

  std::variant<MadeSet, Refusal> made = service_.make_class_sheets({"3b", "drill-times-0-5", "", 41}, "ada", {});
  ASSERT_TRUE(std::holds_alternative<MadeSet>(made)) << std::get<Refusal>(made).message;
  const MadeSet& set = std::get<MadeSet>(made);
  EXPECT_EQ(set.class_name, "3B");
  EXPECT_TRUE(set.journaled);
  EXPECT_EQ(std::set<int>(set.sheet_numbers.begin(), set.sheet_numbers.end()).size(), 3U);
  const fs::path pdf = scratch_.path() / "sheets.pdf";
  write_file(pdf, set.pupils_pdf);
  const std::string text = run_program("pdftotext", {pdf.string(), "-"});
  EXPECT_LT(text.find("Amy"), text.find("Ben"));
  EXPECT_LT(text.find("Ben"), text.find("Zed"));
  const std::vector<JournalEntry> entries = journal.list();
  ASSERT_EQ(entries.size(), 3U);
  // Each sheet prints the code the journal keeps for it.
  for (const JournalEntry& entry : entries) {
    EXPECT_NE(text.find("Sheet " + std::to_string(entry.set.sheet) + " \u00b7 Code " + entry.set.code), std::string::npos)
        << entry.set.code;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].set.teacher, "ada");
    EXPECT_EQ(entries[i].set.sheet, set.sheet_numbers[i]);
    EXPECT_EQ(journal.pupil_of_set(entries[i].id)->pupil, (std::array{"Amy", "Ben", "Zed"}[i]));
  }
  EXPECT_EQ(service_.class_sheets("3B", "ada").value()[0].set_id, entries[2].id) << "Zed's newest";
  // Reprinted from the page, a pupil's sheet has their name and class again.
  const Reprinted amy = service_.reprint(entries[0].id, false, "ada");
  ASSERT_EQ(amy.outcome, Reprinted::Outcome::done);
  write_file(pdf, amy.pdf);
  const std::string reprinted = run_program("pdftotext", {"-layout", pdf.string(), "-"});
  EXPECT_TRUE(std::regex_search(reprinted, std::regex("Name +Amy +Class +3B +Date"))) << reprinted;
}

// The class's sheets made on the page in the language it gives: each sheet's words, and its reprint.
TEST_F(EngineService, MakesAClassesSheetsInTheLanguageGiven) {
  Journal journal(settings_["SUMFORGE_JOURNAL"]);
  ASSERT_TRUE(journal.add_class({"3B", {{"Zed", "1", false, ""}, {"Amy", "1", false, ""}}}, false, 100, "ada"));
  ClassSheetsRequest request{"3B", "drill-times-0-5", ""};
  request.language = practice::Language::fr;
  std::variant<MadeSet, Refusal> made = service_.make_class_sheets(request, "ada", {});
  ASSERT_TRUE(std::holds_alternative<MadeSet>(made)) << std::get<Refusal>(made).message;
  const fs::path pdf = scratch_.path() / "sheets.pdf";
  write_file(pdf, std::get<MadeSet>(made).pupils_pdf);
  const std::string text = run_program("pdftotext", {"-layout", pdf.string(), "-"});
  EXPECT_TRUE(std::regex_search(text, std::regex("Nom +Amy +Classe +3B"))) << text;
  const Reprinted amy = service_.reprint(journal.list().at(0).id, false, "ada");
  ASSERT_EQ(amy.outcome, Reprinted::Outcome::done);
  write_file(pdf, amy.pdf);
  const std::string reprinted = run_program("pdftotext", {"-layout", pdf.string(), "-"});
  EXPECT_TRUE(std::regex_search(reprinted, std::regex("Nom +Amy +Classe +3B"))) << reprinted;
}

// A set made together comes back whole from the journal, byte for byte as the page first gave it,
// to a server started again; its pupils' names only to their class's teacher.
TEST_F(EngineService, ASetMadeTogetherComesBackWholeAfterARestart) {
  setenv("SOURCE_DATE_EPOCH", "1798000000", 1);
  Journal(settings_["SUMFORGE_JOURNAL"])
      .add_class({"3B", {{"Zed", "1", false, ""}, {"Amy", "2", true, ""}, {"Ben", "1", false, ""}}}, false, 100, "ada");
  ClassSetOrder on_a4 = division(2);
  on_a4.paper = "a4";
  PracticeOrder practice = mixed_review(3);
  practice.paper = Paper::a4;
  practice.compact_keys = true;
  const MadeSet made[] = {
      service_.make(on_a4, "ada"),
      std::get<MadeSet>(service_.make_practice(practice, "ada", {})),
      std::get<MadeSet>(service_.make_class_sheets({"3B", "drill-times-0-5", ""}, "ada", {})),
  };
  EngineWorksheetService restarted(
      [this](std::string_view name) -> std::optional<std::string> {
        auto found = settings_.find(std::string(name));
        return found == settings_.end() ? std::nullopt : std::optional<std::string>(found->second);
      },
      errors_);
  const std::vector<RecentSet> listed = restarted.sets({"ada", std::nullopt, 0, 10});
  unsetenv("SOURCE_DATE_EPOCH");
  ASSERT_EQ(listed.size(), 3U);
  EXPECT_EQ(listed[0].class_name, "3B");
  EXPECT_EQ(listed[0].pupils, (std::vector<std::string>{"Amy", "Ben", "Zed"}));
  EXPECT_TRUE(listed[1].pupils.empty());
  setenv("SOURCE_DATE_EPOCH", "1798000000", 1);
  for (std::size_t index = 0; index < 3; ++index) {
    const RecentSet& row = listed[2 - index];
    EXPECT_EQ(row.sheet_numbers, made[index].sheet_numbers);
    const Reprinted pupils = restarted.reprint_set(row.id, false, "ada");
    const Reprinted keys = restarted.reprint_set(row.id, true, "ada");
    ASSERT_EQ(pupils.outcome, Reprinted::Outcome::done) << index;
    EXPECT_TRUE(pupils.pdf == made[index].pupils_pdf) << "the pupils' PDF of set " << index;
    EXPECT_TRUE(keys.pdf == made[index].keys_pdf) << "the keys' PDF of set " << index;
    EXPECT_EQ(restarted.reprint_set(row.id, true, "bo").outcome, Reprinted::Outcome::no_such_set);
  }
  unsetenv("SOURCE_DATE_EPOCH");
  const std::int64_t last_sheet = listed[0].id + 2;
  EXPECT_EQ(restarted.reprint_set(static_cast<long>(last_sheet), false, "ada").sheet_number,
            listed[0].sheet_numbers[0])
      << "any sheet's ID names its set";
  // Given to another teacher, the class's names leave the list of the sets' maker.
  Journal(settings_["SUMFORGE_JOURNAL"]).set_class_teacher("3B", "bo");
  EXPECT_TRUE(restarted.sets({"ada", std::nullopt, 0, 10})[0].pupils.empty());
  EXPECT_EQ(restarted.reprint_set(listed[0].id, false, "ada").outcome, Reprinted::Outcome::no_such_set);
  EXPECT_EQ(errors_.str(), "");
}

// The load of one make: what the page takes, how a make under way lets the others by, and how it
// ends when the server stops.
class EngineServiceLoad : public EngineService {
 protected:
  EngineServiceLoad() {
    Journal journal(settings_["SUMFORGE_JOURNAL"]);
    journal.add_class({"3B", {{"Amy", "1", false, ""}, {"Ben", "1", true, ""}}}, false, 100, "ada");
  }
  // A make of each kind, asking `stop` between its steps.
  static std::function<bool(EngineWorksheetService&, const StopAsked&)> practice_make() {
    return [](EngineWorksheetService& service, const StopAsked& stop) {
      return std::holds_alternative<MadeSet>(service.make_practice(mixed_review(2), "ada", stop));
    };
  }
  static std::function<bool(EngineWorksheetService&, const StopAsked&)> class_make() {
    return [](EngineWorksheetService& service, const StopAsked& stop) {
      return std::holds_alternative<MadeSet>(service.make_class_sheets({"3B", "drill-times-0-5", ""}, "ada", stop));
    };
  }
  std::size_t journaled() { return Journal(settings_["SUMFORGE_JOURNAL"]).list().size(); }
};

// One make held between its sheets (by its stop question) holds no other: the journal's lock is
// not held while it draws, and another make is drawn, typeset and journaled meanwhile.
TEST_F(EngineServiceLoad, AMakeHeldBetweenItsSheetsHoldsNoOtherMake) {
  const struct {
    const char* held;
    std::function<bool(EngineWorksheetService&, const StopAsked&)> held_make, other_make;
  } cases[] = {{"practice", practice_make(), class_make()}, {"class", class_make(), practice_make()}};
  for (const auto& c : cases) {
    const std::size_t before = journaled();
    std::promise<void> held;
    std::promise<void> other_done;
    std::shared_future<void> released = other_done.get_future().share();
    bool asked_once = false;
    const StopAsked hold_once = [&] {
      if (!std::exchange(asked_once, true)) {
        held.set_value();
        released.wait_for(std::chrono::seconds(60));
      }
      return false;
    };
    std::future<bool> held_make = std::async(std::launch::async, [&] { return c.held_make(service_, hold_once); });
    held.get_future().wait();
    std::future<bool> other = std::async(std::launch::async, [&] { return c.other_make(service_, {}); });
    const bool other_ended = other.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    other_done.set_value();
    EXPECT_TRUE(other_ended) << c.held << ": the other make waited for the one held";
    EXPECT_TRUE(other.get()) << c.held;
    EXPECT_TRUE(held_make.get()) << c.held;
    EXPECT_EQ(journaled(), before + 4) << c.held;
  }
}

// A make asked to stop at any of its questions, between sheets or pages, ends there with
// MakeStopped and journals nothing; one never asked to stop is made.
TEST_F(EngineServiceLoad, AMakeAskedToStopEndsAtOnceAndJournalsNothing) {
  for (const auto& [kind, make] : {std::pair{"practice", practice_make()}, std::pair{"class", class_make()}}) {
    int questions = 0;
    ASSERT_TRUE(make(service_, [&] { return ++questions < 0; })) << kind;
    const std::size_t made = journaled();
    EXPECT_GT(questions, 4) << kind << ": asked before each sheet and each page";
    for (int stop_at = 1; stop_at <= questions; ++stop_at) {
      int asked = 0;
      EXPECT_THROW(make(service_, [&] { return ++asked == stop_at; }), MakeStopped) << kind << " " << stop_at;
      EXPECT_EQ(asked, stop_at) << kind << ": nothing asked after the stop";
    }
    EXPECT_EQ(journaled(), made) << kind;
  }
}

// The page makes sets up to 12,000 problems on 500 pages; past either, the make is refused with
// the bound in its words, before anything is drawn.
TEST_F(EngineServiceLoad, ASetLargerThanThePageMakesIsRefusedWithTheBound) {
  EXPECT_EQ(page_size_refusal(kLargestSetOnThePage, "sumforge make practice"), std::nullopt);
  EXPECT_TRUE(page_size_refusal({12'001, 1}, "sumforge make practice"));
  EXPECT_TRUE(page_size_refusal({1, 501}, "sumforge make practice"));

  PracticeOrder many = mixed_review(100);
  many.description.sections[0].problems = 120;
  practice::Section long_divisions;
  long_divisions.operations = {Operation::divide};
  long_divisions.first = practice::digits_operand(9);
  long_divisions.second = practice::digits_operand(4);
  long_divisions.problems = 100;
  long_divisions.squared_paper = true;
  PracticeOrder long_pages = mixed_review(6);
  long_pages.description.size = practice::PrintSize::large;
  long_pages.description.sections = {long_divisions};
  const struct {
    PracticeOrder order;
    const char* size;
  } cases[] = {{many, "this set has 13,000 problems on about "},
               {long_pages, "this set has 600 problems on about 600 pages"}};
  for (const auto& c : cases) {
    ASSERT_EQ(service_.practice_check(c.order), std::nullopt);
    const std::variant<MadeSet, Refusal> made = service_.make_practice(c.order, "ada", {});
    ASSERT_TRUE(std::holds_alternative<Refusal>(made)) << c.size;
    const Refusal& refusal = std::get<Refusal>(made);
    EXPECT_EQ(refusal.field, "copies");
    EXPECT_NE(refusal.message.find(c.size), std::string::npos) << refusal.message;
    EXPECT_NE(refusal.message.find("a set made here has at most 12,000 problems (sheets \u00d7 problems a sheet) on "
                                   "500 pages and their keys: make fewer sheets or fewer problems, or make it with "
                                   "sumforge make practice"),
              std::string::npos)
        << refusal.message;
  }

  ClassList big{"5C", {}};
  for (int pupil = 0; pupil < 101; ++pupil) big.pupils.push_back({"Pupil " + std::to_string(pupil), "1", false, ""});
  Journal(settings_["SUMFORGE_JOURNAL"]).add_class(big, false, 100, "ada");
  const std::string tiers =
      "[tier.1]\n[[tier.1.section]]\noperation = \"add\"\nfirst = 3\nsecond = 3\nproblems = 120\n";
  const std::variant<MadeSet, Refusal> made = service_.make_class_sheets({"5C", "", tiers}, "ada", {});
  ASSERT_TRUE(std::holds_alternative<Refusal>(made));
  EXPECT_EQ(std::get<Refusal>(made).field, "tiers");
  EXPECT_NE(std::get<Refusal>(made).message.find("this set has 12,120 problems"), std::string::npos)
      << std::get<Refusal>(made).message;
  EXPECT_NE(std::get<Refusal>(made).message.find("sumforge make --class"), std::string::npos);
  EXPECT_EQ(journaled(), 0U);
}

}  // namespace
}  // namespace sumforge

namespace sumforge {
namespace {

// A sheet is scored on the page by the code printed on it, or by its number among the class's
// sheets printed by the day it was done: never another class's, and several left are refused with
// the code of each, for the teacher to choose.
TEST_F(EngineService, ScoresASheetByItsCodeOrItsNumberNarrowedByTheDayDone) {
  service_.make(division(1), "");
  Journal journal(settings_["SUMFORGE_JOURNAL"]);
  ASSERT_TRUE(journal.add_class({"4B", {{"Noor", "1", false, ""}, {"Abe", "1", false, ""}}}, false, 100));
  ASSERT_TRUE(journal.add_class({"5C", {{"Kim", "1", false, ""}}}, false, 100));
  const PrintedSet made = journal.get(journal.list({}).at(0).id)->set;
  const std::int64_t now = std::time(nullptr);
  const auto sheet = [&](int number, const std::string& code, int days_ago, const std::string& class_name,
                         const std::string& pupil) {
    PrintedSet copy = made;
    copy.sheet = number;
    copy.code = code;
    copy.time = now - days_ago * 86400;
    const std::vector<std::string> pupils = {pupil};
    return journal.add_for_pupils(std::span(&copy, 1), class_name, pupils).at(0);
  };
  const std::int64_t noors = sheet(874, "K7QF3M", 3, "4B", "Noor");
  const std::int64_t abes = sheet(874, "K7QF3P", 0, "4B", "Abe");
  sheet(874, "K7QF3Q", 2, "5C", "Kim");
  const std::string today = local_today();
  const std::string three_days_ago = local_date_time(now - 3 * 86400).substr(0, 10);
  const std::string four_days_ago = local_date_time(now - 4 * 86400).substr(0, 10);

  const struct {
    std::string sheet;
    int correct;
    std::string day;
    std::int64_t saved;     // 0: refused
    std::string field;      // the refusal's
    std::string says = {};  // part of the refusal's message
  } cases[] = {
      {"k7qf3m", 20, today, noors, ""},
      {"874", 21, three_days_ago, noors, ""},  // Abe's is printed after, Kim's is another class's
      {"K7QF3P", 22, today, abes, ""},
      {"874", 5, today, 0, "sheet", "type the code printed on it (K7QF3P for Abe, printed " + today + "; K7QF3M for Noor"},
      {"K7QF3Q", 5, today, 0, "sheet", "no sheet of this class has code K7QF3Q"},
      {"874", 5, four_days_ago, 0, "sheet", "no sheet of this class with number 874"},
      {"K7QF3M", 5, four_days_ago, 0, "done_on", "printed on " + three_days_ago},
      {"K7QF3M", 25, today, 0, "correct", "0 to 24"},
      {"87A", 5, today, 0, "sheet", "or its sheet number, 0 to 999"},
      {"K7QF3M", 5, "9999-01-01", 0, "done_on"},
  };
  for (const auto& each : cases) {
    const std::variant<SavedSheetScore, Refusal> result =
        service_.save_sheet_score("4B", std::nullopt, {each.sheet, each.correct, 65}, each.day);
    if (each.saved != 0) {
      ASSERT_TRUE(std::holds_alternative<SavedSheetScore>(result)) << each.sheet << ": " << std::get<Refusal>(result).message;
      EXPECT_EQ(std::get<SavedSheetScore>(result).set_id, each.saved) << each.sheet;
      const std::optional<Score> kept = journal.score_of(each.saved);
      ASSERT_TRUE(kept);
      EXPECT_EQ(kept->correct, each.correct) << each.sheet;
      EXPECT_EQ(kept->done_on, each.day) << each.sheet;
      EXPECT_EQ(kept->seconds, 65);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<Refusal>(result)) << each.sheet << " on " << each.day;
    const Refusal& refusal = std::get<Refusal>(result);
    EXPECT_EQ(refusal.field, each.field) << each.sheet << ": " << refusal.message;
    EXPECT_NE(refusal.message.find(each.says), std::string::npos) << refusal.message;
  }
  EXPECT_EQ(journal.score_of(noors)->correct, 21) << "a refused score keeps the one kept";
  EXPECT_FALSE(std::holds_alternative<SavedSheetScore>(
      service_.save_sheet_score("4B", std::string("ada"), {"K7QF3M", 1, std::nullopt}, today)))
      << "a class of no teacher is no teacher's to score";
}

}  // namespace
}  // namespace sumforge
