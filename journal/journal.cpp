#include "journal/journal.h"

#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <system_error>

namespace sumforge {

namespace {

// "SFJ1" in the file's header: a Sumforge journal, not some other program's SQLite file.
constexpr std::int64_t kApplicationId = 0x53464A31;
// 1: the first journals; 2: each set's teacher; 3: each set's fault, the last use of each sheet
// number, and the seeds indexed; 4: class lists, their pupils, the sets made for them and scores;
// 5: what draws each practice sheet again, and the teachers' own practice presets; 6: the teacher
// each class list belongs to; 7: the seeds reserved for class sets being made, and the day of the
// last check; 8: each set's sheet code; 9: how each class's sheets name its pupils, and the
// nameless pupils whose scores outlive their erasure; 10: the sets made together, and the paper a
// class set was made on; 11: the sheets open for answers on a screen, and the answers sent; 12: the
// digits read from marked scans, as the teacher confirmed them.
constexpr std::int64_t kFormatVersion = 12;
// The format from which each set has its code.
constexpr std::int64_t kSheetCodesFormat = 8;
// How long a writer waits for another one before it gives up.
constexpr std::chrono::milliseconds kBusyTimeout(5000);
// The size of the write-ahead log from which a closing program copies it into the file: 64 pages,
// about ten sets.
constexpr std::uintmax_t kLogCopiedFrom = 64 * 4096;
// Far beyond any printed set, so that a damaged size cannot make an enormous buffer.
constexpr std::size_t kLargestSet = std::size_t{64} << 20;

constexpr std::string_view kSchema = R"sql(
CREATE TABLE printed_set (
  id INTEGER PRIMARY KEY,
  printed_at INTEGER NOT NULL,
  program TEXT NOT NULL,
  operation TEXT NOT NULL,
  first_digits INTEGER NOT NULL,
  second_digits INTEGER NOT NULL,
  places INTEGER NOT NULL,
  problems INTEGER NOT NULL,
  seed INTEGER NOT NULL,
  sheet INTEGER NOT NULL,
  owner BLOB NOT NULL,
  destination TEXT NOT NULL,
  printed BLOB NOT NULL,        -- zlib-compressed
  printed_size INTEGER NOT NULL,
  key_offset INTEGER NOT NULL,
  finished INTEGER NOT NULL,
  teacher TEXT NOT NULL DEFAULT '',
  fault TEXT NOT NULL DEFAULT ''
);
CREATE INDEX printed_set_by_sheet ON printed_set (sheet);
CREATE INDEX printed_set_by_teacher ON printed_set (teacher, id);
CREATE INDEX printed_set_by_seed ON printed_set (seed);
CREATE TABLE sheet_use (
  sheet INTEGER PRIMARY KEY,
  last_id INTEGER NOT NULL  -- the newest set with that sheet number
);
CREATE TRIGGER printed_set_sheet_use AFTER INSERT ON printed_set BEGIN
  INSERT INTO sheet_use (sheet, last_id) VALUES (NEW.sheet, NEW.id)
    ON CONFLICT (sheet) DO UPDATE SET last_id = excluded.last_id;
END;
)sql";

// Names compare in any case of their ASCII letters (NOCASE), as the class lists' files take them.
// A pupil left off a new list keeps their row, with no place in it, for their sets and scores.
constexpr std::string_view kClassTables = R"sql(
CREATE TABLE class_list (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  added_at INTEGER NOT NULL
);
CREATE TABLE pupil (
  id INTEGER PRIMARY KEY,
  class_id INTEGER NOT NULL REFERENCES class_list (id),
  name TEXT NOT NULL COLLATE NOCASE,
  tier TEXT NOT NULL,
  large_print INTEGER NOT NULL,
  notes TEXT NOT NULL,
  place INTEGER,  -- its line's rank in the class list's file; NULL once a new list leaves it off
  UNIQUE (class_id, name)
);
CREATE TABLE pupil_set (
  set_id INTEGER PRIMARY KEY REFERENCES printed_set (id),
  pupil_id INTEGER NOT NULL REFERENCES pupil (id)
);
CREATE INDEX pupil_set_by_pupil ON pupil_set (pupil_id, set_id);
CREATE TABLE score (
  set_id INTEGER PRIMARY KEY REFERENCES printed_set (id),
  correct INTEGER NOT NULL,
  seconds INTEGER,        -- NULL when no time was given
  done_on TEXT NOT NULL,  -- YYYY-MM-DD
  entered_at INTEGER NOT NULL
);
)sql";

