#include "serve/class_forms.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <set>
#include <sstream>

#include <toml++/toml.h>

#include "practice/sheet_language.h"
#include "runtime/calendar_day.h"
#include "runtime/minutes_seconds.h"
#include "runtime/runtime.h"
#include "serve/page_language.h"

namespace sumforge {
namespace {

constexpr std::string_view kCorrectPrefix = "correct-";

// The whole number in `text` when it is one from `low` to `high`.
std::optional<long> number_in(std::string_view text, long low, long high) {
  long number = 0;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || fault != std::errc() || end != text.data() + text.size() || number < low || number > high) {
    return std::nullopt;
  }
  return number;
}

std::string sent(const std::multimap<std::string, std::string>& fields, const std::string& name) {
  auto found = fields.find(name);
  return found == fields.end() ? std::string() : found->second;
}

}  // namespace

std::variant<ClassList, Refusal> read_class_import(std::string_view name, std::string_view csv) {
  if (std::string problem = class_name_problem(name); !problem.empty()) return Refusal{"name", problem};
  try {
    return ClassList{std::string(name), read_class_list(csv)};
  } catch (const ClassListError& error) {
    // Only the reader's own fault becomes a refusal; another exception passes on to the caller.
    return Refusal{"csv", error.what()};
  }
}

std::string tier_field(std::string_view tier) { return "tier-" + std::string(tier); }

std::vector<std::pair<std::string, int>> class_tiers(const ClassList& list) {
  std::map<std::string, int> counted;
  for (const Pupil& pupil : list.pupils) ++counted[pupil.tier];
  return {counted.begin(), counted.end()};
}

ClassSheetsChoice read_class_sheets_choice(const ClassList& list,
                                           const std::multimap<std::string, std::string>& fields) {
  ClassSheetsChoice choice{{}, sent(fields, "tiers"), sent(fields, "seed"), sent(fields, "language")};
  for (const auto& [tier, pupils] : class_tiers(list)) {
    if (std::string preset = sent(fields, tier_field(tier)); !preset.empty()) choice.tier_presets.emplace(tier, preset);
  }
  return choice;
}

std::variant<ClassSheetsRequest, Refusal> read_class_sheets(const ClassList& list, const ClassSheetsChoice& choice,
                                                            const std::vector<ListedPreset>& presets) {
  ClassSheetsRequest request{list.name, "", {}};
  const bool blank_tiers = choice.tiers_text.find_first_not_of(" \t\r\n") == std::string_view::npos;
  if (!choice.tier_presets.empty() && !blank_tiers) {
    return Refusal{"tiers", page_word("each tier's sheet from the lists or as TOML, not both: empty this box, or "
                                      "choose \"Choose a sheet\" for every tier")};
  }
  if (blank_tiers) {
    // One preset for every tier is the class's preset; several are written as the tiers' TOML, by
    // the TOML library, so that no name chosen changes what it says.
    toml::table tiers;
    std::set<std::string> chosen_presets;
    for (const auto& [tier, pupils] : class_tiers(list)) {
      auto chosen = choice.tier_presets.find(tier);
      if (chosen == choice.tier_presets.end()) return Refusal{tier_field(tier), page_text("choose a sheet for tier {1}", {tier})};
      if (std::ranges::none_of(presets, [&](const ListedPreset& listed) { return listed.preset.name == chosen->second; })) {
        return Refusal{tier_field(tier), page_text("no preset {1} here", {chosen->second})};
      }
      tiers.insert(tier, toml::table{{"preset", chosen->second}});
      chosen_presets.insert(chosen->second);
    }
    if (chosen_presets.size() == 1) {
      request.preset = *chosen_presets.begin();
    } else {
      std::ostringstream text;
      text << toml::table{{"tier", std::move(tiers)}};
      request.tiers_text = text.str();
    }
  } else if (choice.tiers_text.size() > kLongestTiersText) {
    return Refusal{"tiers", page_text("the tiers' sheets take up to {1} KiB", {std::to_string(kLongestTiersText / 1024)})};
  } else {
    request.tiers_text = choice.tiers_text;
  }
  if (!choice.language.empty()) {
    request.language = practice::named_language(choice.language);
    if (!request.language) return Refusal{"language", page_word("the sheets' language is en, de, fr, es or nl")};
  }
  if (!choice.seed.empty()) {
    const ParsedSeed parsed = parse_seed(choice.seed);
    if (!parsed.seed) return Refusal{"seed", "the set number " + parsed.problem};
    request.seed = *parsed.seed;
  }
  return request;
}


std::string correct_field(long set_id) { return std::string(kCorrectPrefix) + std::to_string(set_id); }
std::string time_field(long set_id) { return "time-" + std::to_string(set_id); }

