// A class's pupils found by name, for the journal's own use (class_journal.cpp, pupil_data.cpp).
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/names.h"
#include "journal/sqlite_handle.h"
#include "runtime/ascii_case.h"

namespace sumforge {

// The ID of the class of that name, in any case of its ASCII letters.
std::optional<std::int64_t> class_id_of(SqliteDatabase& database, std::string_view name);

// A class's pupils as the journal keeps them (on its list only, or all), found by name in any case
// or composition. Each name is folded once: a class of a thousand is read in one go.
class ClassPupils {
 public:
  ClassPupils(SqliteDatabase& database, std::int64_t class_id, bool listed_only) {
    SqliteStatement select(database, std::string("SELECT id, name FROM pupil WHERE class_id = ?1 AND erased = 0") +
                                         (listed_only ? " AND place IS NOT NULL" : "") + " ORDER BY id");
    select.bind(1, class_id);
    while (select.step()) {
      std::string name = select.bytes(1);
      std::string key = name_match_key(name);
      by_key_.emplace(std::move(key), Kept{select.integer(0), std::move(name)});
    }
  }

  // The IDs of the pupils named `name`, the closest first: the same bytes, then the same but for
  // the case of ASCII letters (as journals matched names before), then the rest, each the oldest
  // first.
  std::vector<std::int64_t> named(std::string_view name) const {
    std::vector<std::pair<int, std::int64_t>> found;
    const auto [first, last] = by_key_.equal_range(name_match_key(name));
    for (auto kept = first; kept != last; ++kept) {
      const std::string& kept_name = kept->second.name;
      found.emplace_back(kept_name == name ? 0 : equal_ignoring_ascii_case(kept_name, name) ? 1 : 2, kept->second.id);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::int64_t> ids;
    for (const auto& [closeness, id] : found) ids.push_back(id);
    return ids;
  }

 private:
  struct Kept {
    std::int64_t id = 0;
    std::string name;
  };
  std::multimap<std::string, Kept> by_key_;
};

}  // namespace sumforge
