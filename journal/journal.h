// The journal: every printed set, kept so that it can be listed and printed again byte for byte.
// One SQLite file, shared safely by several suites printing at once, readable by its owner only;
// it keeps the class lists, the sets made for each pupil and the sheets' scores too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "journal/answer_records.h"
#include "journal/class_list.h"
#include "record/printed_set.h"
#include "journal/sqlite_handle.h"

namespace sumforge {

struct JournalEntry {
  std::int64_t id = 0;
  PrintedSet set;
};

struct JournalFilter {
  std::optional<int> sheet = {};       // only the sets with this sheet number
  std::optional<std::size_t> last = {};  // only the last K of them
  std::optional<std::string> teacher = {};  // only that teacher's sets ("": those made at the terminal or by make)
  std::optional<std::string> code = {};     // only the set with this sheet code
  std::size_t offset = 0;              // for paging: leaves out this many of the newest first
  bool newest_first = false;           // the order of the list; oldest first otherwise
};

// Sets recorded at once by one make: a class set, a practice set, a class's sheets; or one set
// made alone.
struct MadeTogether {
  std::vector<JournalEntry> entries;  // in the order made, the first's ID naming them all
  std::string paper;                  // as add_all was given it; "" when the entries say it
};

struct ClassSummary {
  std::string name;
  std::int64_t added_at = 0;  // when its list was last added, in seconds since 1970
  std::size_t pupils = 0;
  std::string teacher = {};   // the account it belongs to; "" for none
};

// What became of a teacher's class list given to add_own_class.
enum class OwnClassAdding {
  added,
  replaced,
  kept_already,  // theirs, and not to be replaced
  not_theirs,    // a class of that name belongs to another teacher, or to none
};

// A printed set made for one pupil of a class.
struct PupilLink {
  std::int64_t set_id = 0;
  std::string class_name;
  std::string pupil;
  std::string on_sheet = {};  // the pupil as the class's sheets name them (pupil_of_set)

  bool operator==(const PupilLink&) const = default;
};

// A sheet's result, as its teacher entered it.
struct Score {
  std::int64_t set_id = 0;
  int correct = 0;
  std::optional<int> seconds = {};  // the time taken, when given
  std::string done_on;              // the day the sheet was done, YYYY-MM-DD
  std::int64_t entered_at = 0;      // in seconds since 1970

  bool operator==(const Score&) const = default;
};

// A score with the sheet it is for.
// A digit written in an answer's box and confirmed by the teacher (a problem marked right).
struct WrittenDigit {
  std::int64_t set_id = 0;
  int problem = 1;   // from 1, in the sheet's order
  int box = 0;       // from 0, left to right
  int digit = 0;
  std::string picture;  // PNG, the box's inside as scanned

  bool operator==(const WrittenDigit&) const = default;
};

struct ScoredSheet {
  Score score;
  int sheet = 0;
  int problems = 0;  // N, the most it may have correct
};

struct PupilProgress {
  Pupil pupil;
  std::vector<ScoredSheet> scores;  // by the day done, then as entered
};

// How a class's sheets name each pupil: their name as the list has it, their initials ("Z. N."),
// or their number on the list (from 1), for schools that keep names off paper.
enum class NamesOnSheets { full, initials, number };

// Everything the journal keeps of one pupil of a class.
struct PupilSetKept {
  JournalEntry entry;  // without its printed bytes
  std::optional<Score> score;
  std::vector<Submission> submissions = {};  // the answers sent on a screen, first try first
  std::vector<WrittenDigit> handwriting = {};  // kept from marked scans, by problem then box
};
struct PupilRecord {
  std::string class_name;
  std::string teacher;  // the class's account, "" for none
  Pupil pupil;
  std::optional<int> number;  // on the class's list, from 1; none once a new list left them off
  std::vector<PupilSetKept> sets;  // oldest first
};

// What erasing a pupil took away: the sets made for them stay, named for no one.
struct PupilErasure {
  std::string name;  // as the list had it
  std::size_t sets_unnamed = 0;
  std::size_t scores_deleted = 0;
  std::size_t scores_kept = 0;  // without the name, for the class's figures
};

struct ClassRetirement {
  std::string name;
  std::vector<PupilErasure> pupils;
};

// A practice preset a teacher saved: its TOML, [preset] table and description.
struct SavedPreset {
  std::string teacher;  // "" for the command line
  std::string name;
  std::string text;
  std::int64_t saved_at = 0;  // in seconds since 1970

