// The journal's class lists, the sets made for their pupils and the sheets' scores.
#include <sqlite3.h>

#include <algorithm>
#include <map>

#include "journal/journal.h"
#include "journal/class_pupils.h"
#include "journal/names.h"
#include "journal/names_on_sheets.h"
#include "runtime/ascii_case.h"

namespace sumforge {

std::optional<std::int64_t> class_id_of(SqliteDatabase& database, std::string_view name) {
  SqliteStatement select(database, "SELECT id FROM class_list WHERE name = ?1");
  select.bind_text(1, name);
  if (!select.step()) return std::nullopt;
  return select.integer(0);
}

namespace {

// `first` is the column of the name; tier, large_print and notes must follow in that order.
// class_list passes 1 and progress 8, so their SELECT lists depend on this.
Pupil read_pupil(const SqliteStatement& row, int first) {
  return {row.bytes(first), row.bytes(first + 1), row.integer(first + 2) != 0, row.bytes(first + 3)};
}

// read_score takes these by position as columns 0 to 4, so a query must select them first. set_id
// is qualified because progress also joins pupil_set, which has a column of that name.
constexpr std::string_view kScoreColumns = "score.set_id, correct, seconds, done_on, entered_at";

Score read_score(const SqliteStatement& row) {
  Score score;
  score.set_id = row.integer(0);
  score.correct = static_cast<int>(row.integer(1));
  // A NULL time leaves `seconds` unset, which keeps it apart from a time of 0.
  if (!row.is_null(2)) score.seconds = static_cast<int>(row.integer(2));
  score.done_on = row.bytes(3);
  score.entered_at = row.integer(4);
  return score;
}

// Ties each set to its pupil, inside the caller's transaction.
void insert_links(SqliteDatabase& database, std::span<const PupilLink> links) {
  SqliteStatement set_known(database, "SELECT 1 FROM printed_set WHERE id = ?1");
  SqliteStatement insert(database, "INSERT INTO pupil_set (set_id, pupil_id) VALUES (?1, ?2) ON CONFLICT DO NOTHING");
  std::map<std::string, std::optional<ClassPupils>> classes;  // by the name the links give
  for (const PupilLink& link : links) {
    set_known.bind(1, link.set_id);
    if (!set_known.step()) database.fail("no set has ID " + std::to_string(link.set_id));
    set_known.reset();
    auto [pupils, first_link] = classes.try_emplace(link.class_name);
    if (first_link) {
      if (const std::optional<std::int64_t> id = class_id_of(database, link.class_name)) {
        pupils->second.emplace(database, *id, true);
      }
    }
    const std::vector<std::int64_t> ids =
        pupils->second ? pupils->second->named(link.pupil) : std::vector<std::int64_t>{};
    if (ids.empty()) database.fail("no pupil " + link.pupil + " in class " + link.class_name);
    insert.bind(1, link.set_id).bind(2, ids.front());
    insert.step();
    insert.reset();
    if (sqlite3_changes(database.handle()) == 0) {
      database.fail("set " + std::to_string(link.set_id) + " is made for a pupil already");
    }
  }
}

}  // namespace

bool Journal::add_class(const ClassList& list, bool replace, std::int64_t time,
                        const std::optional<std::string>& teacher) {
  return in_transaction(database_, [&] {
    const std::optional<std::int64_t> id = class_id_of(database_, list.name);
    if (id && !replace) return false;
    keep_class(id, list, time, teacher);
    return true;
  });
}

OwnClassAdding Journal::add_own_class(const ClassList& list, std::string_view teacher, bool replace,
                                      std::int64_t time) {
  return in_transaction(database_, [&] {
    const std::optional<std::int64_t> id = class_id_of(database_, list.name);
    if (id) {
      if (class_teacher(list.name) != teacher) return OwnClassAdding::not_theirs;
      if (!replace) return OwnClassAdding::kept_already;
    }
    keep_class(id, list, time, std::string(teacher));
    return id ? OwnClassAdding::replaced : OwnClassAdding::added;
  });
}

std::int64_t Journal::keep_class(const std::optional<std::int64_t>& kept, const ClassList& list, std::int64_t time,
                                 const std::optional<std::string>& teacher) {
  std::int64_t id = 0;
  if (kept) {
    id = *kept;
    SqliteStatement update(database_,
                           "UPDATE class_list SET name = ?2, added_at = ?3, teacher = coalesce(?4, teacher) "
                           "WHERE id = ?1");
    update.bind(1, id).bind_text(2, list.name).bind(3, time);
    if (teacher) update.bind_text(4, *teacher);
    update.step();
    SqliteStatement unlist(database_, "UPDATE pupil SET place = NULL WHERE class_id = ?1");
    unlist.bind(1, id).step();
  } else {
    SqliteStatement insert(database_, "INSERT INTO class_list (name, added_at, teacher) VALUES (?1, ?2, ?3)");
    insert.bind_text(1, list.name).bind(2, time).bind_text(3, teacher.value_or("")).step();
    id = database_.last_row_id();
  }
  // A pupil already kept, by name in any case or composition, is the same pupil, with their sets
  // and scores.
  SqliteStatement update(
      database_, "UPDATE pupil SET name = ?2, tier = ?3, large_print = ?4, notes = ?5, place = ?6 WHERE id = ?1");
  SqliteStatement insert(database_,
                         "INSERT INTO pupil (class_id, name, tier, large_print, notes, place) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  const ClassPupils kept_pupils(database_, id, false);
  std::int64_t place = 0;
  for (const Pupil& pupil : list.pupils) {
    const std::vector<std::int64_t> kept = kept_pupils.named(pupil.name);
    SqliteStatement& keep = kept.empty() ? insert : update;
    keep.bind(1, kept.empty() ? id : kept.front())
        .bind_text(2, pupil.name)
        .bind_text(3, pupil.tier)
        .bind(4, pupil.large_print ? 1 : 0)
        .bind_text(5, pupil.notes)
        .bind(6, place++);
    keep.step();
    keep.reset();
  }
  // Those left off with nothing made for them leave nothing behind.
  SqliteStatement drop(database_,
                       "DELETE FROM pupil WHERE class_id = ?1 AND place IS NULL AND "
                       "id NOT IN (SELECT pupil_id FROM pupil_set)");
  drop.bind(1, id).step();
  return id;
}

bool Journal::set_class_teacher(std::string_view name, std::string_view teacher) {
  return in_transaction(database_, [&] {
    SqliteStatement update(database_, "UPDATE class_list SET teacher = ?2 WHERE name = ?1");
    update.bind_text(1, name).bind_text(2, teacher).step();
    // SQLite counts a matched row even if its teacher stays the same, so false means that no class
    // has this name.
    return sqlite3_changes(database_.handle()) > 0;
  });
}

std::optional<std::string> Journal::class_teacher(std::string_view name) {
  SqliteStatement select(database_, "SELECT teacher FROM class_list WHERE name = ?1");
  select.bind_text(1, name);
  if (!select.step()) return std::nullopt;
  return select.bytes(0);
}

std::vector<ClassSummary> Journal::classes() {
  SqliteStatement select(database_,
                         "SELECT name, added_at, (SELECT count(*) FROM pupil WHERE class_id = class_list.id AND "
                         "place IS NOT NULL), teacher FROM class_list ORDER BY name");
  std::vector<ClassSummary> found;
  while (select.step()) {
    found.push_back(
        {select.bytes(0), select.integer(1), static_cast<std::size_t>(select.integer(2)), select.bytes(3)});
  }
  return found;
}

// The test on `place` stands in the join, not in WHERE, so a class with nobody on its list still
// gives one row, with a NULL pupil name, and comes back as an empty list. No row at all means no
// such class, and the result is nullopt.
std::optional<ClassList> Journal::class_list(std::string_view name) {
  SqliteStatement select(database_,
                         "SELECT class_list.name, pupil.name, tier, large_print, notes FROM class_list "
                         "LEFT JOIN pupil ON pupil.class_id = class_list.id AND place IS NOT NULL "
                         "WHERE class_list.name = ?1 ORDER BY place");
  select.bind_text(1, name);
  std::optional<ClassList> list;
  while (select.step()) {
    if (!list) list = ClassList{select.bytes(0), {}};
    if (!select.is_null(1)) list->pupils.push_back(read_pupil(select, 1));
  }
  return list;
}

void Journal::link_pupils(std::span<const PupilLink> links) {
  in_transaction(database_, [&] { insert_links(database_, links); });
}

std::vector<std::int64_t> Journal::add_for_pupils(std::span<const PrintedSet> sets, std::string_view class_name,
                                                  std::span<const std::string> pupils) {
  if (sets.size() != pupils.size()) database_.fail("each set needs its pupil");
  return in_transaction(database_, [&] {
    std::vector<std::int64_t> ids;
    std::vector<PupilLink> links;
    for (std::size_t index = 0; index < sets.size(); ++index) {
      ids.push_back(add(sets[index]));
      links.push_back({ids.back(), std::string(class_name), pupils[index]});
    }
    insert_links(database_, links);
    mark_made_together(ids, {});
    return ids;
  });
}

void Journal::link_pupil(std::int64_t set_id, std::string_view class_name, std::string_view pupil) {
  const PupilLink link{set_id, std::string(class_name), std::string(pupil)};
  link_pupils(std::span(&link, 1));
}

std::optional<PupilLink> Journal::pupil_of_set(std::int64_t set_id) {
  SqliteStatement select(
      database_,
      "SELECT class_list.name, pupil.name, pupil.place, class_list.names FROM pupil_set "
      "JOIN pupil ON pupil.id = pupil_set.pupil_id JOIN class_list ON class_list.id = pupil.class_id "
      "WHERE set_id = ?1 AND erased = 0");
  select.bind(1, set_id);
  if (!select.step()) return std::nullopt;
  const std::optional<int> number =
      select.is_null(2) ? std::nullopt : std::optional(static_cast<int>(select.integer(2)) + 1);
  const std::string name = select.bytes(1);
  return PupilLink{set_id, select.bytes(0), name,
                   name_on_sheet(name, number, names_of_word(select.bytes(3)).value_or(NamesOnSheets::full))};
}

std::vector<std::int64_t> Journal::sets_of_pupil(std::string_view class_name, std::string_view pupil) {
  const std::optional<std::int64_t> id = class_id_of(database_, class_name);
  if (!id) return {};
  SqliteStatement select(database_, "SELECT set_id FROM pupil_set WHERE pupil_id = ?1");
  std::vector<std::int64_t> ids;
  for (std::int64_t pupil_id : ClassPupils(database_, *id, false).named(pupil)) {
    select.bind(1, pupil_id);
    while (select.step()) ids.push_back(select.integer(0));
    select.reset();
  }
  std::sort(ids.rbegin(), ids.rend());
  return ids;
}

std::optional<Score> Journal::set_score(const Score& score) {
  return in_transaction(database_, [&] { return replace_score(score); });
}

void Journal::set_scores(std::span<const Score> scores) {
  in_transaction(database_, [&] {
    // The earlier scores are dropped here; if a set comes twice, its later score stays.
    for (const Score& score : scores) replace_score(score);
    return true;
  });
}

std::optional<Score> Journal::replace_score(const Score& score) {
  SqliteStatement set_known(database_, "SELECT 1 FROM printed_set WHERE id = ?1");
  set_known.bind(1, score.set_id);
  if (!set_known.step()) database_.fail("no set has ID " + std::to_string(score.set_id));
  // Read before the insert, because INSERT OR REPLACE removes the old row.
  std::optional<Score> before = score_of(score.set_id);
  SqliteStatement insert(database_,
                         "INSERT OR REPLACE INTO score (set_id, correct, seconds, done_on, entered_at) "
                         "VALUES (?1, ?2, ?3, ?4, ?5)");
  insert.bind(1, score.set_id).bind(2, score.correct).bind_text(4, score.done_on).bind(5, score.entered_at);
  // Left unbound, ?3 is NULL, so a new score without a time also clears the time kept before.
  if (score.seconds) insert.bind(3, *score.seconds);
  insert.step();
  return before;
}

std::optional<Score> Journal::score_of(std::int64_t set_id) {
  SqliteStatement select(database_, "SELECT " + std::string(kScoreColumns) + " FROM score WHERE set_id = ?1");
  select.bind(1, set_id);
  if (!select.step()) return std::nullopt;
  return read_score(select);
}

std::vector<PupilProgress> Journal::progress(std::string_view class_name) {
  const std::optional<std::int64_t> id = class_id_of(database_, class_name);
  if (!id) database_.fail("no class " + std::string(class_name));
  // One row a score, and one for each set without one and each pupil without sets (NULL scores).
  SqliteStatement select(
      database_, "SELECT " + std::string(kScoreColumns) +
                     ", printed_set.sheet, printed_set.problems, pupil.id, pupil.name, tier, large_print, notes "
                     "FROM pupil LEFT JOIN pupil_set ON pupil_set.pupil_id = pupil.id "
                     "LEFT JOIN score ON score.set_id = pupil_set.set_id "
                     "LEFT JOIN printed_set ON printed_set.id = score.set_id "
                     "WHERE pupil.class_id = ?1 AND place IS NOT NULL "
                     "ORDER BY pupil.id, done_on, entered_at, score.set_id");
  select.bind(1, *id);
  std::vector<PupilProgress> found;
  std::int64_t pupil_id = 0;
  while (select.step()) {
    if (found.empty() || select.integer(7) != pupil_id) {
      pupil_id = select.integer(7);
      found.push_back({read_pupil(select, 8), {}});
    }
    if (select.is_null(0)) continue;
    found.back().scores.push_back(
        {read_score(select), static_cast<int>(select.integer(5)), static_cast<int>(select.integer(6))});
  }
  NameOrder::of_process().sort(found,
                               [](const PupilProgress& pupil) -> const std::string& { return pupil.pupil.name; });
  return found;
}

}  // namespace sumforge
