// The journal: every printed set, kept so that it can be listed and printed again byte for byte.
// One SQLite file, shared safely by several suites printing at once, readable by its owner only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
  std::size_t offset = 0;              // for paging: leaves out this many of the newest first
  bool newest_first = false;           // the order of the list; oldest first otherwise
};

// The journal's file by the settings: SUMFORGE_JOURNAL names a file, or "off" for no journal;
// unset or empty, $XDG_STATE_HOME/sumforge/journal.sqlite, or ~/.local/state/sumforge/ when
// XDG_STATE_HOME is unset or not an absolute path. Throws JournalError when there is no home.
std::optional<std::filesystem::path> journal_path(const std::optional<std::string>& journal_setting,
                                                  const std::optional<std::string>& state_home,
                                                  const std::optional<std::string>& home);

class Journal {
 public:
  // Opens the journal at `file`, making it (mode 0600, its missing folders 0700) when missing, and
  // brings a journal of an older format up to this one. A file that is not a journal, is corrupt,
  // or was made by a newer version is a JournalError; so is one that stays locked by another
  // writer for longer than a few seconds, or while `wait` says to stop (see BusyWait).
  explicit Journal(const std::filesystem::path& file, BusyWait wait = {});

  // Records the set; returns its ID.
  std::int64_t add(const PrintedSet& set);
  // Records the sets together, all or none; returns their IDs in order.
  std::vector<std::int64_t> add_all(std::span<const PrintedSet> sets);
  // The entries the filter lets through, without their printed bytes.
  std::vector<JournalEntry> list(const JournalFilter& filter = {});
  // The same, one at a time, holding one in memory however many there are.
  void for_each(const JournalFilter& filter, const std::function<void(const JournalEntry&)>& visit);
  // The seeds from `low` to `high` that printed a set, in order.
  std::vector<std::int64_t> seeds_printed(std::int64_t low, std::int64_t high);
  // Each sheet number printed, with the ID of its newest set (the higher, the more lately used).
  std::vector<std::pair<int, std::int64_t>> sheets_last_used();
  // The entry with its printed bytes; none when no entry has that ID.
  std::optional<JournalEntry> get(std::int64_t id);

 private:
  void check_format();
  void migrate(std::int64_t version);
  void use_write_ahead_log();

  SqliteDatabase database_;
};

}  // namespace sumforge
