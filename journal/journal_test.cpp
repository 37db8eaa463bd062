#include "journal/journal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <set>
#include <thread>

#include "journal/sheet_code.h"
#include "runtime/testing/programs_at_once.h"
#include "runtime/testing/scratch_files.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A set whose fields follow from its sheet number, so that a second call with the same number
// gives the value to compare with.
PrintedSet division_set(int sheet) {
  PrintedSet set;
  set.time = 1766396280 + sheet;
  set.program = "WHOLE";
  set.parameters = {.operation = Operation::divide, .first_digits = 4, .second_digits = 2, .problem_count = 24};
  // Negative, so that the sign must survive the file too.
  set.seed = -7;
  set.sheet = sheet;
  // The last byte is not valid UTF-8 on its own; the owner is bound as a blob, so it must come
  // back as it went in.
  set.owner = "Hillside Primary \x82";
  set.destination = "/tmp/class.pdf";
  // The s suffix keeps the text after \0, where a plain literal would end. The escape and form
  // feed bytes show that nothing is treated as text on the way.
  set.printed = "SHEET # " + std::to_string(sheet) + "\r\n\x1bM 12 ) 144\r\n\f\0KEY\x1bP\r\n\f"s;
  // For sheet 235 this is 28: 11 bytes of heading, 2 of line end, 11 of problem, 2 of line end,
  // the form feed and the zero byte. get() refuses an offset beyond the end of the printed bytes.
  set.key_offset = set.printed.find("KEY");
  return set;
}

// A practice sheet keeps no printer bytes, only what draws it again.
PrintedSet practice_sheet(int sheet, int position) {
  PrintedSet set;
  set.time = 1766396280;
  set.program = "PRACTICE";
  set.parameters = {.operation = Operation::add, .first_digits = 3, .second_digits = 3, .problem_count = 20};
  // Each place in the class set has its own seed, counted from first_seed: position 3 gives 43.
  set.seed = 40 + position;
  set.sheet = sheet;
  set.owner = "Hillside Primary – Year 3";
  set.destination = "class.pdf";
  set.practice = PracticeSheetSource{.description = "title = \"Column addition\"\n",
                                     .first_seed = 40,
                                     .position = position,
                                     .paper = "a4",
                                     .compact_key = true};
  return set;
}

// What list() should return for a set: it does not select the printed bytes, but it does keep
// their key offset.
PrintedSet without_bytes(PrintedSet set) {
  set.printed.clear();
  return set;
}

// A set as it was recorded, without the code the journal drew for it.
PrintedSet uncoded(PrintedSet set) {
  set.code.clear();
  return set;
}

// Runs one SQL text on a file with SQLite itself, as another program would; the file is this
// user's alone, as a journal must be.
void run_sql(const fs::path& file, const char* sql) {
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &database), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(database);
  sqlite3_close(database);
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
}

// A journal of the first format, with one set, as the first releases made it.
constexpr const char* kFirstFormat = R"sql(
    CREATE TABLE printed_set (
      id INTEGER PRIMARY KEY, printed_at INTEGER NOT NULL, program TEXT NOT NULL, operation TEXT NOT NULL,
      first_digits INTEGER NOT NULL, second_digits INTEGER NOT NULL, places INTEGER NOT NULL,
      problems INTEGER NOT NULL, seed INTEGER NOT NULL, sheet INTEGER NOT NULL, owner BLOB NOT NULL,
      destination TEXT NOT NULL, printed BLOB NOT NULL, printed_size INTEGER NOT NULL,
      key_offset INTEGER NOT NULL, finished INTEGER NOT NULL);
    CREATE INDEX printed_set_by_sheet ON printed_set (sheet);
    INSERT INTO printed_set VALUES (1, 1766396280, 'PTADDSUB', 'add', 3, 2, 1, 20, 41, 41, 'Hillside', 'LPT1',
                                    x'789c0b0ef5750300032f013c', 4, 2, 1);
    PRAGMA application_id = 1397115441;
    PRAGMA user_version = 1;
  )sql";

// GoogleTest makes a new fixture for each test, so each starts in its own scratch folder with no
// journal in it.
class JournalTest : public testing::Test {
 protected:
  fs::path file() const { return scratch_.path() / "journal.sqlite"; }

  ScratchDirectory scratch_;
};

TEST_F(JournalTest, KeepsEverySetByteForByte) {
  Journal journal(file());
  std::int64_t first = journal.add(division_set(235));
  PrintedSet unfinished = division_set(417);
  unfinished.program = "PTMULDIV";
  unfinished.parameters.decimal_places = 2;
  unfinished.finished = false;
  std::int64_t second = journal.add(unfinished);
  EXPECT_NE(first, second);

  Journal reopened(file());
  std::optional<JournalEntry> entry = reopened.get(second);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->id, second);
  EXPECT_EQ(uncoded(entry->set), unfinished);
  EXPECT_EQ(uncoded(reopened.get(first)->set), division_set(235));
  EXPECT_FALSE(reopened.get(second + 1));

  std::vector<JournalEntry> listed = reopened.list();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(uncoded(listed[0].set), without_bytes(division_set(235)));
  EXPECT_EQ(uncoded(listed[1].set), without_bytes(unfinished));
}

