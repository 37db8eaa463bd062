// The seeds of sets being made, reserved in the journal as they are chosen, so that sets made at
// once by any program choose apart.
#include <ctime>
#include <limits>

#include "journal/journal.h"

namespace sumforge {
namespace {

// Far longer than any class set takes to draw.
constexpr std::int64_t kReservationSeconds = 3600;

// The oldest time of a reservation that still counts.
std::int64_t live_reservations_since() { return static_cast<std::int64_t>(std::time(nullptr)) - kReservationSeconds; }

}  // namespace

std::vector<std::int64_t> Journal::seeds_printed(std::int64_t low, std::int64_t high) {
  SqliteStatement select(database_,
                         "SELECT seed FROM printed_set WHERE seed BETWEEN ?1 AND ?2 UNION "
                         "SELECT seed FROM seed_reservation WHERE seed BETWEEN ?1 AND ?2 AND reserved_at >= ?3 "
                         "ORDER BY seed");
  select.bind(1, low).bind(2, high).bind(3, live_reservations_since());
  std::vector<std::int64_t> seeds;
  while (select.step()) seeds.push_back(select.integer(0));
  return seeds;
}

std::vector<std::pair<int, std::int64_t>> Journal::sheets_last_used() {
  SqliteStatement select(database_,
                         "SELECT sheet, max(last_id) FROM (SELECT sheet, last_id FROM sheet_use UNION ALL "
                         "SELECT sheet, ?1 FROM seed_reservation WHERE reserved_at >= ?2) GROUP BY sheet ORDER BY sheet");
  select.bind(1, std::numeric_limits<std::int64_t>::max()).bind(2, live_reservations_since());
  std::vector<std::pair<int, std::int64_t>> sheets;
  while (select.step()) sheets.emplace_back(static_cast<int>(select.integer(0)), select.integer(1));
  return sheets;
}

std::vector<std::int64_t> Journal::reserve_seeds(const std::function<std::vector<ReservedSeed>()>& choose) {
  // A reservation keeps programs that make sets at once apart, and needs to outlive none of them:
  // it is committed without a flush of its own. Under synchronous NORMAL the write-ahead log is
  // still whole after a power cut (SQLite checks each frame of it), only commits since its last
  // flush may be lost; and the commit of the set flushes the reservation with it.
  // Among other writes (write_together) it is committed with them, and SQLite keeps the setting
  // as it is inside a transaction.
  if (database_.within_transaction()) return reserve_seeds_now(choose);
  database_.execute("PRAGMA synchronous = NORMAL");
  std::vector<std::int64_t> reserved;
  try {
    reserved = reserve_seeds_now(choose);
  } catch (...) {
    database_.execute("PRAGMA synchronous = FULL");
    throw;
  }
  database_.execute("PRAGMA synchronous = FULL");
  return reserved;
}

std::vector<std::int64_t> Journal::reserve_seeds_now(const std::function<std::vector<ReservedSeed>()>& choose) {
  return in_transaction(database_, [&] {
    SqliteStatement expired(database_, "DELETE FROM seed_reservation WHERE reserved_at < ?1");
    expired.bind(1, live_reservations_since());
    expired.step();
    const std::vector<ReservedSeed> chosen = choose();
    SqliteStatement reserve(database_,
                            "INSERT INTO seed_reservation (seed, sheet, holder, reserved_at) VALUES (?1, ?2, ?3, ?4)");
    std::vector<std::int64_t> seeds;
    for (const ReservedSeed& seed : chosen) {
      reserve.bind(1, seed.seed).bind(2, seed.sheet).bind(3, holder_).bind(4, std::time(nullptr));
      reserve.step();
      reserve.reset();
      seeds.push_back(seed.seed);
    }
    reserved_ = true;
    return seeds;
  });
}

void Journal::release_seeds(std::span<const std::int64_t> seeds) {
  SqliteStatement release(database_, "DELETE FROM seed_reservation WHERE seed = ?1");
  for (std::int64_t seed : seeds) {
    release.bind(1, seed);
    release.step();
    release.reset();
  }
}

}  // namespace sumforge
