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
  auto fault = [&](const toml::node& at, std::string_view key, const std::string& message) {
    reading.error = std::string(source_name) + " line " + std::to_string(line_of(at)) + ": preset" +
                    (key.empty() ? "" : ", " + std::string(key)) + ": " + message;
    return reading;
  };
  const toml::table* table = root.get_as<toml::table>("preset");
  if (!table) return fault(root, "", "a [preset] table is needed, with name, grade and objective");
  for (const auto& [key, node] : *table) {
    if (key != "name" && key != "curriculum" && key != "grade" && key != "year" && key != "objective") {
      return fault(node, key.str(), "unknown key");
    }
  }
  Preset preset;
  const auto* name = table->get_as<std::string>("name");
  if (!name) return fault(*table, "name", "missing, or not a string");
  preset.name = name->get();
  if (std::string problem = preset_name_problem(preset.name); !problem.empty()) return fault(*name, "name", problem);
  if (const toml::node* curriculum = table->get("curriculum")) {
    const auto* text = curriculum->as_string();
    const std::optional<Curriculum> named = text ? named_curriculum(text->get()) : std::nullopt;
    if (!named) return fault(*curriculum, "curriculum", "must be \"us\" or \"england\"");
    preset.curriculum = *named;
  }
  const bool england = preset.curriculum == Curriculum::england;
  // Each curriculum counts in its own words: a US grade, England's year.
  const std::string_view level_key = england ? "year" : "grade";
  if (const toml::node* other = table->get(england ? "grade" : "year")) {
    return fault(*other, england ? "grade" : "year",
                 england ? "England counts in years: give year" : "a US preset gives its grade");
  }
  const auto* grade = table->get_as<std::int64_t>(level_key);
  if (!grade) return fault(*table, level_key, "missing, or not a whole number");
  const int highest = england ? kHighestYear : kHighestGrade;
  if (grade->get() < 0 || grade->get() > highest) {
    return fault(*grade, level_key,
                 "must be 0 (" + std::string(england ? "Reception" : "kindergarten") + ") to " + std::to_string(highest));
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
  toml::table root = toml::parse(description_toml(preset.description));
  toml::table table;
  table.insert("name", preset.name);
  table.insert("curriculum", std::string(curriculum_name(preset.curriculum)));
  table.insert(preset.curriculum == Curriculum::england ? "year" : "grade", static_cast<std::int64_t>(preset.grade));
  table.insert("objective", preset.objective);
  root.insert("preset", std::move(table));
  std::ostringstream text;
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

std::string_view curriculum_name(Curriculum curriculum) { return curriculum == Curriculum::england ? "england" : "us"; }

std::optional<Curriculum> named_curriculum(std::string_view name) {
  if (name == "us") return Curriculum::us;
  if (name == "england") return Curriculum::england;
  return std::nullopt;
}

std::string curriculum_heading(Curriculum curriculum) {
  return curriculum == Curriculum::england ? "England years" : "US grades";
}

std::string grade_text(Curriculum curriculum, int grade) {
  if (curriculum == Curriculum::england) return grade == 0 ? "Reception" : "Year " + std::to_string(grade);
  return grade == 0 ? "Kindergarten" : "Grade " + std::to_string(grade);
}

}  // namespace sumforge::practice
