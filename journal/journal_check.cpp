// The journal's checks: SQLite's quick check at a day's first opening, its full check on demand,
// and a damaged journal opened for reading only.
#include <sqlite3.h>

#include <algorithm>
#include <ctime>

#include "journal/journal.h"

namespace sumforge {
namespace {

// Today as YYYY-MM-DD, in local time, as the teacher's day goes.
std::string local_day() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[16] = "";
  if (!localtime_r(&now, &local) || std::strftime(text, sizeof text, "%Y-%m-%d", &local) == 0) return "";
  return text;
}

}  // namespace

// A day's first opening reads the whole file (about a second for 100 MB); a damaged journal is
// checked again at every opening, as no day is recorded for it.
void Journal::check_daily() {
  const std::string today = local_day();
  {
    SqliteStatement checked(database_, "SELECT checked_on FROM upkeep WHERE id = 1");
    if (checked.step() && checked.bytes(0) == today) return;
  }
  std::size_t problems = 0;
  try {
    SqliteStatement check(database_, "PRAGMA quick_check(1000)");
    while (check.step()) {
      if (check.bytes(0) != "ok") ++problems;
    }
  } catch (const JournalError&) {
    if (!database_.damaged()) throw;
    ++problems;  // so damaged that the check itself breaks off
  }
  if (problems > 0) {
    refuse_writes("quick check", problems);
    return;
  }
  SqliteStatement record(database_,
                         "INSERT INTO upkeep (id, checked_on) VALUES (1, ?1) ON CONFLICT (id) DO UPDATE SET checked_on = excluded.checked_on");
  record.bind_text(1, today);
  record.step();
}

void Journal::refuse_writes(std::string_view check, std::size_t problems) {
  damage_ = "damaged: SQLite's " + std::string(check) + " finds " + std::to_string(problems) +
            (problems == 1 ? " problem" : " problems") +
            ", so nothing more is written to it; sumforge check tells which sets can still be read and reprinted";
  database_.refuse_writes(*damage_);
}

std::vector<std::string> Journal::integrity_problems(std::size_t most) {
  std::vector<std::string> problems;
  try {
    SqliteStatement check(database_, "PRAGMA integrity_check(" + std::to_string(std::max<std::size_t>(most, 1)) + ")");
    while (check.step()) {
      if (check.bytes(0) != "ok") problems.push_back(check.bytes(0));
    }
  } catch (const JournalError&) {
    if (!database_.damaged()) throw;
    problems.push_back(std::string("the check breaks off: ") + sqlite3_errmsg(database_.handle()));
  }
  if (!problems.empty()) refuse_writes("integrity check", problems.size());
  return problems;
}

}  // namespace sumforge
