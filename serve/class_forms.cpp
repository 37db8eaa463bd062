/*
 * Checks posted fields one after another and stops at the first fault, so a form shows one refusal
 * at a time. The two readers give back either a whole request or a Refusal, never a half-filled
 * request; the two text helpers serve the scores form and the download names. No state is kept
 * between calls.
 */
#include "serve/class_forms.h"

#include <cctype>

#include "runtime/calendar_day.h"
#include "runtime/runtime.h"

namespace sumforge {

std::variant<ClassList, Refusal> read_class_import(std::string_view name, std::string_view csv) {
  if (std::string problem = class_name_problem(name); !problem.empty()) return Refusal{"name", problem};
  try {
    return ClassList{std::string(name), read_class_list(csv)};
  } catch (const ClassListError& error) {
    // Only the reader's own fault becomes a refusal; another exception passes on to the caller.
    return Refusal{"csv", error.what()};
  }
}

std::variant<ClassSheetsRequest, Refusal> read_class_sheets(const std::string& class_name, std::string_view preset,
                                                            std::string_view tiers_text, std::string_view seed) {
  ClassSheetsRequest request{class_name, std::string(preset), {}};
  // Spaces and line breaks alone, as " \r\n", count as no tiers' text.
  const bool blank_tiers = tiers_text.find_first_not_of(" \t\r\n") == std::string_view::npos;
  if (preset.empty() && blank_tiers) return Refusal{"preset", "choose a preset, or give each tier's sheet below"};
  if (!preset.empty() && !blank_tiers) {
    return Refusal{"tiers", "a preset or the tiers' sheets, not both: choose \"The sheets below\" or empty this box"};
  }
  if (tiers_text.size() > kLongestTiersText) {
    return Refusal{"tiers", "the tiers' sheets take up to " + std::to_string(kLongestTiersText / 1024) + " KiB"};
  }
  if (preset.empty()) request.tiers_text = std::string(tiers_text);
  if (!seed.empty()) {
    const ParsedSeed parsed = parse_seed(seed);
    if (!parsed.seed) return Refusal{"seed", "the seed " + parsed.problem};
    request.seed = *parsed.seed;
  }
  return request;
}

std::string done_on_problem(std::string_view text, std::string_view today) {
  if (!calendar_day(text)) return "a day as YYYY-MM-DD, as " + std::string(today);
  // Comparing as text orders days rightly only at the fixed width YYYY-MM-DD, so the check above
  // must come first.
  if (text > today) return "that day is still to come";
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
