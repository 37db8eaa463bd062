// A pupil's data as the journal keeps it: read whole for their family, or erased.
#include <sqlite3.h>

#include <algorithm>

#include "journal/class_pupils.h"
#include "journal/journal.h"
#include "journal/names_on_sheets.h"

namespace sumforge {
namespace {

std::vector<std::int64_t> sets_of(SqliteDatabase& database, std::int64_t pupil_id) {
  SqliteStatement select(database, "SELECT set_id FROM pupil_set WHERE pupil_id = ?1 ORDER BY set_id");
  select.bind(1, pupil_id);
  std::vector<std::int64_t> ids;
  while (select.step()) ids.push_back(select.integer(0));
  return ids;
}

// Erases one pupil's row, inside the caller's transaction, with secure_delete on.
PupilErasure erase_row(SqliteDatabase& database, std::int64_t pupil_id, bool keep_scores) {
  PupilErasure erased;
  SqliteStatement name(database, "SELECT name FROM pupil WHERE id = ?1");
  name.bind(1, pupil_id);
  if (name.step()) erased.name = name.bytes(0);
  SqliteStatement scored(database, "SELECT count(*) FROM score WHERE set_id IN "
                                   "(SELECT set_id FROM pupil_set WHERE pupil_id = ?1)");
  scored.bind(1, pupil_id);
  const std::size_t scores = scored.step() ? static_cast<std::size_t>(scored.integer(0)) : 0;
  erased.sets_unnamed = sets_of(database, pupil_id).size();
  // The pupil's handwriting goes with the pupil, whether or not the scores are kept.
  SqliteStatement handwriting(database, "DELETE FROM written_digit WHERE set_id IN "
                                        "(SELECT set_id FROM pupil_set WHERE pupil_id = ?1)");
  handwriting.bind(1, pupil_id).step();
  if (keep_scores && scores > 0) {
    // A name no list can hold (a list refuses a control of bidirectional text, here U+202C), so that
    // no pupil listed later takes the row's scores or its place in the name's uniqueness.
    SqliteStatement unname(database, "UPDATE pupil SET name = char(0x202C) || 'erased ' || id, notes = '', "
                                     "place = NULL, erased = 1 WHERE id = ?1");
    unname.bind(1, pupil_id).step();
    erased.scores_kept = scores;
    return erased;
  }
  // The answers the pupil typed on a screen go with their scores.
  for (std::string_view sql : {"DELETE FROM submitted_answer WHERE set_id IN (SELECT set_id FROM pupil_set WHERE pupil_id = ?1)",
                               "DELETE FROM submission WHERE set_id IN (SELECT set_id FROM pupil_set WHERE pupil_id = ?1)",
                               "DELETE FROM score WHERE set_id IN (SELECT set_id FROM pupil_set WHERE pupil_id = ?1)",
                               "DELETE FROM pupil_set WHERE pupil_id = ?1", "DELETE FROM pupil WHERE id = ?1"}) {
    SqliteStatement erase(database, sql);
    erase.bind(1, pupil_id).step();
  }
  erased.scores_deleted = scores;
  return erased;
}

}  // namespace

std::optional<NamesOnSheets> Journal::class_names(std::string_view name) {
  SqliteStatement select(database_, "SELECT names FROM class_list WHERE name = ?1");
  select.bind_text(1, name);
  if (!select.step()) return std::nullopt;
  return names_of_word(select.bytes(0)).value_or(NamesOnSheets::full);
}

bool Journal::set_class_names(std::string_view name, NamesOnSheets names) {
  return in_transaction(database_, [&] {
    SqliteStatement update(database_, "UPDATE class_list SET names = ?2 WHERE name = ?1");
    update.bind_text(1, name).bind_text(2, names_word(names)).step();
    return sqlite3_changes(database_.handle()) > 0;
  });
}

std::optional<PupilRecord> Journal::pupil_record(std::string_view class_name, std::string_view pupil) {
  const std::optional<std::int64_t> class_id = class_id_of(database_, class_name);
  if (!class_id) return std::nullopt;
  const std::vector<std::int64_t> ids = ClassPupils(database_, *class_id, false).named(pupil);
  if (ids.empty()) return std::nullopt;
  SqliteStatement select(database_,
                         "SELECT class_list.name, class_list.teacher, pupil.name, tier, large_print, notes, place "
                         "FROM pupil JOIN class_list ON class_list.id = pupil.class_id WHERE pupil.id = ?1");
  select.bind(1, ids.front());
  if (!select.step()) return std::nullopt;
  PupilRecord record{select.bytes(0),
                     select.bytes(1),
                     {select.bytes(2), select.bytes(3), select.integer(4) != 0, select.bytes(5)},
                     select.is_null(6) ? std::nullopt : std::optional(static_cast<int>(select.integer(6)) + 1),
                     {}};
  for (std::int64_t set_id : sets_of(database_, ids.front())) {
    std::optional<JournalEntry> entry = get(set_id);
    if (!entry) continue;
    entry->set.printed.clear();
    record.sets.push_back(
        {std::move(*entry), score_of(set_id), submissions_of_set(set_id), written_digits_of_set(set_id)});
  }
  return record;
}

std::optional<PupilErasure> Journal::erase_pupil(std::string_view class_name, std::string_view pupil,
                                                 bool keep_scores) {
  database_.execute("PRAGMA secure_delete = ON");
  std::optional<PupilErasure> erased = in_transaction(database_, [&]() -> std::optional<PupilErasure> {
    const std::optional<std::int64_t> class_id = class_id_of(database_, class_name);
    if (!class_id) return std::nullopt;
    const std::vector<std::int64_t> ids = ClassPupils(database_, *class_id, false).named(pupil);
    if (ids.empty()) return std::nullopt;
    // Every row of that name is the same pupil: an older journal may keep two spellings.
    PupilErasure all = erase_row(database_, ids.front(), keep_scores);
    for (std::size_t more = 1; more < ids.size(); ++more) {
      const PupilErasure also = erase_row(database_, ids[more], keep_scores);
      all.sets_unnamed += also.sets_unnamed;
      all.scores_deleted += also.scores_deleted;
      all.scores_kept += also.scores_kept;
    }
    return all;
  });
  if (erased) scrub();
  return erased;
}

std::optional<ClassRetirement> Journal::retire_class(std::string_view name) {
  database_.execute("PRAGMA secure_delete = ON");
  std::optional<ClassRetirement> retired = in_transaction(database_, [&]() -> std::optional<ClassRetirement> {
    const std::optional<std::int64_t> class_id = class_id_of(database_, name);
    if (!class_id) return std::nullopt;
    ClassRetirement retirement;
    SqliteStatement class_name(database_, "SELECT name FROM class_list WHERE id = ?1");
    class_name.bind(1, *class_id);
    if (class_name.step()) retirement.name = class_name.bytes(0);
    SqliteStatement pupils(database_, "SELECT id, erased FROM pupil WHERE class_id = ?1 ORDER BY coalesce(place, id)");
    pupils.bind(1, *class_id);
    std::vector<std::pair<std::int64_t, bool>> ids;
    while (pupils.step()) ids.emplace_back(pupils.integer(0), pupils.integer(1) != 0);
    for (const auto& [id, was_erased] : ids) {
      PupilErasure erased = erase_row(database_, id, false);
      if (!was_erased) retirement.pupils.push_back(std::move(erased));
    }
    SqliteStatement drop(database_, "DELETE FROM class_list WHERE id = ?1");
    drop.bind(1, *class_id).step();
    return retirement;
  });
  if (retired) scrub();
  return retired;
}

std::vector<std::string> Journal::classes_idle_before(std::int64_t time) {
  SqliteStatement select(database_,
                         "SELECT class_list.name FROM class_list WHERE coalesce((SELECT max(printed_at) FROM "
                         "printed_set JOIN pupil_set ON pupil_set.set_id = printed_set.id JOIN pupil ON "
                         "pupil.id = pupil_set.pupil_id WHERE pupil.class_id = class_list.id), added_at) < ?1 "
                         "ORDER BY class_list.name");
  select.bind(1, time);
  std::vector<std::string> names;
  while (select.step()) names.push_back(select.bytes(0));
  return names;
}

// VACUUM writes the file anew through the log, without the freed pages; the checkpoint then copies
// it into the file and truncates the log, which held the pages as they were.
void Journal::scrub() {
  database_.execute("VACUUM");
  SqliteStatement checkpoint(database_, "PRAGMA wal_checkpoint(TRUNCATE)");
  if (checkpoint.step() && checkpoint.integer(0) != 0) {
    database_.fail("erased, but the journal's log could not be emptied while another program reads it: "
                   "the erased bytes stay in it until the next erasure or the last program closes the journal");
  }
}

}  // namespace sumforge
