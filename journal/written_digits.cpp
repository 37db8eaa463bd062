// The digits read from marked scans, kept as the teacher confirmed them.
#include <ctime>

#include "journal/journal.h"
#include "journal/sqlite_handle.h"

namespace sumforge {

void Journal::set_marked_scores(std::span<const Score> scores, std::span<const WrittenDigit> digits) {
  in_transaction(database_, [&] {
    for (const Score& score : scores) replace_score(score);
    for (const WrittenDigit& digit : digits) {
      SqliteStatement insert(database_,
                             "INSERT OR REPLACE INTO written_digit (set_id, problem, box, digit, picture, kept_at) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
      insert.bind(1, digit.set_id).bind(2, digit.problem).bind(3, digit.box).bind(4, digit.digit);
      insert.bind_blob(5, digit.picture).bind(6, static_cast<std::int64_t>(std::time(nullptr)));
      insert.step();
    }
    return true;
  });
}

namespace {

std::vector<WrittenDigit> digits_selected(SqliteStatement& select) {
  std::vector<WrittenDigit> digits;
  while (select.step()) {
    digits.push_back({select.integer(0), static_cast<int>(select.integer(1)), static_cast<int>(select.integer(2)),
                      static_cast<int>(select.integer(3)), select.bytes(4)});
  }
  return digits;
}

}  // namespace

std::vector<WrittenDigit> Journal::written_digits() {
  SqliteStatement select(database_, "SELECT set_id, problem, box, digit, picture FROM written_digit ORDER BY rowid");
  return digits_selected(select);
}

std::vector<WrittenDigit> Journal::written_digits_of_set(std::int64_t set_id) {
  SqliteStatement select(database_, "SELECT set_id, problem, box, digit, picture FROM written_digit "
                                    "WHERE set_id = ?1 ORDER BY problem, box");
  select.bind(1, set_id);
  return digits_selected(select);
}

}  // namespace sumforge