// A practice sheet keeps no printer bytes: its description and its place in its class set draw it
// again. A teacher's presets are theirs alone ("" for the command line), by name in any case.
constexpr std::string_view kPracticeTables = R"sql(
CREATE TABLE practice_sheet (
  set_id INTEGER PRIMARY KEY REFERENCES printed_set (id),
  description TEXT NOT NULL,  -- canonical TOML
  first_seed INTEGER NOT NULL,
  position INTEGER NOT NULL,  -- from 0, in its class set
  paper TEXT NOT NULL,
  compact_key INTEGER NOT NULL
);
CREATE TABLE practice_preset (
  teacher TEXT NOT NULL,
  name TEXT NOT NULL COLLATE NOCASE,
  description TEXT NOT NULL,  -- the preset's TOML, its [preset] table included
  saved_at INTEGER NOT NULL,
  PRIMARY KEY (teacher, name)
);
)sql";

// A class list's pupils show only to its teacher on the page: '' for none, a class of this computer
// alone, or of no one once there are accounts.
constexpr std::string_view kClassOwners = R"sql(
ALTER TABLE class_list ADD COLUMN teacher TEXT NOT NULL DEFAULT '';
)sql";

// The seeds chosen for a class set being made, with their sheet numbers: kept from the choice until
// its sets are journaled or given up, so that sets made at once choose apart. A program that ended
// without a word leaves its rows, which count for an hour only (seed_reservation.cpp). And the day
// SQLite's quick check last found the journal whole (journal_check.cpp).
constexpr std::string_view kReservations = R"sql(
CREATE TABLE seed_reservation (
  seed INTEGER PRIMARY KEY,
  sheet INTEGER NOT NULL,
  holder INTEGER NOT NULL,  -- the connection that chose it
  reserved_at INTEGER NOT NULL
);
CREATE INDEX seed_reservation_by_holder ON seed_reservation (holder);
CREATE TABLE upkeep (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  checked_on TEXT NOT NULL  -- YYYY-MM-DD, the local day
);
)sql";
// Every code drawn stays, with its set or without (a sheet being made, or never journaled), so
// that no two sheets ever share one.
constexpr std::string_view kSheetCodes = R"sql(
CREATE TABLE sheet_code (
  code TEXT PRIMARY KEY,  -- six symbols, journal/sheet_code.h
  set_id INTEGER UNIQUE REFERENCES printed_set (id),  -- NULL until its sheet is journaled
  drawn_at INTEGER NOT NULL
);
)sql";
// A class's sheets print each pupil's name, initials or number. An erased pupil whose scores are
// kept for the class's figures keeps a row of no name (U+202C, 'erased ' and its ID), matched by no
// list.
constexpr std::string_view kPupilErasure = R"sql(
ALTER TABLE class_list ADD COLUMN names TEXT NOT NULL DEFAULT 'full';
ALTER TABLE pupil ADD COLUMN erased INTEGER NOT NULL DEFAULT 0;
)sql";
// Each set made with others (a class set, a practice set, a class's sheets) names the first of them;
// a set with no row was made alone, as every set of older journals counts. The paper is kept for
// the sets whose own rows do not say it: a class set's printer bytes ('' when they do).
constexpr std::string_view kMadeTogether = R"sql(
CREATE TABLE made_together (
  set_id INTEGER PRIMARY KEY REFERENCES printed_set (id),
  first_id INTEGER NOT NULL REFERENCES printed_set (id),
  paper TEXT NOT NULL
);
CREATE INDEX made_together_by_first ON made_together (first_id, set_id);
)sql";
// Sheets open for pupils to answer on a screen, and what they sent: at most one submission a
// sheet, two where a second try is allowed, by the key of each, whatever the order of the writers.
constexpr std::string_view kAnswers = R"sql(
CREATE TABLE answer_opening (
  id INTEGER PRIMARY KEY,
  teacher TEXT NOT NULL,
  class_name TEXT NOT NULL,  -- '' for a set
  first_set INTEGER NOT NULL,  -- 0 for a class
  opened_at INTEGER NOT NULL,
  until INTEGER NOT NULL,
  closed_at INTEGER,
  marks TEXT NOT NULL CHECK (marks IN ('now', 'later')),
  released_at INTEGER,
  second_try INTEGER NOT NULL
);
CREATE TABLE answer_sheet (
  opening_id INTEGER NOT NULL REFERENCES answer_opening (id),
  set_id INTEGER NOT NULL REFERENCES printed_set (id),
  first_view INTEGER,  -- when the pupil first saw it on a screen
  PRIMARY KEY (opening_id, set_id)
);
CREATE INDEX answer_sheet_by_set ON answer_sheet (set_id);
CREATE TABLE submission (
  set_id INTEGER NOT NULL REFERENCES printed_set (id),
  attempt INTEGER NOT NULL CHECK (attempt IN (1, 2)),
  opening_id INTEGER NOT NULL REFERENCES answer_opening (id),
  correct INTEGER NOT NULL,
  problems INTEGER NOT NULL,
  seconds INTEGER,
  submitted_at INTEGER NOT NULL,
  PRIMARY KEY (set_id, attempt)
);
CREATE INDEX submission_by_opening ON submission (opening_id);
CREATE TABLE submitted_answer (
  set_id INTEGER NOT NULL,
  attempt INTEGER NOT NULL,
  position INTEGER NOT NULL,  -- from 1, in the order of the sheet's problems
  answer TEXT NOT NULL,
  remainder TEXT NOT NULL,
  right INTEGER NOT NULL,
  PRIMARY KEY (set_id, attempt, position),
  FOREIGN KEY (set_id, attempt) REFERENCES submission (set_id, attempt)
);
)sql";

