#include "serve/practice_kind_values.h"

#include <algorithm>

#include "practice/kinds/kinds.h"

namespace sumforge {
namespace {

constexpr std::string_view kTicked = "yes";

// The values both a section of the four operations and a kind's may have, by their field's name.
struct SharedValue {
  std::string_view name;
  std::string PracticeSectionValues::*value;
};
constexpr SharedValue kShared[] = {{"first", &PracticeSectionValues::first},
                                   {"second", &PracticeSectionValues::second},
                                   {"places", &PracticeSectionValues::places},
                                   {"regroup", &PracticeSectionValues::regroup},
                                   {"carry", &PracticeSectionValues::carry},
                                   {"remainders", &PracticeSectionValues::remainders}};

bool is_flag(const practice::ProblemKind& kind, std::string_view name) {
  return std::ranges::any_of(kind.settings(), [name](const practice::Setting& setting) {
    return setting.name == name && setting.type == practice::SettingType::flag;
  });
}

}  // namespace

bool is_kind_setting(std::string_view field) {
  return std::ranges::any_of(practice::problem_kinds(), [field](const practice::ProblemKind* kind) {
    return std::ranges::any_of(kind->settings(), [field](const practice::Setting& setting) { return setting.name == field; });
  });
}

std::optional<MalformedForm> read_kind_fields(const std::multimap<std::string, std::string>& parameters, int number,
                                              const practice::ProblemKind& kind, PracticeSectionValues& section) {
  auto sent = [&](std::string_view field) -> const std::string* {
    auto found = parameters.find(section_field(number, field));
    return found == parameters.end() ? nullptr : &found->second;
  };
  section.kind = std::string(kind.name());
  const std::pair<std::string_view, std::string*> common[] = {
      {"problems", &section.problems}, {"instruction", &section.instruction}, {"layout", &section.layout}};
  for (const auto& [field, value] : common) {
    const std::string* given = sent(field);
    if (!given) return MalformedForm{"missing field: " + section_field(number, field)};
    *value = *given;
  }
  // Left out by a form from before a kind's sections had them: none.
  if (const std::string* boxes = sent("boxes")) section.boxes = *boxes;
  for (const practice::Setting& setting : kind.settings()) {
    const std::string* value = sent(setting.name);
    if (setting.type == practice::SettingType::flag) {
      if (value && *value != kTicked) return MalformedForm{section_field(number, setting.name) + " is yes or not sent"};
      section.settings[std::string(setting.name)] = value ? "yes" : "no";
      continue;
    }
    if (!value) return MalformedForm{"missing field: " + section_field(number, setting.name)};
    section.settings[std::string(setting.name)] = *value;
  }
  return std::nullopt;
}

PracticeSectionValues changed_kind(const PracticeSectionValues& shown, const std::string& kind_name) {
  PracticeSectionValues changed;
  changed.kind = kind_name;
  changed.problems = shown.problems;
  changed.instruction = shown.instruction;
  changed.layout = shown.layout;
  changed.boxes = shown.boxes;
  auto shown_value = [&shown](std::string_view name) -> std::optional<std::string> {
    if (shown.kind != kArithmetic) {
      const auto found = shown.settings.find(name);
      return found == shown.settings.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    if (name == "trivial") return shown.trivial ? "yes" : "no";
    for (const SharedValue& shared : kShared) {
      if (shared.name == name) return shown.*shared.value;
    }
    return std::nullopt;
  };
  const practice::ProblemKind* kind = practice::problem_kind_named(kind_name);
  if (!kind) {
    for (const SharedValue& shared : kShared) {
      if (std::optional<std::string> value = shown_value(shared.name)) changed.*shared.value = *value;
    }
    changed.trivial = shown_value("trivial") == "yes";
    return changed;
  }
  for (const practice::Setting& setting : kind->settings()) {
    changed.settings[std::string(setting.name)] = shown_value(setting.name).value_or(std::string(setting.fallback));
  }
  return changed;
}

void append_kind_fields(const PracticeSectionValues& section, int number,
                        std::vector<std::pair<std::string, std::string>>& fields) {
  const practice::ProblemKind* kind = practice::problem_kind_named(section.kind);
  for (const auto& [setting, value] : section.settings) {
    if (!kind || !is_flag(*kind, setting)) {
      fields.emplace_back(section_field(number, setting), value);
    } else if (value == "yes") {
      fields.emplace_back(section_field(number, setting), kTicked);
    }
  }
  fields.emplace_back(section_field(number, "problems"), section.problems);
  fields.emplace_back(section_field(number, "instruction"), section.instruction);
  fields.emplace_back(section_field(number, "layout"), section.layout);
  fields.emplace_back(section_field(number, "boxes"), section.boxes);
}

}  // namespace sumforge