TEST_F(JournalTest, ListsBySheetTeacherAndPage) {
  Journal journal(file());
  // IDs 1 to 6: sheets 10, 20, 10, 30, 10, 10; teachers "", ada, "", ada, bo, ada.
  const std::pair<int, const char*> made[] = {{10, ""}, {20, "ada"}, {10, ""}, {30, "ada"}, {10, "bo"}, {10, "ada"}};
  for (const auto& [sheet, teacher] : made) {
    PrintedSet set = division_set(sheet);
    set.teacher = teacher;
    journal.add(set);
  }
  constexpr int kAnySheet = -1;
  constexpr std::size_t kAll = ~std::size_t{0};
  // The window is cut from the newest end before the order is applied. With last 2, offset 1 and
  // oldest first, the rows 6, 5, 4... lose 6, keep 5 and 4, and are listed as 4, 5. An offset
  // without a limit binds -1: sheet 10 has 6, 5, 3, 1, and leaving out one gives 5, 3, 1.
  struct Case {
    int sheet;
    std::size_t last;
    const char* teacher;  // nullptr: anyone's
    std::size_t offset;
    bool newest_first;
    std::vector<std::int64_t> ids;
  } cases[] = {
      {kAnySheet, kAll, nullptr, 0, false, {1, 2, 3, 4, 5, 6}},
      {10, kAll, nullptr, 0, false, {1, 3, 5, 6}},
      {99, kAll, nullptr, 0, false, {}},
      {kAnySheet, 2, nullptr, 0, false, {5, 6}},
      {kAnySheet, 0, nullptr, 0, false, {}},
      {kAnySheet, 9, nullptr, 0, false, {1, 2, 3, 4, 5, 6}},
      {10, 2, nullptr, 0, false, {5, 6}},
      {kAnySheet, kAll, "ada", 0, false, {2, 4, 6}},
      {kAnySheet, kAll, "", 0, false, {1, 3}},
      {10, kAll, "ada", 0, false, {6}},
      {kAnySheet, kAll, "nobody", 0, false, {}},
      {kAnySheet, kAll, nullptr, 0, true, {6, 5, 4, 3, 2, 1}},
      {kAnySheet, 2, nullptr, 0, true, {6, 5}},
      {kAnySheet, 2, nullptr, 2, true, {4, 3}},
      {kAnySheet, 2, nullptr, 5, true, {1}},
      {kAnySheet, 2, nullptr, 6, true, {}},
      {kAnySheet, 2, nullptr, 1, false, {4, 5}},
      {kAnySheet, 2, "ada", 1, true, {4, 2}},
      {10, kAll, nullptr, 1, true, {5, 3, 1}},
  };
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    const Case& c = cases[index];
    JournalFilter filter;
    if (c.sheet != kAnySheet) filter.sheet = c.sheet;
    if (c.last != kAll) filter.last = c.last;
    // Tests the pointer, not the text: "" still sets the filter and finds only the sets without a
    // teacher, here 1 and 3.
    if (c.teacher) filter.teacher = c.teacher;
    filter.offset = c.offset;
    filter.newest_first = c.newest_first;
    std::vector<std::int64_t> ids;
    for (const JournalEntry& entry : journal.list(filter)) ids.push_back(entry.id);
    EXPECT_EQ(ids, c.ids) << "case " << index;
  }
  EXPECT_EQ(journal.get(2)->set.teacher, "ada");
}

// A practice sheet's source comes back with it, in the list as from get, beside sets with bytes.
TEST_F(JournalTest, KeepsWhatDrawsEachPracticeSheetAgain) {
  Journal journal(file());
  const std::vector<PrintedSet> sets = {division_set(3), practice_sheet(12, 0), practice_sheet(500, 1)};
  EXPECT_EQ(journal.add_all(sets), (std::vector<std::int64_t>{1, 2, 3}));
  std::vector<PrintedSet> listed;
  for (const JournalEntry& entry : journal.list()) listed.push_back(uncoded(entry.set));
  EXPECT_EQ(listed, (std::vector<PrintedSet>{without_bytes(sets[0]), sets[1], sets[2]}));
  EXPECT_EQ(uncoded(journal.get(3)->set), sets[2]);
  EXPECT_EQ(uncoded(journal.list({.sheet = 12, .last = 1}).front().set), sets[1]);
}

// Every set has a code of its own, drawn for it or before it, found by it in the list; a code drawn
// is never drawn again, nor kept for a second set.
TEST_F(JournalTest, KeepsASheetCodeOfItsOwnWithEverySet) {
  Journal journal(file());
  const std::vector<std::string> drawn = journal.draw_sheet_codes(2);
  PrintedSet coded = practice_sheet(12, 0);
  coded.code = drawn[0];
  const std::int64_t coded_id = journal.add(coded);
  const std::int64_t classic_id = journal.add(division_set(874));
  EXPECT_EQ(journal.get(coded_id)->set.code, drawn[0]);
  const std::string classic_code = journal.get(classic_id)->set.code;
  ASSERT_TRUE(sheet_code_of(classic_code));
  EXPECT_NE(classic_code, drawn[0]);
  EXPECT_NE(classic_code, drawn[1]) << "a code drawn for a sheet being made is not drawn again";

  const std::vector<JournalEntry> found = journal.list({.code = classic_code});
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found.front().id, classic_id);
  EXPECT_TRUE(journal.list({.code = "ZZZZZZ"}).empty());

  PrintedSet again = practice_sheet(13, 1);
  again.code = drawn[0];
  EXPECT_THROW(journal.add(again), JournalError) << "another set's code";
  again.code = "K7QF3O";
  EXPECT_THROW(journal.add(again), JournalError) << "no code: O is not a symbol";
  EXPECT_EQ(journal.list().size(), 2U) << "a set refused leaves nothing behind";
  again.code = drawn[1];
  EXPECT_EQ(journal.get(journal.add(again))->set.code, drawn[1]);
}

