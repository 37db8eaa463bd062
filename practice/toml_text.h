// Reading TOML text for the practice readers, which all tell a parse error the same way.
#pragma once

#include <string>
#include <string_view>
#include <toml++/toml.h>

namespace sumforge::practice {

// The text's root table, or the error as "NAME line N: what is wrong" (and an empty table).
struct TomlText {
  toml::table root;
  std::string error;
};

TomlText parse_toml_text(std::string_view text, std::string_view source_name);

}  // namespace sumforge::practice
