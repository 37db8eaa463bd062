/*
 * Parses TOML text with toml++ and turns its parse exception into an error string, so that callers
 * test `error` instead of catching.
 */
#include "practice/toml_text.h"

namespace sumforge::practice {

TomlText parse_toml_text(std::string_view text, std::string_view source_name) {
  TomlText parsed;
  try {
    parsed.root = toml::parse(text, source_name);
  } catch (const toml::parse_error& error) {
    parsed.error = std::string(source_name) + " line " + std::to_string(error.source().begin.line) + ": " +
                   std::string(error.description());
  }
  return parsed;
}

}  // namespace sumforge::practice