TEST_F(JournalTest, NeverDrawsOneCodeTwice) {
  Journal journal(file());
  const std::vector<std::string> codes = journal.draw_sheet_codes(100'000);
  const std::set<std::string> apart(codes.begin(), codes.end());
  EXPECT_EQ(apart.size(), codes.size());
  for (const std::string& code : codes) ASSERT_EQ(sheet_code_of(code), code);
}

TEST(SheetCode, TakesSixSymbolsWithoutLookAlikesInEitherCase) {
  EXPECT_EQ(kSheetCodeSymbols.size(), 31U);
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"K7QF3M", "K7QF3M"}, {"k7qf3m", "K7QF3M"}, {"K7QF3", std::nullopt}, {"K7QF3MM", std::nullopt},
      {"K7QF30", std::nullopt}, {"K7QFIM", std::nullopt}, {"K7QFLM", std::nullopt}, {"K7QF1M", std::nullopt},
      {"K7 F3M", std::nullopt}, {"", std::nullopt}};
  for (const auto& [text, code] : cases) EXPECT_EQ(sheet_code_of(text), code) << text;
}

std::vector<std::int64_t> ids_of(const MadeTogether& set) {
  std::vector<std::int64_t> ids;
  for (const JournalEntry& entry : set.entries) ids.push_back(entry.id);
  return ids;
}

// The sets recorded together stay one set made together, listed and found as one by any of them.
TEST_F(JournalTest, KeepsTheSetsMadeTogetherAsOne) {
  Journal journal(file());
  const std::int64_t alone = journal.add(division_set(5));
  const PrintedSet together[] = {division_set(235), division_set(17), division_set(9)};
  const std::vector<std::int64_t> ids = journal.add_all(together, "a4");
  const std::int64_t again = journal.add(division_set(17));

  const std::vector<MadeTogether> newest = journal.made_together({.newest_first = true});
  ASSERT_EQ(newest.size(), 3u);
  EXPECT_EQ(ids_of(newest[0]), std::vector<std::int64_t>{again});
  EXPECT_EQ(ids_of(newest[1]), ids);
  EXPECT_EQ(newest[1].entries[1].set.sheet, 17);
  EXPECT_EQ(newest[1].paper, "a4");
  EXPECT_EQ(newest[0].paper, "");
  EXPECT_EQ(ids_of(journal.made_together()[0]), std::vector<std::int64_t>{alone}) << "oldest first";
  const std::vector<MadeTogether> with_17 = journal.made_together({.sheet = 17, .newest_first = true});
  ASSERT_EQ(with_17.size(), 2u);
  EXPECT_EQ(ids_of(with_17[1]), ids) << "whole, though one of its sheets has the number";
  const std::vector<MadeTogether> second = journal.made_together({.last = 1, .offset = 1, .newest_first = true});
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(ids_of(second[0]), ids);
  EXPECT_EQ(ids_of(journal.made_together_with(ids[2]).value()), ids);
  EXPECT_EQ(ids_of(journal.made_together_with(alone).value()), std::vector<std::int64_t>{alone});
  EXPECT_FALSE(journal.made_together_with(again + 1));
}

// A journal of the first format, as the first releases made it: its sets stay readable, made by no
// teacher, and new sets go in beside them.
TEST_F(JournalTest, BringsAFirstFormatJournalUpToDate) {
  run_sql(file(), kFirstFormat);
  {
    Journal journal(file());
    std::optional<JournalEntry> old = journal.get(1);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->set.printed, "SUMF");
    EXPECT_EQ(old->set.program, "PTADDSUB");
    EXPECT_EQ(old->set.teacher, "");
    PrintedSet set = division_set(7);
    set.teacher = "ada";
    EXPECT_EQ(journal.add(set), 2);
    EXPECT_EQ(journal.add(practice_sheet(12, 3)), 3);
  }
  Journal reopened(file());
  EXPECT_EQ(reopened.get(2)->set.teacher, "ada");
  EXPECT_EQ(uncoded(reopened.get(3)->set), practice_sheet(12, 3));
  EXPECT_TRUE(sheet_code_of(reopened.get(1)->set.code)) << "a set of before codes has one";
  EXPECT_EQ(reopened.list({.teacher = ""}).size(), 2u);
  EXPECT_EQ(reopened.sheets_last_used(), (std::vector<std::pair<int, std::int64_t>>{{7, 2}, {12, 3}, {41, 1}}));
  EXPECT_EQ(reopened.seeds_printed(-100, 100), (std::vector<std::int64_t>{-7, 41, 43}));
  EXPECT_EQ(reopened.made_together().size(), 3u) << "each older set made alone";
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &database), SQLITE_OK);
  sqlite3_stmt* version = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(database, "PRAGMA user_version", -1, &version, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(version, 0), 12);
  sqlite3_finalize(version);
  sqlite3_close(database);
}