ScoresReading read_scores(const std::multimap<std::string, std::string>& fields,
                          const std::vector<PupilNewestSheet>& sheets, std::string_view today) {
  ScoresReading reading;
  if (std::string problem = done_on_problem(sent(fields, kDoneOnField), today); !problem.empty()) {
    reading.refusals.push_back({kDoneOnField, page_word("Done on:") + " " + problem});
  }
  // A sheet the form names that is none of the class's newest: refused by the name it was sent as.
  for (const auto& [field, value] : fields) {
    if (!field.starts_with(kCorrectPrefix) || value.empty()) continue;
    const std::optional<long> set_id = number_in(std::string_view(field).substr(kCorrectPrefix.size()), 1, 999'999'999);
    if (!set_id) {
      reading.refusals.push_back({field, page_text("the form names no sheet {1}", {field.substr(kCorrectPrefix.size())})});
    } else if (std::ranges::find(sheets, std::optional(*set_id), &PupilNewestSheet::set_id) == sheets.end()) {
      reading.refusals.push_back({field, page_text("sheet {1} is no pupil's of this class", {std::to_string(*set_id)})});
    }
  }
  for (const PupilNewestSheet& sheet : sheets) {
    if (!sheet.set_id) continue;
    const std::string correct_text = sent(fields, correct_field(*sheet.set_id));
    if (correct_text.empty()) continue;  // not entered: its sheet keeps what it has
    EnteredScore score{*sheet.set_id, 0};
    const std::optional<long> correct = number_in(correct_text, 0, sheet.problems);
    if (!correct) {
      reading.refusals.push_back(
          {correct_field(*sheet.set_id), page_text("{1}: the correct count is 0 to {2}, the sheet's problems",
                                                   {sheet.pupil.name, std::to_string(sheet.problems)})});
    } else {
      score.correct = static_cast<int>(*correct);
    }
    const std::string time = sent(fields, time_field(*sheet.set_id));
    if (!time.empty()) {
      score.seconds = parse_minutes_seconds(time);
      if (!score.seconds) {
        reading.refusals.push_back({time_field(*sheet.set_id), sheet.pupil.name + ": " + kTimeAsMinutesSeconds});
      }
    }
    reading.scores.push_back(score);
  }
  if (!reading.refusals.empty()) reading.scores.clear();
  return reading;
}

std::variant<SheetScoreReading, Refusal> read_sheet_score(const std::multimap<std::string, std::string>& fields,
                                                          std::string_view today) {
  SheetScoreReading reading;
  // As typed on paper: blanks around a code or a number are no part of it.
  const std::string sheet = sent(fields, kSheetField);
  const std::size_t first = sheet.find_first_not_of(" \t");
  reading.score.sheet = first == std::string::npos ? "" : sheet.substr(first, sheet.find_last_not_of(" \t") + 1 - first);
  if (reading.score.sheet.empty()) return Refusal{kSheetField, page_word("type the code printed on the sheet, or its number")};
  const std::optional<long> correct = number_in(sent(fields, kSheetCorrectField), 0, 999'999);
  if (!correct) return Refusal{kSheetCorrectField, page_word("the number of problems right, as 18")};
  reading.score.correct = static_cast<int>(*correct);
  if (const std::string time = sent(fields, kSheetTimeField); !time.empty()) {
    reading.score.seconds = parse_minutes_seconds(time);
    if (!reading.score.seconds) return Refusal{kSheetTimeField, kTimeAsMinutesSeconds};
  }
  reading.done_on = sent(fields, kSheetDoneOnField);
  if (std::string problem = done_on_problem(reading.done_on, today); !problem.empty()) {
    return Refusal{kSheetDoneOnField, page_word("Done on:") + " " + problem};
  }
  return reading;
}

std::string sheet_score_field(std::string_view refused_field) {
  if (refused_field == "correct") return kSheetCorrectField;
  if (refused_field == "done_on") return kSheetDoneOnField;
  return kSheetField;
}

std::string done_on_problem(std::string_view text, std::string_view today) {
  if (!calendar_day(text)) return page_word("choose the day in the calendar, today or before");
  if (text > today) return page_word("that day is still to come");
  return "";
}

std::string class_file_stem(std::string_view class_name) {
  std::string stem;
  for (char c : class_name) {
    // std::isalnum is undefined for a negative char; both bytes of an "ë" are past 127 and give
    // one '-'.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 128 && std::isalnum(byte)) {
      stem += c;
    } else if (!stem.empty() && stem.back() != '-') {
      stem += '-';
    }
  }
  if (!stem.empty() && stem.back() == '-') stem.pop_back();
  return stem.empty() ? "class" : "class-" + stem;
}

}  // namespace sumforge