// A digit a pupil wrote in an answer's box, as scanned, of a problem whose mark the teacher
// confirmed right: the school's own handwriting to train the digits' model on. The picture is the
// box's inside, a PNG in grey.
constexpr std::string_view kWrittenDigits = R"sql(
CREATE TABLE written_digit (
  set_id INTEGER NOT NULL REFERENCES printed_set (id),
  problem INTEGER NOT NULL,  -- from 1, in the sheet's order
  box INTEGER NOT NULL,      -- from 0, left to right
  digit INTEGER NOT NULL CHECK (digit BETWEEN 0 AND 9),
  picture BLOB NOT NULL,
  kept_at INTEGER NOT NULL,
  PRIMARY KEY (set_id, problem, box)
);
)sql";

// What turns a journal of format N into one of format N + 1, the entry before it into 2.
constexpr std::string_view kMigrations[] = {
    R"sql(
ALTER TABLE printed_set ADD COLUMN teacher TEXT NOT NULL DEFAULT '';
CREATE INDEX printed_set_by_teacher ON printed_set (teacher, id);
)sql",
    // The first releases ran only the first statement of their schema, so the index by sheet
    // number may be missing.
    R"sql(
ALTER TABLE printed_set ADD COLUMN fault TEXT NOT NULL DEFAULT '';
CREATE INDEX IF NOT EXISTS printed_set_by_sheet ON printed_set (sheet);
CREATE INDEX IF NOT EXISTS printed_set_by_teacher ON printed_set (teacher, id);
CREATE INDEX printed_set_by_seed ON printed_set (seed);
CREATE TABLE sheet_use (sheet INTEGER PRIMARY KEY, last_id INTEGER NOT NULL);
INSERT INTO sheet_use (sheet, last_id) SELECT sheet, max(id) FROM printed_set GROUP BY sheet;
CREATE TRIGGER printed_set_sheet_use AFTER INSERT ON printed_set BEGIN
  INSERT INTO sheet_use (sheet, last_id) VALUES (NEW.sheet, NEW.id)
    ON CONFLICT (sheet) DO UPDATE SET last_id = excluded.last_id;