// Every table, index and trigger of a journal as SQLite reads them: each table's columns (name,
// type, constraints, default), its foreign keys, each index's columns and order, each trigger's text
// with its spacing made one. The text SQLite keeps of a table differs by how it was written and
// altered, not by what the table is.
std::vector<std::string> schema_of(const fs::path& file) {
  sqlite3* database = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &database), SQLITE_OK);
  std::vector<std::string> schema;
  for (const char* sql : {
           "SELECT m.type, m.name, m.tbl_name FROM sqlite_schema AS m ORDER BY m.name",
           "SELECT m.name, c.* FROM sqlite_schema AS m, pragma_table_xinfo(m.name) AS c WHERE m.type = 'table' "
           "ORDER BY m.name, c.cid",
           "SELECT m.name, f.* FROM sqlite_schema AS m, pragma_foreign_key_list(m.name) AS f WHERE m.type = 'table' "
           "ORDER BY m.name, f.id, f.seq",
           "SELECT m.name, i.* FROM sqlite_schema AS m, pragma_index_xinfo(m.name) AS i WHERE m.type = 'index' "
           "ORDER BY m.name, i.seqno",
           "SELECT name, sql FROM sqlite_schema WHERE type = 'trigger' ORDER BY name",
       }) {
    sqlite3_stmt* rows = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(database, sql, -1, &rows, nullptr), SQLITE_OK) << sqlite3_errmsg(database);
    while (sqlite3_step(rows) == SQLITE_ROW) {
      std::string row;
      for (int column = 0; column < sqlite3_column_count(rows); ++column) {
        const unsigned char* text = sqlite3_column_text(rows, column);
        std::string value = text ? reinterpret_cast<const char*>(text) : "NULL";
        std::string spaced;
        for (char c : value) {
          const bool space = c == ' ' || c == '\n' || c == '\t';
          if (!space || (!spaced.empty() && spaced.back() != ' ')) spaced += space ? ' ' : c;
        }
        row += spaced + " | ";
      }
      schema.push_back(row);
    }
    sqlite3_finalize(rows);
  }
  sqlite3_close(database);
  return schema;
}

// A journal brought up from the first format is the same journal as one made new.
TEST_F(JournalTest, AMigratedJournalHasTheSchemaOfANewOne) {
  const fs::path fresh = scratch_.path() / "fresh.sqlite";
  Journal{fresh};
  run_sql(file(), kFirstFormat);
  Journal{file()};
  EXPECT_EQ(schema_of(file()), schema_of(fresh));
}

// Programs that open an older journal at the same moment bring it up once: each opens it, and
// its set is there once.
TEST_F(JournalTest, ProgramsOpeningAnOlderJournalAtOnceMigrateItOnce) {
  constexpr int kPrograms = 8;
  run_sql(file(), kFirstFormat);
  run_programs_at_once(kPrograms, [&](int) {
    if (Journal(file()).list().size() != 1) throw JournalError("the set is not there once");
  });
  EXPECT_EQ(Journal(file()).list().size(), 1u);
}

TEST_F(JournalTest, FileAndTheFoldersItMakesAreTheOwnersAlone) {
  // Two missing folders deep, so that both of the ones made on the way can be checked.
  fs::path nested = scratch_.path() / "state" / "sumforge" / "journal.sqlite";
  Journal journal(nested);
  journal.add(division_set(1));
  auto mode = [](const fs::path& path) {
    // EXPECT rather than ASSERT, as a failed ASSERT returns nothing and this lambda returns the
    // mode.
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
  };
  EXPECT_EQ(mode(nested), 0600u);
  EXPECT_EQ(mode(nested.parent_path()), 0700u);
  EXPECT_EQ(mode(nested.parent_path().parent_path()), 0700u);
  for (const char* companion : {"-wal", "-shm"}) {
    fs::path path = nested.string() + companion;
    // The journal is still open here; a companion file is checked only if SQLite has made it.
    if (fs::exists(path)) {
      EXPECT_EQ(mode(path), 0600u) << path;
    }
  }
}