  bool operator==(const SavedPreset&) const = default;
};

// A seed chosen for a set being made, and the sheet number it gives.
struct ReservedSeed {
  std::int64_t seed = 0;
  int sheet = 0;
};

// The journal's file by the settings: SUMFORGE_JOURNAL names a file, or "off" for no journal;
// unset or empty, $XDG_STATE_HOME/sumforge/journal.sqlite, or ~/.local/state/sumforge/ when
// XDG_STATE_HOME is unset or not an absolute path. Throws JournalError when there is no home.
std::optional<std::filesystem::path> journal_path(const std::optional<std::string>& journal_setting,
                                                  const std::optional<std::string>& state_home,
                                                  const std::optional<std::string>& home);

// The journal's mark and newest format.
DatabaseFormat journal_format();

class Journal {
 public:
  // Opens the journal at `file`, making it (mode 0600, its missing folders 0700) when missing, and
  // brings a journal of an older format up to this one. A file that is not a journal, is corrupt,
  // or was made by a newer version is a JournalError; so is one that stays locked by another
  // writer for longer than a few seconds, or while `wait` says to stop (see BusyWait).
  //
  // At its first opening of a day, SQLite's quick check reads the whole file; a journal it finds
  // damaged is opened for reading only: every write then fails, naming the damage (see damage()).
  enum class Checking {
    daily,
    none,  // for a full check of its own (integrity_problems)
  };
  explicit Journal(const std::filesystem::path& file, BusyWait wait = {}, Checking checking = Checking::daily);
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  ~Journal();

  // Records the set, with its sheet code, or one drawn for it when it has none; returns its ID. A
  // code that is another set's is a JournalError.
  std::int64_t add(const PrintedSet& set);
  // Sheet codes no set has had, for sheets being made: kept as drawn, so that none is ever drawn
  // again, printed or not.
  std::vector<std::string> draw_sheet_codes(std::size_t count);
  // Records the sets together, all or none, as one set made together (made_together_with);
  // `paper` is the paper their PDFs were made on when their rows do not say it (a class set's).
  // Returns their IDs in order.
  std::vector<std::int64_t> add_all(std::span<const PrintedSet> sets, std::string_view paper = {});
  // The same for `count` sets, each made by `set_at` only when its turn to be written comes, so
  // that a large class set is not copied whole into rows first.
  std::vector<std::int64_t> add_all(std::size_t count, const std::function<PrintedSet(std::size_t index)>& set_at,
                                    std::string_view paper = {});
  // Runs the writes in one transaction, committed with one flush of the log: what a server's
  // requests made at once is journaled together. Each write is kept or undone whole on its own (a
  // savepoint); a write's JournalError is its fault, and one that ends the transaction (SQLite rolls
  // back on a full disk) or a failed commit is the fault of every write. Gives each write's fault,
  // empty for one written. With `flushed` false the commit is not flushed: for writes that need
  // to outlive no program, such as reservations (reserve_seeds), which the next flushed commit
  // flushes with it.
  std::vector<std::string> write_together(std::span<const std::function<void(Journal&)>> writes,
                                          bool flushed = true);
  // The entries the filter lets through, without their printed bytes.
  std::vector<JournalEntry> list(const JournalFilter& filter = {});
  // The same, one at a time, holding one in memory however many there are.
  void for_each(const JournalFilter& filter, const std::function<void(const JournalEntry&)>& visit);
  // The seeds from `low` to `high` that printed a set, or are reserved for one being made, in order.
  std::vector<std::int64_t> seeds_printed(std::int64_t low, std::int64_t high);
  // Each sheet number printed, with the ID of its newest set (the higher, the more lately used); a
  // sheet number reserved for a set being made counts as newer than any.
  std::vector<std::pair<int, std::int64_t>> sheets_last_used();
  // Runs `choose` (which reads the journal) in one write transaction and reserves the seeds it
  // gives, with their sheet numbers, so that sets chosen at once by any program choose apart. A
  // reservation ends when a set with its seed is recorded, when release_seeds gives it up, when this
  // journal closes, or an hour after it was made (a program that ended without a word). Gives the
  // seeds in order.
  std::vector<std::int64_t> reserve_seeds(const std::function<std::vector<ReservedSeed>()>& choose);
  // Gives up the reservations of these seeds: their set will not be recorded.
  void release_seeds(std::span<const std::int64_t> seeds);
  // The sets made together that the filter lets through, one for each, by their first set's ID
  // (the last K and the offset count sets made together); their entries without printed bytes.
  std::vector<MadeTogether> made_together(const JournalFilter& filter = {});
  // The sets made together with set `id`, it among them; none when no entry has that ID.
  std::optional<MadeTogether> made_together_with(std::int64_t id);
  // The entry with its printed bytes; none when no entry has that ID.
  std::optional<JournalEntry> get(std::int64_t id);

