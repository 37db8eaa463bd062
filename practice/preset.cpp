/*
 * Converts presets to and from TOML. Reading takes two passes over the same text: the description
 * reader goes first and its error ends the work, then the text is parsed again for the preset
 * table, whose checks stop at the first fault. Writing goes the other way, adding the table to the
 * description's own TOML. The shipped files go through the same reader as any other text, so they
 * meet the same rules.
 */
#include "practice/preset.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <toml++/toml.h>

#include "practice/description_toml.h"

namespace sumforge::practice {

namespace {

// Plain ranges do not depend on the locale, and they refuse every byte of a non-ASCII letter.
bool name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

int line_of(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

}  // namespace

std::string preset_name_problem(std::string_view name) {
  if (name.empty() || name.size() > kLongestPresetName) {
    return "a preset's name has 1 to " + std::to_string(kLongestPresetName) + " characters";
  }
  // The empty name has already been turned away, which front() needs.
  if (!std::all_of(name.begin(), name.end(), name_character) || name.front() == '-' || name.front() == '_') {
    return "a preset's name is letters, digits, '-' and '_', a letter or a digit first";
  }
  return {};
}

PresetReading read_preset(std::string_view text, std::string_view source_name) {
  PresetReading reading;
  DescriptionReading description = read_description(text, source_name);
  if (!description.description) {
    reading.error = description.error;
    return reading;
  }
  // The text reads as TOML: read_description has parsed it.
  const toml::table root = toml::parse(text, source_name);
  // Fills in the error and returns a copy of the reading, its preset still unset. The node passed
  // decides the line reported: the table for a missing key, the value itself for a bad one.
  auto fault = [&](const toml::node& at, std::string_view key, const std::string& message) {
    reading.error = std::string(source_name) + " line " + std::to_string(line_of(at)) + ": preset" +
                    (key.empty() ? "" : ", " + std::string(key)) + ": " + message;
    return reading;
  };
  const toml::table* table = root.get_as<toml::table>("preset");
  if (!table) return fault(root, "", "a [preset] table is needed, with name, grade and objective");
  // Runs before the required keys are looked up, so a misspelt "grades" is reported as unknown on
  // its own line, not as a missing grade.
  for (const auto& [key, node] : *table) {
    if (key != "name" && key != "grade" && key != "objective") return fault(node, key.str(), "unknown key");
  }
  Preset preset;
  const auto* name = table->get_as<std::string>("name");
  if (!name) return fault(*table, "name", "missing, or not a string");
  preset.name = name->get();
  if (std::string problem = preset_name_problem(preset.name); !problem.empty()) return fault(*name, "name", problem);
  const auto* grade = table->get_as<std::int64_t>("grade");
  if (!grade) return fault(*table, "grade", "missing, or not a whole number");
  // Checked in 64 bits before the cast to int below; 4294967299 could otherwise narrow to 3 and
  // pass.
  if (grade->get() < 0 || grade->get() > kHighestGrade) {
    return fault(*grade, "grade", "must be 0 (kindergarten) to " + std::to_string(kHighestGrade));
  }
  preset.grade = static_cast<int>(grade->get());
  const auto* objective = table->get_as<std::string>("objective");
  if (!objective || objective->get().empty()) return fault(*table, "objective", "missing, or not a string");
  preset.objective = objective->get();
  preset.description = std::move(*description.description);
  reading.preset = std::move(preset);
  return reading;
}

std::string preset_toml(const Preset& preset) {
  // Parsed back into a table so that one formatter writes the description and the preset together.
  toml::table root = toml::parse(description_toml(preset.description));
  toml::table table;
  table.insert("name", preset.name);
  table.insert("grade", static_cast<std::int64_t>(preset.grade));
  table.insert("objective", preset.objective);
  root.insert("preset", std::move(table));
  std::ostringstream text;
  // Giving this flag alone replaces the formatter's defaults; it keeps accented letters in an
  // objective as they are instead of escaping them.
  text << toml::toml_formatter(root, toml::format_flags::allow_unicode_strings) << '\n';
  return text.str();
}

std::vector<Preset> shipped_presets() {
  std::vector<Preset> presets;
  for (const PresetFile& file : shipped_preset_files()) {
    PresetReading reading = read_preset(file.text, std::string(file.name) + ".toml");
    // One unreadable file stops the whole list; it is not skipped.
    if (!reading.preset) throw std::logic_error("practice/presets/" + reading.error);
    presets.push_back(std::move(*reading.preset));
  }
  std::sort(presets.begin(), presets.end(), [](const Preset& one, const Preset& other) { return one.name < other.name; });
  return presets;
}

std::string grade_text(int grade) { return grade == 0 ? "Kindergarten" : "Grade " + std::to_string(grade); }

}  // namespace sumforge::practice