// The journal is the running user's own and theirs alone, never a file a link leads to: anything
// else is refused with the reason, and left as it was, with no -wal or -shm made beside it.
TEST_F(JournalTest, OpensOnlyTheUsersOwnFileAndNoLink) {
  constexpr uid_t kNobody = 65534;
  const fs::path other = scratch_.path() / "other.sqlite";
  const std::string uid = std::to_string(::geteuid());
  struct Case {
    const char* name;
    bool needs_root;  // to give a file to another user
    std::function<void()> make;
    fs::path refused;  // the file the report names
    fs::path left;     // a file that must stay as it was
    std::string report;
  } cases[] = {
      {"a link to another user's journal", true,
       [&] {
         run_sql(other, kFirstFormat);  // with no -wal or -shm yet
         ASSERT_EQ(::chown(other.c_str(), kNobody, kNobody), 0);
         ASSERT_EQ(::chmod(other.c_str(), 0644), 0);
         fs::create_symlink(other, file());
       },
       file(), other, "a symbolic link, which is not followed: name the file itself"},
      {"another user's journal", true,
       [&] {
         Journal{file()};
         ASSERT_EQ(::chown(file().c_str(), kNobody, kNobody), 0);
       },
       file(), file(), "it belongs to another user (uid 65534), not to this one (uid " + uid + ")"},
      {"readable by others", false,
       [&] {
         Journal{file()};
         ASSERT_EQ(::chmod(file().c_str(), 0644), 0);
       },
       file(), file(), "others may read or write it (mode 0644): chmod 600 it if it is this user's to keep"},
      {"a log that is a link", false,
       [&] {
         Journal{file()};
         write_file(other, "someone's notes");
         ASSERT_EQ(::chmod(other.c_str(), 0644), 0);
         fs::remove(file().string() + "-wal");
         fs::create_symlink(other, file().string() + "-wal");
       },
       file().string() + "-wal", other, "a symbolic link, which is not followed: name the file itself"},
  };
  for (const Case& c : cases) {
    if (c.needs_root && ::geteuid() != 0) continue;
    for (const fs::path& made : {file(), other}) {
      for (const char* companion : {"", "-wal", "-shm"}) fs::remove(made.string() + companion);
    }
    c.make();
    struct stat before {};
    ASSERT_EQ(::stat(c.left.c_str(), &before), 0) << c.name;
    const std::string bytes = read_file(c.left);
    auto companions = [&] {
      std::vector<bool> there;
      for (const char* companion : {"-wal", "-shm"}) there.push_back(fs::exists(c.left.string() + companion));
      return there;
    };
    const std::vector<bool> companions_before = companions();
    try {
      Journal journal(file());
      ADD_FAILURE() << c.name << " opened";
    } catch (const JournalError& error) {
      EXPECT_EQ(std::string(error.what()), "journal " + c.refused.string() + ": " + c.report) << c.name;
    }
    struct stat after {};
    ASSERT_EQ(::stat(c.left.c_str(), &after), 0) << c.name;
    EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
    EXPECT_EQ(after.st_uid, before.st_uid) << c.name;
    EXPECT_EQ(read_file(c.left), bytes) << c.name;
    EXPECT_EQ(companions(), companions_before) << c.name << ": a -wal or -shm made";
  }
}

// What is not a journal of this version is a clear report, and is left as it was.
TEST_F(JournalTest, RefusesWhatIsNotItsJournal) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string report;
  } cases[] = {
      {"corrupt",
       [](const fs::path& path) {
         write_file(path, std::string(8192, 'x'));
         fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
       },
       "file is not a database"},
      {"foreign", [](const fs::path& path) { run_sql(path, "CREATE TABLE marks (pupil TEXT, mark INTEGER)"); },
       "not a Sumforge journal"},
      {"newer",
       [](const fs::path& path) {
         Journal{path};
         run_sql(path, "PRAGMA user_version = 13");
       },
       "made by a newer Sumforge (format 13, this one reads 12)"},
  };
  for (const Case& c : cases) {
    fs::path path = scratch_.path() / (std::string(c.name) + ".sqlite");
    c.make(path);
    std::string before = read_file(path);
    try {
      Journal journal(path);
      ADD_FAILURE() << c.name << " opened";
    } catch (const JournalError& error) {
      EXPECT_EQ(std::string(error.what()), "journal " + path.string() + ": " + c.report) << c.name;
    }
    EXPECT_EQ(read_file(path), before) << c.name;
  }
}

TEST_F(JournalTest, DamagedPrintedBytesAreAReportNotACrash) {
  std::int64_t id = Journal(file()).add(division_set(5));
  run_sql(file(), "UPDATE printed_set SET printed = x'0102030405'");
  Journal journal(file());
  // The entry is still listed, as list() leaves the printed bytes alone; only get() expands them
  // and finds the damage.
  EXPECT_EQ(journal.list().size(), 1u);
  EXPECT_THROW(journal.get(id), JournalError);
}

// A journal of sets of about a page each, copied whole into its file, and the first page of the
// given table that holds rows, for a test to damage.
class DamagedJournal : public JournalTest {
 protected:
  static constexpr int kSets = 60;

  void SetUp() override {
    std::vector<PrintedSet> sets;
    for (int sheet = 0; sheet < kSets; ++sheet) {
      PrintedSet set = division_set(sheet);
      std::mt19937 noise(static_cast<unsigned>(sheet));
      set.printed.resize(3000);
      for (char& byte : set.printed) byte = static_cast<char>(noise());  // as good as incompressible
      set.key_offset = 0;
      sets.push_back(set);
    }
    Journal(file()).add_all(sets);
    // Checked on another day, and the log copied into the file.
    run_sql(file(), "UPDATE upkeep SET checked_on = '2000-01-01'; PRAGMA wal_checkpoint(TRUNCATE)");
  }

  // Flips `count` bytes from `offset` in the `leaf`th page of rows of the table.
  void flip(const char* table, int leaf, int offset, int count) {
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &database), SQLITE_OK);
    sqlite3_stmt* page = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(database,
                                 "SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = 'leaf' ORDER BY pageno "
                                 "LIMIT 1 OFFSET ?2",
                                 -1, &page, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(page, 1, table, -1, SQLITE_STATIC);
    sqlite3_bind_int(page, 2, leaf);
    ASSERT_EQ(sqlite3_step(page), SQLITE_ROW);
    const long number = sqlite3_column_int(page, 0);
    sqlite3_finalize(page);
    sqlite3_close(database);
    std::string bytes = read_file(file());
    for (int index = 0; index < count; ++index) bytes[static_cast<std::size_t>((number - 1) * 4096 + offset + index)] ^= '\xff';
    write_file(file(), bytes);
  }
};