  // What SQLite's quick check found at this opening, as the report every write gives; none when the
  // journal was found whole, or not checked.
  const std::optional<std::string>& damage() const { return damage_; }
  // SQLite's full check of every page, row and index: the problems it finds, at most `most`, in its
  // own words; none when the journal is whole. Problems found make it read-only as damage() does.
  std::vector<std::string> integrity_problems(std::size_t most);

  // Keeps the teacher's preset, in place of theirs of the same name in any case.
  void save_preset(const SavedPreset& preset);
  // The teacher's presets, by name.
  std::vector<SavedPreset> saved_presets(std::string_view teacher);

  // Keeps `list` at `time` (seconds since 1970). A class of that name, in any case of its ASCII
  // letters, is replaced only when `replace` says so: otherwise nothing changes and the answer is
  // false. A pupil of the old list whose name is on the new one, in any case or composition, keeps
  // their sets and scores under the new spelling; one left off keeps them too, out of the list.
  // With `teacher`, the class is theirs ("" for none); without, a new class has none and a replaced
  // one keeps its own.
  bool add_class(const ClassList& list, bool replace, std::int64_t time,
                 const std::optional<std::string>& teacher = std::nullopt);
  // Keeps the list as `teacher`'s ("" for none) as add_class does, but in place only of a class of
  // theirs: a class of that name of anyone else, or of no one, is left as it is.
  OwnClassAdding add_own_class(const ClassList& list, std::string_view teacher, bool replace, std::int64_t time);
  // Gives the class to `teacher` ("" for none); false when no class has that name.
  bool set_class_teacher(std::string_view name, std::string_view teacher);
  // The teacher the class belongs to ("" for none); none when no class has that name.
  std::optional<std::string> class_teacher(std::string_view name);
  // Every class kept, by name.
  std::vector<ClassSummary> classes();
  // The class of that name, in any case, its pupils in the order of its file; none when not kept.
  std::optional<ClassList> class_list(std::string_view name);
  // Ties each set to a pupil of a class, all or none. A set, a class or a pupil that is not in the
  // journal, or a set tied to a pupil already, is a JournalError.
  void link_pupils(std::span<const PupilLink> links);
  void link_pupil(std::int64_t set_id, std::string_view class_name, std::string_view pupil);
  // Records the sets and ties set i to pupils[i] of the class, all in one transaction: all or
  // none. Returns the sets' IDs in order. A pupil not on the class's list is a JournalError.
  std::vector<std::int64_t> add_for_pupils(std::span<const PrintedSet> sets, std::string_view class_name,
                                           std::span<const std::string> pupils);
  // The pupil the set was made for; none when it was not made for one.
  std::optional<PupilLink> pupil_of_set(std::int64_t set_id);
  // The IDs of the sets made for the pupil of the class, newest first. Pupils are found by their
  // names in any case or composition (same_name), in links too.
  std::vector<std::int64_t> sets_of_pupil(std::string_view class_name, std::string_view pupil);
  // Records the set's score, in place of one it had; returns that one. A set not in the journal
  // is a JournalError.
  std::optional<Score> set_score(const Score& score);
  // Records the scores as set_score does, all in one transaction: all or none.
  void set_scores(std::span<const Score> scores);
  // The score of a set; none when it has none.
  std::optional<Score> score_of(std::int64_t set_id);
  // The marks of scanned sheets as confirmed: their scores as set_scores records them, and the
  // digits read, in place of any kept for the same boxes, all in one transaction.
  void set_marked_scores(std::span<const Score> scores, std::span<const WrittenDigit> digits);
  // Every digit kept by set_marked_scores, in the order kept.
  std::vector<WrittenDigit> written_digits();
  // Those of one set, by problem then box.
  std::vector<WrittenDigit> written_digits_of_set(std::int64_t set_id);
  // Each pupil on the class's list, in the order of the process's locale (NameOrder::of_process),
  // with the scores of the sets made for them.
  // A JournalError when the class is not kept.
  std::vector<PupilProgress> progress(std::string_view class_name);

