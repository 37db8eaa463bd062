// A sheet for each tier of a class, as one TOML file: a [tier.NAME] table for each tier the class
// list names, holding a description (practice/description_toml.h) or the name of a preset:
//
//   [tier.1]
//   preset = "drill-times-0-5"
//
//   [tier.2]
//   kind = "drill"
//   title = "Times tables: facts to 10"
//   [tier.2.drill]
//   pool = "times"
//   facts = "0-10"
//   problems = 60
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "practice/description.h"

namespace sumforge::practice {

// A tier's sheet: its description, or the preset it names (description left as made).
struct TierSheet {
  std::string preset;
  Description description;

  bool operator==(const TierSheet&) const = default;
};

// The tiers as written, or why the text is not such a file: "tiers.toml, [tier.2]: title: ...".
struct TierSheetsReading {
  std::map<std::string, TierSheet, std::less<>> tiers;
  std::string error;
};

TierSheetsReading read_tier_sheets(std::string_view text, std::string_view source_name);

}  // namespace sumforge::practice