// A damaged journal is found at the day's first opening: every write then fails with the report,
// and the sets that can be read still are.
TEST_F(DamagedJournal, IsFoundAtTheDaysFirstOpeningAndWrittenNoMore) {
  flip("printed_set", 20, 8, 16);
  Journal journal(file());
  ASSERT_TRUE(journal.damage());
  EXPECT_TRUE(journal.damage()->starts_with("damaged: SQLite's quick check finds ")) << *journal.damage();
  const std::string report = "journal " + file().string() + ": " + *journal.damage();
  const std::function<void()> writes[] = {
      [&] { journal.add(division_set(1)); },
      [&] { journal.add_class({"4B", {{"Sam Lee", "1", false, ""}}}, false, 1); },
      [&] { journal.reserve_seeds([] { return std::vector<ReservedSeed>{{5, 17}}; }); },
  };
  for (const auto& write : writes) {
    try {
      write();
      ADD_FAILURE() << "written";
    } catch (const JournalError& error) {
      EXPECT_EQ(error.what(), report);
    }
  }
  EXPECT_EQ(journal.get(1)->set.sheet, 0) << "a set before the damage";
  EXPECT_FALSE(journal.integrity_problems(1000).empty());
  EXPECT_TRUE(Journal(file()).damage()) << "checked again at each opening";
}

// The quick check reads the whole file, so it runs once a day: damage after it waits for the next.
TEST_F(DamagedJournal, AWholeJournalIsCheckedOnceADay) {
  {
    Journal journal(file());
    EXPECT_FALSE(journal.damage());
    EXPECT_TRUE(journal.integrity_problems(1000).empty());
    journal.add(division_set(1));
  }
  run_sql(file(), "PRAGMA wal_checkpoint(TRUNCATE)");
  flip("printed_set", 20, 8, 16);
  EXPECT_FALSE(Journal(file()).damage());
  run_sql(file(), "UPDATE upkeep SET checked_on = '2000-01-01'");
  EXPECT_TRUE(Journal(file()).damage());
}

