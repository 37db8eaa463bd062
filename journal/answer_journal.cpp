// The journal's sheets open for answers on a screen, and the submissions sent for them.
#include <sqlite3.h>

#include "journal/journal.h"

namespace sumforge {
namespace {

constexpr std::string_view kOpeningColumns =
    "id, teacher, class_name, first_set, opened_at, until, closed_at, marks, released_at, second_try";

std::optional<std::int64_t> optional_integer(const SqliteStatement& row, int column) {
  if (row.is_null(column)) return std::nullopt;
  return row.integer(column);
}

AnswerOpening read_opening(SqliteDatabase& database, const SqliteStatement& row) {
  AnswerOpening opening;
  opening.id = row.integer(0);
  opening.teacher = row.bytes(1);
  opening.class_name = row.bytes(2);
  opening.first_set = row.integer(3);
  opening.opened_at = row.integer(4);
  opening.until = row.integer(5);
  opening.closed_at = optional_integer(row, 6);
  opening.marks = row.bytes(7) == "later" ? MarksShown::later : MarksShown::now;
  opening.released_at = optional_integer(row, 8);
  opening.second_try = row.integer(9) != 0;
  SqliteStatement sheets(database, "SELECT set_id FROM answer_sheet WHERE opening_id = ?1 ORDER BY set_id");
  sheets.bind(1, opening.id);
  while (sheets.step()) opening.set_ids.push_back(sheets.integer(0));
  return opening;
}

constexpr std::string_view kSubmissionColumns =
    "set_id, attempt, opening_id, correct, problems, seconds, submitted_at";

Submission read_submission(SqliteDatabase& database, const SqliteStatement& row) {
  Submission submission;
  submission.set_id = row.integer(0);
  submission.attempt = static_cast<int>(row.integer(1));
  submission.opening_id = row.integer(2);
  submission.correct = static_cast<int>(row.integer(3));
  submission.problems = static_cast<int>(row.integer(4));
  if (!row.is_null(5)) submission.seconds = static_cast<int>(row.integer(5));
  submission.submitted_at = row.integer(6);
  SqliteStatement answers(database,
                          "SELECT answer, remainder, right FROM submitted_answer WHERE set_id = ?1 AND attempt = ?2 "
                          "ORDER BY position");
  answers.bind(1, submission.set_id).bind(2, submission.attempt);
  while (answers.step()) submission.answers.push_back({answers.bytes(0), answers.bytes(1), answers.integer(2) != 0});
  return submission;
}

}  // namespace

std::int64_t Journal::open_for_answers(const AnswerOpening& opening) {
  return in_transaction(database_, [&] {
    SqliteStatement set_known(database_, "SELECT 1 FROM printed_set WHERE id = ?1");
    SqliteStatement close_earlier(database_,
                                  "UPDATE answer_opening SET closed_at = ?2 WHERE closed_at IS NULL AND id IN "
                                  "(SELECT opening_id FROM answer_sheet WHERE set_id = ?1)");
    for (std::int64_t set_id : opening.set_ids) {
      set_known.bind(1, set_id);
      if (!set_known.step()) database_.fail("no set has ID " + std::to_string(set_id));
      set_known.reset();
      close_earlier.bind(1, set_id).bind(2, opening.opened_at).step();
      close_earlier.reset();
    }
    SqliteStatement insert(database_,
                           "INSERT INTO answer_opening (teacher, class_name, first_set, opened_at, until, marks, "
                           "second_try) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insert.bind_text(1, opening.teacher)
        .bind_text(2, opening.class_name)
        .bind(3, opening.first_set)
        .bind(4, opening.opened_at)
        .bind(5, opening.until)
        .bind_text(6, opening.marks == MarksShown::later ? "later" : "now")
        .bind(7, opening.second_try ? 1 : 0)
        .step();
    const std::int64_t id = database_.last_row_id();
    SqliteStatement sheet(database_, "INSERT OR IGNORE INTO answer_sheet (opening_id, set_id) VALUES (?1, ?2)");
    for (std::int64_t set_id : opening.set_ids) {
      sheet.bind(1, id).bind(2, set_id).step();
      sheet.reset();
    }
    return id;
  });
}

bool Journal::close_answers(std::int64_t opening_id, std::int64_t time) {
  return in_transaction(database_, [&] {
    SqliteStatement update(database_,
                           "UPDATE answer_opening SET closed_at = ?2 WHERE id = ?1 AND closed_at IS NULL AND until > ?2");
    update.bind(1, opening_id).bind(2, time).step();
    return sqlite3_changes(database_.handle()) > 0;
  });
}

bool Journal::release_marks(std::int64_t opening_id, std::int64_t time) {
  return in_transaction(database_, [&] {
    SqliteStatement update(database_, "UPDATE answer_opening SET released_at = ?2 "
                                      "WHERE id = ?1 AND marks = 'later' AND released_at IS NULL");
    update.bind(1, opening_id).bind(2, time).step();
    return sqlite3_changes(database_.handle()) > 0;
  });
}

std::vector<AnswerOpening> Journal::answer_openings(std::optional<std::int64_t> open_at) {
  SqliteStatement select(database_, "SELECT " + std::string(kOpeningColumns) + " FROM answer_opening" +
                                        (open_at ? " WHERE closed_at IS NULL AND until > ?1" : "") +
                                        " ORDER BY id DESC");
  if (open_at) select.bind(1, *open_at);
  std::vector<AnswerOpening> openings;
  while (select.step()) openings.push_back(read_opening(database_, select));
  return openings;
}

std::optional<AnswerOpening> Journal::answer_opening(std::int64_t id) {
  SqliteStatement select(database_, "SELECT " + std::string(kOpeningColumns) + " FROM answer_opening WHERE id = ?1");
  select.bind(1, id);
  if (!select.step()) return std::nullopt;
  return read_opening(database_, select);
}

std::optional<OpenSheet> Journal::open_sheet(std::string_view code, std::int64_t time) {
  SqliteStatement select(database_,
                         "SELECT answer_sheet.opening_id, answer_sheet.set_id FROM sheet_code "
                         "JOIN answer_sheet ON answer_sheet.set_id = sheet_code.set_id "
                         "JOIN answer_opening ON answer_opening.id = answer_sheet.opening_id "
                         "WHERE sheet_code.code = ?1 AND closed_at IS NULL AND until > ?2 "
                         "ORDER BY answer_sheet.opening_id DESC LIMIT 1");
  select.bind_text(1, code).bind(2, time);
  if (!select.step()) return std::nullopt;
  const std::int64_t opening_id = select.integer(0);
  const std::int64_t set_id = select.integer(1);
  std::optional<AnswerOpening> opening = answer_opening(opening_id);
  if (!opening) return std::nullopt;
  return OpenSheet{std::move(*opening), set_id};
}

std::int64_t Journal::first_view(std::int64_t opening_id, std::int64_t set_id, std::int64_t time) {
  return in_transaction(database_, [&] {
    SqliteStatement update(database_, "UPDATE answer_sheet SET first_view = ?3 "
                                      "WHERE opening_id = ?1 AND set_id = ?2 AND first_view IS NULL");
    update.bind(1, opening_id).bind(2, set_id).bind(3, time).step();
    SqliteStatement select(database_, "SELECT first_view FROM answer_sheet WHERE opening_id = ?1 AND set_id = ?2");
    select.bind(1, opening_id).bind(2, set_id);
    return select.step() && !select.is_null(0) ? select.integer(0) : time;
  });
}

SubmissionKept Journal::submit_answers(const Submission& submission, const std::string& done_on) {
  return in_transaction(database_, [&] {
    const std::optional<AnswerOpening> opening = answer_opening(submission.opening_id);
    SqliteStatement held(database_, "SELECT 1 FROM answer_sheet WHERE opening_id = ?1 AND set_id = ?2");
    held.bind(1, submission.opening_id).bind(2, submission.set_id);
    if (!opening || !opening->open_at(submission.submitted_at) || !held.step()) return SubmissionKept::not_open;
    if (submission.attempt < 1 || submission.attempt > (opening->second_try ? 2 : 1)) return SubmissionKept::used_up;
    if (submission.attempt == 2) {
      SqliteStatement first(database_, "SELECT 1 FROM submission WHERE set_id = ?1 AND attempt = 1");
      first.bind(1, submission.set_id);
      if (!first.step()) return SubmissionKept::used_up;
    }
    // The key (set_id, attempt) keeps one of two writers of the same attempt, whichever comes first.
    SqliteStatement insert(database_,
                           "INSERT INTO submission (set_id, attempt, opening_id, correct, problems, seconds, "
                           "submitted_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT DO NOTHING");
    insert.bind(1, submission.set_id)
        .bind(2, submission.attempt)
        .bind(3, submission.opening_id)
        .bind(4, submission.correct)
        .bind(5, submission.problems)
        .bind(7, submission.submitted_at);
    if (submission.seconds) insert.bind(6, *submission.seconds);
    insert.step();
    if (sqlite3_changes(database_.handle()) == 0) return SubmissionKept::used_up;
    SqliteStatement answer(database_,
                           "INSERT INTO submitted_answer (set_id, attempt, position, answer, remainder, right) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    for (std::size_t i = 0; i < submission.answers.size(); ++i) {
      const TypedAnswer& typed = submission.answers[i];
      answer.bind(1, submission.set_id)
          .bind(2, submission.attempt)
          .bind(3, static_cast<std::int64_t>(i + 1))
          .bind_text(4, typed.answer)
          .bind_text(5, typed.remainder)
          .bind(6, typed.right ? 1 : 0)
          .step();
      answer.reset();
    }
    replace_score({submission.set_id, submission.correct, submission.seconds, done_on, submission.submitted_at});
    return SubmissionKept::kept;
  });
}

std::vector<Submission> Journal::submissions(std::int64_t opening_id) {
  SqliteStatement select(database_, "SELECT " + std::string(kSubmissionColumns) +
                                        " FROM submission AS s WHERE opening_id = ?1 AND attempt = "
                                        "(SELECT max(attempt) FROM submission WHERE set_id = s.set_id) ORDER BY set_id");
  select.bind(1, opening_id);
  std::vector<Submission> found;
  while (select.step()) found.push_back(read_submission(database_, select));
  return found;
}

std::optional<Submission> Journal::last_submission(std::int64_t set_id) {
  SqliteStatement select(database_, "SELECT " + std::string(kSubmissionColumns) +
                                        " FROM submission WHERE set_id = ?1 ORDER BY attempt DESC LIMIT 1");
  select.bind(1, set_id);
  if (!select.step()) return std::nullopt;
  return read_submission(database_, select);
}

std::vector<Submission> Journal::submissions_of_set(std::int64_t set_id) {
  SqliteStatement select(database_, "SELECT " + std::string(kSubmissionColumns) +
                                        " FROM submission WHERE set_id = ?1 ORDER BY attempt");
  select.bind(1, set_id);
  std::vector<Submission> found;
  while (select.step()) found.push_back(read_submission(database_, select));
  return found;
}

}  // namespace sumforge