END;
)sql",
    kClassTables,
    kPracticeTables,
    kClassOwners,
    kReservations,
    kSheetCodes,
    kPupilErasure,
    kMadeTogether,
    kAnswers,
    kWrittenDigits,
};
static_assert(std::size(kMigrations) == kFormatVersion - 1);

constexpr std::string_view kEntryColumns =
    "id, printed_at, program, operation, first_digits, second_digits, places, problems, seed, sheet, owner, "
    "destination, key_offset, finished, teacher, fault, practice.set_id, practice.description, practice.first_seed, "
    "practice.position, practice.paper, practice.compact_key, "
    "(SELECT code FROM sheet_code WHERE sheet_code.set_id = printed_set.id)";
constexpr std::string_view kEntryTables =
    " FROM printed_set LEFT JOIN practice_sheet AS practice ON practice.set_id = printed_set.id";
// The columns after kEntryColumns in get().
constexpr int kPrintedColumn = 23;
constexpr int kPrintedSizeColumn = 24;

// At zlib's own default level: a set's bytes are 2 % larger than at its best, which took ten
// times as long (0.7 ms for a 99-problem set, each set of a class again).
std::string compress_bytes(const std::string& bytes, const SqliteDatabase& database) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
    database.fail("cannot compress the printed set");
  }
  packed.resize(size);
  return packed;
}

std::string expand_bytes(const std::string& packed, std::int64_t size, const SqliteDatabase& database) {
  if (size < 0 || static_cast<std::uint64_t>(size) > kLargestSet) database.fail("a printed set is damaged");
  std::string bytes(static_cast<std::size_t>(size), '\0');
  uLongf expanded = static_cast<uLongf>(size);
  if (uncompress(reinterpret_cast<Bytef*>(bytes.data()), &expanded, reinterpret_cast<const Bytef*>(packed.data()),
                 static_cast<uLong>(packed.size())) != Z_OK ||
      expanded != static_cast<uLongf>(size)) {
    database.fail("a printed set is damaged");
  }
  return bytes;
}

JournalEntry read_entry(const SqliteStatement& row, const SqliteDatabase& database) {
  JournalEntry entry;
  entry.id = row.integer(0);
  PrintedSet& set = entry.set;
  set.time = row.integer(1);
  set.program = row.bytes(2);
  const std::optional<Operation> operation = named_operation(row.bytes(3));
  if (!operation) database.fail("a printed set is damaged: no operation " + row.bytes(3));
  set.parameters.operation = *operation;
  set.parameters.first_digits = static_cast<int>(row.integer(4));
  set.parameters.second_digits = static_cast<int>(row.integer(5));
  set.parameters.decimal_places = static_cast<int>(row.integer(6));
  set.parameters.problem_count = static_cast<int>(row.integer(7));
  set.seed = row.integer(8);
  set.sheet = static_cast<int>(row.integer(9));
  set.owner = row.bytes(10);
  set.destination = row.bytes(11);
  set.key_offset = static_cast<std::size_t>(row.integer(12));
  set.finished = row.integer(13) != 0;
  set.teacher = row.bytes(14);
  set.fault = row.bytes(15);
  if (!row.is_null(16)) {
    set.practice = PracticeSheetSource{.description = row.bytes(17),
                                       .first_seed = row.integer(18),
                                       .position = static_cast<int>(row.integer(19)),
                                       .paper = row.bytes(20),
                                       .compact_key = row.integer(21) != 0};
  }
  set.code = row.bytes(22);
  return entry;
}

std::int64_t random_holder() {
  std::random_device source;
  return static_cast<std::int64_t>((std::uint64_t{source()} << 32) ^ source());
}

}  // namespace