TEST_F(JournalTest, AFolderThatCannotBeWrittenIsAReport) {
  write_file(scratch_.path() / "plain", "a file, not a folder");
  EXPECT_THROW(Journal(scratch_.path() / "plain" / "journal.sqlite"), JournalError);
  // Permission bits do not hold root back, so the second half would find nothing refused. The half
  // above has already run by then.
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into any folder";
  fs::path locked = scratch_.path() / "locked";
  fs::create_directory(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_THROW(Journal(locked / "journal.sqlite"), JournalError);
  fs::permissions(locked, fs::perms::owner_all);
}

// Several suites print at once: each writer has its own connection, and every set is kept.
TEST_F(JournalTest, TwoWritersAtOnceKeepEverySet) {
  constexpr int kSetsEach = 40;
  auto write = [this](int first_sheet) {
    // An exception that leaves a thread's function ends the whole program, so it is turned into a
    // test failure here.
    try {
      Journal journal(file());
      for (int index = 0; index < kSetsEach; ++index) journal.add(division_set(first_sheet + index));
    } catch (const JournalError& error) {
      ADD_FAILURE() << error.what();
    }
  };
  // The first sheet numbers keep the two ranges apart, 1000 to 1039 and 2000 to 2039, so 80
  // different numbers mean that no set was lost. The threads may also race to create the file.
  std::thread one(write, 1000);
  std::thread two(write, 2000);
  one.join();
  two.join();
  std::set<int> sheets;
  for (const JournalEntry& entry : Journal(file()).list()) sheets.insert(entry.set.sheet);
  EXPECT_EQ(sheets.size(), 2u * kSetsEach);
}

// Each command opens the journal, adds its sets and closes it; the next one to open it reads all of
// the log. The log must stay small however many sets have been made, and lose none of them.
TEST_F(JournalTest, TheLogStaysSmallAcrossManyCommands) {
  constexpr int kCommands = 300;
  // The temporary is destroyed at the end of each pass, and its destructor decides whether the log
  // is copied into the file.
  for (int command = 0; command < kCommands; ++command) Journal(file()).add(division_set(command));
  fs::path log = file();
  log += "-wal";
  // Twice the 256 KiB from which a closing journal has the log copied and emptied, which leaves
  // room for what the last commands add. The file exists because the log is kept between runs.
  EXPECT_LE(fs::file_size(log), 512u * 1024) << "the log grows with every command";
  EXPECT_EQ(Journal(file()).list().size(), std::size_t{kCommands});
}

TEST_F(JournalTest, KnowsTheSeedsPrintedAndTheLastUseOfEachSheetNumber) {
  Journal journal(file());
  // The sets get IDs 1 to 4. Sheet 5 comes twice, as 1 and 3, so its last use must move on to 3.
  for (auto [sheet, seed] : {std::pair{5, 100}, {9, 101}, {5, 250}, {3, -4}}) {
    PrintedSet set = division_set(sheet);
    set.seed = seed;
    journal.add(set);
  }
  EXPECT_EQ(journal.seeds_printed(100, 250), (std::vector<std::int64_t>{100, 101, 250}));
  // Both ends of the range count: 100 and 250 are found above and drop out when each bound moves
  // in by one.
  EXPECT_EQ(journal.seeds_printed(101, 249), (std::vector<std::int64_t>{101}));
  EXPECT_EQ(journal.seeds_printed(-10, 0), (std::vector<std::int64_t>{-4}));
  EXPECT_EQ(journal.sheets_last_used(), (std::vector<std::pair<int, std::int64_t>>{{3, 4}, {5, 3}, {9, 2}}));
}

// A writer that holds the file keeps the others waiting, but only for as long as their wait
// allows: a break ends it at once.
// A seed reserved for a set being made counts as printed, and its sheet number as the newest, for
// every connection; the reservation ends with the set recorded, given up, its journal closed, or an
// hour gone by (a program that ended without a word).
TEST_F(JournalTest, ReservedSeedsCountAsPrintedUntilTheirSetOrAnHour) {
  constexpr std::int64_t kNewest = std::numeric_limits<std::int64_t>::max();
  Journal other(file());
  other.add(division_set(3));  // seed -7
  auto reserved = [&] { return std::pair(other.seeds_printed(-10, 100), other.sheets_last_used()); };
  const auto nothing_reserved = reserved();
  const auto reserving_5_and_6 = std::pair(std::vector<std::int64_t>{-7, 5, 6},
                                           std::vector<std::pair<int, std::int64_t>>{{3, 1}, {17, kNewest}, {18, kNewest}});
  auto reserve = [](Journal& journal) {
    return journal.reserve_seeds([] { return std::vector<ReservedSeed>{{5, 17}, {6, 18}}; });
  };
  {
    Journal making(file());
    EXPECT_EQ(reserve(making), (std::vector<std::int64_t>{5, 6}));
    EXPECT_EQ(reserved(), reserving_5_and_6);
  }
  EXPECT_EQ(reserved(), nothing_reserved) << "closed";

  Journal making(file());
  reserve(making);
  making.release_seeds(std::vector<std::int64_t>{6});
  PrintedSet set = division_set(17);
  set.seed = 5;
  making.add(set);
  EXPECT_EQ(reserved(), std::pair(std::vector<std::int64_t>{-7, 5}, std::vector<std::pair<int, std::int64_t>>{{3, 1}, {17, 2}}))
      << "one recorded, one given up";

  reserve(making);
  run_sql(file(), "UPDATE seed_reservation SET reserved_at = reserved_at - 3601");
  EXPECT_EQ(reserved().first, (std::vector<std::int64_t>{-7, 5})) << "an hour old";
}

// SQLite's flushes of write-ahead logs to the disk while it lives, counted by a VFS in front of the
// default one (which it stands in for): each log it opens gets the default's methods but for a
// counting xSync.
class CountedFlushes {
 public:
  CountedFlushes() : base_(sqlite3_vfs_find(nullptr)), vfs_(*base_) {
    vfs_.zName = "counted-flushes";
    vfs_.pAppData = this;
    vfs_.xOpen = &CountedFlushes::open;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~CountedFlushes() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(base_, 1);
  }
  CountedFlushes(const CountedFlushes&) = delete;
  CountedFlushes& operator=(const CountedFlushes&) = delete;

  int count() const { return count_; }

 private:
  static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* out_flags) {
    auto& self = *static_cast<CountedFlushes*>(vfs->pAppData);
    const int status = self.base_->xOpen(self.base_, name, file, flags, out_flags);
    if (status == SQLITE_OK && (flags & SQLITE_OPEN_WAL) != 0 && file->pMethods != nullptr) {
      if (self.base_methods_ == nullptr) {
        self.base_methods_ = file->pMethods;
        self.methods_ = *file->pMethods;
        self.methods_.xSync = &CountedFlushes::sync;
        counting_ = &self;
      }
      if (file->pMethods == self.base_methods_) file->pMethods = &self.methods_;
    }
    return status;
  }
  static int sync(sqlite3_file* file, int flags) {
    ++counting_->count_;
    return counting_->base_methods_->xSync(file, flags);
  }

  static inline CountedFlushes* counting_ = nullptr;
  sqlite3_vfs* base_;
  sqlite3_vfs vfs_;
  const sqlite3_io_methods* base_methods_ = nullptr;
  sqlite3_io_methods methods_{};
  int count_ = 0;
};

// A reservation needs to outlive no program: it is flushed with the set that ends it.
TEST_F(JournalTest, ASetMadeIsOneFlushOfTheLogWithItsReservation) {
  Journal{file()};
  CountedFlushes flushes;
  Journal making(file());
  making.add(division_set(16));  // the log begun, as in a journal in use
  const int before = flushes.count();
  making.reserve_seeds([] { return std::vector<ReservedSeed>{{5, 17}}; });
  EXPECT_EQ(flushes.count(), before) << "reserved";
  PrintedSet set = division_set(17);
  set.seed = 5;
  making.add(set);
  EXPECT_EQ(flushes.count(), before + 1) << "recorded";
  making.add(division_set(18));
  EXPECT_EQ(flushes.count(), before + 2) << "the next set, flushed as ever";
}