  // How the class's sheets name its pupils; none when no class has that name.
  std::optional<NamesOnSheets> class_names(std::string_view name);
  // Sets it; false when no class has that name.
  bool set_class_names(std::string_view name, NamesOnSheets names);
  // Everything kept of the pupil of the class (by name in any case or composition); none when the
  // class has no such pupil.
  std::optional<PupilRecord> pupil_record(std::string_view class_name, std::string_view pupil);
  // The pupil's name and notes gone, their scores deleted (or, with `keep_scores`, kept under no
  // name and off the list), the sets made for them kept as sheets of no one; then the journal's file
  // rewritten and its log emptied, so that the name's bytes are gone from both. None when the class
  // has no such pupil.
  std::optional<PupilErasure> erase_pupil(std::string_view class_name, std::string_view pupil, bool keep_scores);
  // The class and every pupil it kept erased, as erase_pupil does without keep_scores; none when no
  // class has that name.
  std::optional<ClassRetirement> retire_class(std::string_view name);
  // The classes whose newest sheet (or their list, with none) is older than `time`, by name.
  std::vector<std::string> classes_idle_before(std::int64_t time);

  // Sheets open for answers on a screen (journal/answer_records.h); times in seconds since 1970.
  //
  // Opens the opening's sets for answers, ending at its `opened_at` any opening open for one of
  // them; returns its ID. A set not in the journal is a JournalError.
  std::int64_t open_for_answers(const AnswerOpening& opening);
  // Ends the opening at `time`; false when it is not open then.
  bool close_answers(std::int64_t opening_id, std::int64_t time);
  // Shows the opening's marks to its pupils from `time`; false when it has none held back.
  bool release_marks(std::int64_t opening_id, std::int64_t time);
  // The openings, newest first; with `open_at`, only those open then.
  std::vector<AnswerOpening> answer_openings(std::optional<std::int64_t> open_at = std::nullopt);
  std::optional<AnswerOpening> answer_opening(std::int64_t id);
  // The sheet with the code in an opening open at `time`; none when there is none.
  std::optional<OpenSheet> open_sheet(std::string_view code, std::int64_t time);
  // When the sheet was first shown in the opening: `time`, at the first call.
  std::int64_t first_view(std::int64_t opening_id, std::int64_t set_id, std::int64_t time);
  // Keeps the submission, its answers, and the sheet's score as set_score does (the time taken, the
  // day `done_on`), all in one transaction, when its opening is open at its time and its attempt is
  // the sheet's next one allowed. A second submission of the same attempt, sent at once or later,
  // is used_up and changes nothing.
  SubmissionKept submit_answers(const Submission& submission, const std::string& done_on);
  // The newest submission of each of the opening's sheets, by set ID.
  std::vector<Submission> submissions(std::int64_t opening_id);
  // The sheet's newest submission, in any opening; and all of them, first try first.
  std::optional<Submission> last_submission(std::int64_t set_id);
  std::vector<Submission> submissions_of_set(std::int64_t set_id);

 private:
  std::vector<std::int64_t> reserve_seeds_now(const std::function<std::vector<ReservedSeed>()>& choose);
  void check_format();
  // Rewrites the file without the pages of deleted rows, and empties the log.
  void scrub();
  // add_class's change, inside a transaction: the class's ID.
  std::int64_t keep_class(const std::optional<std::int64_t>& id, const ClassList& list, std::int64_t time,
                          const std::optional<std::string>& teacher);
  // set_score's change, inside a transaction.
  std::optional<Score> replace_score(const Score& score);
  void add_practice_source(std::int64_t id, const PracticeSheetSource& source);
  // Keeps the set's code, or one drawn for it, inside the caller's transaction.
  void keep_sheet_code(std::int64_t id, const std::string& code);
  // A code no set has had, kept for the set `id` (NULL: for a sheet being made).
  std::string draw_sheet_code(std::optional<std::int64_t> id);
  // Gives every set without a code one, as a journal comes to keep them.
  void code_every_set();
  void migrate(std::int64_t version);
  // Marks the sets just recorded, inside a transaction, as made together.
  void mark_made_together(std::span<const std::int64_t> ids, std::string_view paper);
  // The entries made together with first set `first_id`, in order.
  std::vector<JournalEntry> entries_made_with(std::int64_t first_id);
  void use_write_ahead_log();
  // The quick check, once a day.
  void check_daily();
  // Marks the journal damaged, `problems` found by `check`.
  void refuse_writes(std::string_view check, std::size_t problems);

  SqliteDatabase database_;
  std::filesystem::path log_;  // SQLite's write-ahead log beside the file
  std::int64_t holder_;        // this connection's mark on its reservations, at random
  bool reserved_ = false;      // whether it made any
  std::optional<std::string> damage_;
};

}  // namespace sumforge