std::optional<std::filesystem::path> journal_path(const std::optional<std::string>& journal_setting,
                                                  const std::optional<std::string>& state_home,
                                                  const std::optional<std::string>& home) {
  if (journal_setting && *journal_setting == "off") return std::nullopt;
  if (journal_setting && !journal_setting->empty()) return std::filesystem::path(*journal_setting);
  std::filesystem::path state;
  if (state_home && std::filesystem::path(*state_home).is_absolute()) {
    state = *state_home;
  } else if (home && !home->empty()) {
    state = std::filesystem::path(*home) / ".local" / "state";
  } else {
    throw JournalError("journal: no place for it, as neither XDG_STATE_HOME nor HOME is set");
  }
  return state / "sumforge" / "journal.sqlite";
}

Journal::Journal(const std::filesystem::path& file, BusyWait wait, Checking checking)
    : database_(file, SqliteDatabase::Opening::private_file, SqliteDatabase::Sharing::users_own),
      log_(file.string() + "-wal"),
      holder_(random_holder()) {
  database_.set_busy_wait(kBusyTimeout, std::move(wait));
  check_format();
  use_write_ahead_log();
  // Every set is on the disk when add() returns: one flush of the log a set. The log stays
  // between runs (it is part of the journal, and SQLite reads it as such): closing spares the four
  // flushes of copying it into the file, which SQLite does once the log has grown, as ever.
  database_.execute("PRAGMA synchronous = FULL");
  // A log copied into the file at a close is then emptied (see ~Journal).
  database_.execute("PRAGMA journal_size_limit = 0");
  int persist = 1;
  sqlite3_file_control(database_.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  sqlite3_db_config(database_.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  if (checking == Checking::daily) check_daily();
}


// The first program to open the journal after all have closed it reads all of the log to index it,
// and cannot know how much of it is in the file already: a log that only grew would cost every
// start more (4 MB, read and copied again, after some 150 sets). So the last program to close it
// copies it into the file and empties it once it has grown, with the four flushes that takes,
// about once in ten commands; the others close at once.
Journal::~Journal() {
  if (reserved_) {
    try {
      SqliteStatement release(database_, "DELETE FROM seed_reservation WHERE holder = ?1");
      release.bind(1, holder_);
      release.step();
    } catch (const JournalError&) {
      // Left to expire.
    }
  }
  std::error_code failure;
  const std::uintmax_t log_size = std::filesystem::file_size(log_, failure);
  if (!failure && log_size >= kLogCopiedFrom) {
    sqlite3_db_config(database_.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  }
}

DatabaseFormat journal_format() { return {kApplicationId, kFormatVersion}; }

void Journal::check_format() {
  auto pragma = [this](std::string_view sql) {
    SqliteStatement statement(database_, sql);
    return statement.step() ? statement.integer(0) : 0;
  };
  auto is_new = [&] {
    return pragma("PRAGMA application_id") == 0 && pragma("PRAGMA user_version") == 0 &&
           pragma("SELECT count(*) FROM sqlite_schema") == 0;
  };
  if (is_new()) {
    // Two suites may make the journal at once: the first to take the write lock makes its tables,
    // the other then finds them.
    database_.execute("BEGIN IMMEDIATE");
    if (is_new()) {
      database_.execute(kSchema);
      database_.execute(kClassTables);
      database_.execute(kPracticeTables);
      database_.execute(kClassOwners);
      database_.execute(kReservations);
      database_.execute(kSheetCodes);
      database_.execute(kPupilErasure);
      database_.execute(kMadeTogether);
      database_.execute(kAnswers);
      database_.execute(kWrittenDigits);
      database_.execute("PRAGMA application_id = " + std::to_string(kApplicationId));
      database_.execute("PRAGMA user_version = " + std::to_string(kFormatVersion));
    }
    database_.execute("COMMIT");
  }
  if (pragma("PRAGMA application_id") != kApplicationId) database_.fail("not a Sumforge journal");
  std::int64_t version = pragma("PRAGMA user_version");
  if (version > kFormatVersion) {
    database_.fail("made by a newer Sumforge (format " + std::to_string(version) + ", this one reads " +
                   std::to_string(kFormatVersion) + ")");
  }
  if (version < 1) database_.fail("not a Sumforge journal");
  if (version < kFormatVersion) migrate(version);
}

// An older journal is brought up to this format in one transaction, so that every set it holds
// stays readable; of several programs opening it at once, the first migrates and the others find it
// done.
void Journal::migrate(std::int64_t version) {
  in_transaction(database_, [&] {
    SqliteStatement current(database_, "PRAGMA user_version");
    if (current.step()) version = current.integer(0);
    const std::int64_t from = version;
    for (; version < kFormatVersion; ++version) database_.execute(kMigrations[version - 1]);
    if (from < kSheetCodesFormat) code_every_set();
    database_.execute("PRAGMA user_version = " + std::to_string(kFormatVersion));
  });
}

void Journal::use_write_ahead_log() {
  auto mode = [this](std::string_view sql) {
    SqliteStatement statement(database_, sql);
    return statement.step() ? statement.bytes(0) : std::string();
  };
  if (mode("PRAGMA journal_mode") == "wal") return;
  // The switch needs the file to itself, and SQLite gives up at once, without its busy wait, while
  // another connection reads it: the switch is tried again for as long as a writer would wait.
  auto deadline = std::chrono::steady_clock::now() + kBusyTimeout;
  for (;;) {
    try {
      mode("PRAGMA journal_mode = WAL");
      return;
    } catch (const JournalError&) {
      if (!database_.busy() || std::chrono::steady_clock::now() > deadline) throw;
      if (!database_.wait_while_busy(std::chrono::milliseconds(5))) throw;
    }
  }
}

std::int64_t Journal::add(const PrintedSet& set) {
  if (set.printed.size() > kLargestSet) database_.fail("the printed set is too large to keep");
  SqliteStatement insert(database_,
                         "INSERT INTO printed_set (printed_at, program, operation, first_digits, second_digits, "
                         "places, problems, seed, sheet, owner, destination, printed, printed_size, key_offset, "
                         "finished, teacher, fault) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)");
  insert.bind(1, set.time)
      .bind_text(2, set.program)
      .bind_text(3, operation_name(set.parameters.operation))
      .bind(4, set.parameters.first_digits)
      .bind(5, set.parameters.second_digits)
      .bind(6, set.parameters.decimal_places)
      .bind(7, set.parameters.problem_count)
      .bind(8, set.seed)
      .bind(9, set.sheet)
      .bind_blob(10, set.owner)
      .bind_text(11, set.destination)
      .bind_blob(12, compress_bytes(set.printed, database_))
      .bind(13, static_cast<std::int64_t>(set.printed.size()))
      .bind(14, static_cast<std::int64_t>(set.key_offset))
      .bind(15, set.finished ? 1 : 0)
      .bind_text(16, set.teacher)
      .bind_text(17, set.fault);
  // A set is its row, its code, the end of its seed's reservation and, for a practice sheet, what
  // draws it again: one commit, with one flush of the log.
  database_.execute("SAVEPOINT journaled_set");
  try {
    insert.step();
    const std::int64_t id = database_.last_row_id();
    release_seeds(std::span(&set.seed, 1));
    keep_sheet_code(id, set.code);
    if (set.practice) add_practice_source(id, *set.practice);
    database_.execute("RELEASE journaled_set");
    return id;
  } catch (const JournalError&) {
    try {
      database_.execute("ROLLBACK TO journaled_set; RELEASE journaled_set");
    } catch (const JournalError&) {
    }
    throw;
  }
}

void Journal::add_practice_source(std::int64_t id, const PracticeSheetSource& source) {
  SqliteStatement practice(database_,
                           "INSERT INTO practice_sheet (set_id, description, first_seed, position, paper, compact_key) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  practice.bind(1, id)
      .bind_text(2, source.description)
      .bind(3, source.first_seed)
      .bind(4, source.position)
      .bind_text(5, source.paper)
      .bind(6, source.compact_key ? 1 : 0);
  practice.step();
}

std::vector<std::int64_t> Journal::add_all(std::span<const PrintedSet> sets, std::string_view paper) {
  return in_transaction(database_, [&] {
    std::vector<std::int64_t> ids;
    for (const PrintedSet& set : sets) ids.push_back(add(set));
    mark_made_together(ids, paper);
    return ids;
  });
}

std::vector<std::int64_t> Journal::add_all(std::size_t count, const std::function<PrintedSet(std::size_t index)>& set_at,
                                           std::string_view paper) {
  return in_transaction(database_, [&] {
    std::vector<std::int64_t> ids;
    for (std::size_t index = 0; index < count; ++index) ids.push_back(add(set_at(index)));
    mark_made_together(ids, paper);
    return ids;
  });
}

std::vector<std::string> Journal::write_together(std::span<const std::function<void(Journal&)>> writes,
                                                 bool flushed) {
  std::vector<std::string> faults(writes.size());
  if (!flushed) database_.execute("PRAGMA synchronous = NORMAL");
  try {
    database_.execute("BEGIN IMMEDIATE");
    for (std::size_t index = 0; index < writes.size(); ++index) {
      database_.execute("SAVEPOINT one_write");
      try {
        writes[index](*this);
        database_.execute("RELEASE one_write");
      } catch (const JournalError& fault) {
        faults[index] = fault.what();
        // Rolled back whole by SQLite: the writes before it went with it.
        if (!database_.within_transaction()) throw;
        database_.execute("ROLLBACK TO one_write; RELEASE one_write");
      }
    }
    database_.execute("COMMIT");
  } catch (const JournalError& fault) {
    try {
      database_.execute("ROLLBACK");
    } catch (const JournalError&) {
    }
    for (std::string& each : faults) {
      if (each.empty()) each = fault.what();
    }
  }
  if (!flushed) database_.execute("PRAGMA synchronous = FULL");
  return faults;
}

std::vector<JournalEntry> Journal::list(const JournalFilter& filter) {
  std::vector<JournalEntry> entries;
  for_each(filter, [&entries](const JournalEntry& entry) { entries.push_back(entry); });
  return entries;
}

void Journal::for_each(const JournalFilter& filter, const std::function<void(const JournalEntry&)>& visit) {
  const std::string order = filter.newest_first ? " ORDER BY id DESC" : " ORDER BY id";
  const std::string selected = "SELECT " + std::string(kEntryColumns) + std::string(kEntryTables) +
                               " WHERE (?1 IS NULL OR sheet = ?1) AND (?3 IS NULL OR teacher = ?3) AND "
                               "(?5 IS NULL OR id = (SELECT set_id FROM sheet_code WHERE code = ?5))";
  // The newest K after the offset, then in the order asked for; with neither, SQLite steps through
  // the rows in order without gathering them. -1 binds "no limit" in SQLite.
  const bool windowed = filter.last || filter.offset > 0;
  const std::string sql = windowed ? "SELECT * FROM (" + selected + " ORDER BY id DESC LIMIT ?2 OFFSET ?4)" + order
                                   : selected + order;
  SqliteStatement select(database_, sql);
  if (filter.sheet) select.bind(1, *filter.sheet);
  if (filter.teacher) select.bind_text(3, *filter.teacher);
  if (filter.code) select.bind_text(5, *filter.code);
  if (windowed) {
    constexpr std::size_t kMost = std::numeric_limits<std::int64_t>::max();
    select.bind(2, filter.last ? static_cast<std::int64_t>(std::min(*filter.last, kMost)) : -1);
    select.bind(4, static_cast<std::int64_t>(std::min(filter.offset, kMost)));
  }
  while (select.step()) visit(read_entry(select, database_));
}


void Journal::mark_made_together(std::span<const std::int64_t> ids, std::string_view paper) {
  SqliteStatement mark(database_, "INSERT INTO made_together (set_id, first_id, paper) VALUES (?1, ?2, ?3)");
  const std::string kept_paper(paper);  // an empty view may have no bytes, which SQLite binds as NULL
  for (const std::int64_t id : ids) {
    mark.bind(1, id).bind(2, ids.front()).bind_text(3, kept_paper);
    mark.step();
    mark.reset();
  }
}

std::vector<JournalEntry> Journal::entries_made_with(std::int64_t first_id) {
  SqliteStatement select(database_, "SELECT " + std::string(kEntryColumns) + std::string(kEntryTables) +
                                        " WHERE id = ?1 OR id IN (SELECT set_id FROM made_together WHERE first_id = ?1)"
                                        " ORDER BY id");
  select.bind(1, first_id);
  std::vector<JournalEntry> entries;
  while (select.step()) entries.push_back(read_entry(select, database_));
  return entries;
}

std::vector<MadeTogether> Journal::made_together(const JournalFilter& filter) {
  // A set made together shows when any of its sets passes the filter; -1 binds "no limit".
  SqliteStatement select(
      database_,
      "SELECT coalesce(together.first_id, printed_set.id) AS first, max(coalesce(together.paper, ''))"
      " FROM printed_set LEFT JOIN made_together AS together ON together.set_id = printed_set.id"
      " WHERE (?1 IS NULL OR sheet = ?1) AND (?2 IS NULL OR teacher = ?2) GROUP BY first ORDER BY first " +
          std::string(filter.newest_first ? "DESC" : "") + " LIMIT ?3 OFFSET ?4");
  if (filter.sheet) select.bind(1, *filter.sheet);
  if (filter.teacher) select.bind_text(2, *filter.teacher);
  constexpr std::size_t kMost = std::numeric_limits<std::int64_t>::max();
  select.bind(3, filter.last ? static_cast<std::int64_t>(std::min(*filter.last, kMost)) : -1);
  select.bind(4, static_cast<std::int64_t>(std::min(filter.offset, kMost)));
  std::vector<std::pair<std::int64_t, std::string>> firsts;
  while (select.step()) firsts.emplace_back(select.integer(0), select.bytes(1));
  std::vector<MadeTogether> sets;
  for (auto& [first, paper] : firsts) sets.push_back({entries_made_with(first), std::move(paper)});
  return sets;
}

std::optional<MadeTogether> Journal::made_together_with(std::int64_t id) {
  SqliteStatement select(database_,
                         "SELECT coalesce(together.first_id, printed_set.id), coalesce(together.paper, '') "
                         "FROM printed_set LEFT JOIN made_together AS together ON together.set_id = printed_set.id "
                         "WHERE printed_set.id = ?1");
  select.bind(1, id);
  if (!select.step()) return std::nullopt;
  return MadeTogether{entries_made_with(select.integer(0)), select.bytes(1)};
}

std::optional<JournalEntry> Journal::get(std::int64_t id) {
  SqliteStatement select(
      database_, "SELECT " + std::string(kEntryColumns) + ", printed, printed_size" + std::string(kEntryTables) + " WHERE id = ?1");
  select.bind(1, id);
  if (!select.step()) return std::nullopt;
  JournalEntry entry = read_entry(select, database_);
  entry.set.printed = expand_bytes(select.bytes(kPrintedColumn), select.integer(kPrintedSizeColumn), database_);
  if (entry.set.key_offset > entry.set.printed.size()) database_.fail("a printed set is damaged");
  return entry;
}

void Journal::save_preset(const SavedPreset& preset) {
  SqliteStatement save(database_,
                       "INSERT INTO practice_preset (teacher, name, description, saved_at) VALUES (?1, ?2, ?3, ?4) "
                       "ON CONFLICT (teacher, name) DO UPDATE SET name = excluded.name, "
                       "description = excluded.description, saved_at = excluded.saved_at");
  save.bind_text(1, preset.teacher).bind_text(2, preset.name).bind_text(3, preset.text).bind(4, preset.saved_at);
  save.step();
}

std::vector<SavedPreset> Journal::saved_presets(std::string_view teacher) {
  SqliteStatement select(database_,
                         "SELECT teacher, name, description, saved_at FROM practice_preset WHERE teacher = ?1 "
                         "ORDER BY name");
  select.bind_text(1, teacher);
  std::vector<SavedPreset> presets;
  while (select.step()) presets.push_back({select.bytes(0), select.bytes(1), select.bytes(2), select.integer(3)});
  return presets;
}

}  // namespace sumforge