// Writes made together are one commit and one flush of the log; each is kept or undone whole on
// its own.
TEST_F(JournalTest, WritesTogetherAreOneFlushAndAFailedOneIsUndoneAlone) {
  Journal{file()};
  CountedFlushes flushes;
  Journal making(file());
  making.add(division_set(16));  // the log begun, as in a journal in use
  const int before = flushes.count();
  const std::vector<std::function<void(Journal&)>> writes = {
      [](Journal& journal) { journal.add_all(std::vector<PrintedSet>{division_set(1), division_set(2)}); },
      [](Journal& journal) {
        journal.add_all(std::vector<PrintedSet>{division_set(3)});
        throw JournalError("refused part way");
      },
      [](Journal& journal) { journal.add(division_set(4)); },
  };
  EXPECT_EQ(making.write_together(writes), (std::vector<std::string>{"", "refused part way", ""}));
  EXPECT_EQ(flushes.count(), before + 1);
  std::vector<int> sheets;
  for (const JournalEntry& entry : making.list()) sheets.push_back(entry.set.sheet);
  EXPECT_EQ(sheets, (std::vector<int>{16, 1, 2, 4}));
  // The connection writes on alone as before.
  making.add(division_set(5));
  EXPECT_EQ(making.list().size(), 5u);

  // Reservations together need no flush; the next set's commit flushes them with it.
  const int reserved_before = flushes.count();
  std::vector<std::int64_t> reserved;
  const std::vector<std::function<void(Journal&)>> reservations = {
      [&reserved](Journal& journal) {
        reserved = journal.reserve_seeds([] { return std::vector<ReservedSeed>{{7, 21}}; });
      },
      [](Journal& journal) { journal.reserve_seeds([] { return std::vector<ReservedSeed>{{8, 22}}; }); },
  };
  EXPECT_EQ(making.write_together(reservations, false), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(flushes.count(), reserved_before);
  EXPECT_EQ(reserved, std::vector<std::int64_t>{7});
  EXPECT_EQ(making.seeds_printed(7, 8), (std::vector<std::int64_t>{7, 8}));
  making.add(division_set(6));
  EXPECT_EQ(flushes.count(), reserved_before + 1) << "a set alone is flushed as ever";
}

// A commit that fails is every write's fault, and keeps none of them.
TEST_F(JournalTest, WritesTogetherThatCannotCommitAreEachAFault) {
  Journal{file()};
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  Journal waiting(file(), [](std::chrono::milliseconds) { return false; });
  const std::vector<std::function<void(Journal&)>> writes = {
      [](Journal& journal) { journal.add(division_set(1)); },
      [](Journal& journal) { journal.add(division_set(2)); },
  };
  const std::vector<std::string> faults = waiting.write_together(writes);
  sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_FALSE(faults[0].empty());
  EXPECT_EQ(faults[0], faults[1]);
  EXPECT_TRUE(waiting.list().empty());
}

// A writer that holds the file keeps the others waiting, but only for as long as their wait
// allows: a break ends it at once.
TEST_F(JournalTest, TheWaitForABusyFileEndsWhenItsWaitSaysSo) {
  // Makes the journal beforehand, so that opening it below only reads and gets past the held lock.
  // Parentheses instead of braces would declare a function here and make no file.
  Journal{file()};
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  int steps = 0;
  Journal waiting(file(), [&steps](std::chrono::milliseconds step) {
    EXPECT_GT(step.count(), 0);
    // Allows two waits and refuses the third, so add() must fail with steps at exactly 3.
    return ++steps < 3;
  });
  EXPECT_THROW(waiting.add(division_set(1)), JournalError);
  EXPECT_EQ(steps, 3);
  sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  // The same journal works again once the lock is gone: a wait cut short does not spoil the
  // connection.
  EXPECT_GT(waiting.add(division_set(2)), 0);
}

TEST(JournalPath, FollowsTheSettings) {
  using Setting = std::optional<std::string>;
  // A journal setting is taken as it stands, even a relative path, and then needs no home. An
  // empty one counts as unset, and a state_home that is empty or relative is passed over for home.
  struct Case {
    Setting journal, state_home, home;
    std::optional<fs::path> path;
  } cases[] = {
      {"off", "/state", "/home/t", std::nullopt},
      {"/srv/class.sqlite", "/state", "/home/t", "/srv/class.sqlite"},
      {"here.sqlite", std::nullopt, std::nullopt, "here.sqlite"},
      {std::nullopt, "/state", "/home/t", "/state/sumforge/journal.sqlite"},
      {"", "/state", "/home/t", "/state/sumforge/journal.sqlite"},
      {std::nullopt, std::nullopt, "/home/t", "/home/t/.local/state/sumforge/journal.sqlite"},
      {std::nullopt, "relative", "/home/t", "/home/t/.local/state/sumforge/journal.sqlite"},
      {std::nullopt, "", "/home/t", "/home/t/.local/state/sumforge/journal.sqlite"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(journal_path(c.journal, c.state_home, c.home), c.path) << c.journal.value_or("unset");
  }
  EXPECT_THROW(journal_path(std::nullopt, std::nullopt, std::nullopt), JournalError);
}

}  // namespace
}  // namespace sumforge
