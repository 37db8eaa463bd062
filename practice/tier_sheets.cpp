/*
 * Turns one TOML text into a map from tier name to sheet. The root may hold nothing but `tier`,
 * and each table under it is either a lone preset name or a description, which is written back as
 * TOML and given to read_description. The first fault ends the reading with an error and no tiers.
 */
#include "practice/tier_sheets.h"

#include <sstream>
#include <toml++/toml.h>

#include "practice/description_toml.h"
#include "practice/toml_text.h"

namespace sumforge::practice {

TierSheetsReading read_tier_sheets(std::string_view text, std::string_view source_name) {
  TierSheetsReading reading;
  TomlText parsed = parse_toml_text(text, source_name);
  if (!parsed.error.empty()) {
    reading.error = std::move(parsed.error);
    return reading;
  }
  const toml::table& root = parsed.root;
  // Clears the tiers already read, so a fault in a later tier does not leave half a class behind.
  const auto fail = [&](std::string_view where, const std::string& what) {
    reading.tiers.clear();
    reading.error = std::string(source_name) + (where.empty() ? "" : ", ") + std::string(where) + ": " + what;
    return reading;
  };
  for (const auto& [key, node] : root) {
    if (key.str() != "tier") return fail("", "unknown key " + std::string(key.str()) + "; give each tier as [tier.NAME]");
  }
  const toml::table* tiers = root["tier"].as_table();
  if (!tiers || tiers->empty()) return fail("", "no tiers; give each tier as [tier.NAME]");
  for (const auto& [key, node] : *tiers) {
    const std::string where = "[tier." + std::string(key.str()) + "]";
    const toml::table* table = node.as_table();
    if (!table) return fail(where, "must be a table");
    TierSheet sheet;
    // A `preset` that is not a string goes on to read_description with the rest of its table.
    if (const toml::node* preset = table->get("preset"); preset && preset->is_string()) {
      if (table->size() != 1) return fail(where, "a preset's name stands alone in its tier");
      sheet.preset = preset->as_string()->get();
    } else {
      std::ostringstream written;
      written << *table;
      DescriptionReading description = read_description(written.str(), "");
      if (!description.description) {
        // The lines are those of the tier's table as written back, not the file's: the place is the tier's.
        const std::size_t fault = description.error.find(": ");
        return fail(where, fault == std::string::npos ? description.error : description.error.substr(fault + 2));
      }
      sheet.description = std::move(*description.description);
    }
    reading.tiers.emplace(std::string(key.str()), std::move(sheet));
  }
  return reading;
}

}  // namespace sumforge::practice
