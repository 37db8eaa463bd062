// The class pages' forms read: a class list imported as pasted CSV text, the sheets made for a
// class's pupils, and the day a sheet of scores was done. Each refusal names its field, for the
// page to show it there.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "service/practice_set.h"
#include "service/worksheet_service.h"

namespace sumforge {

// A pasted tiers' text past this is no tiers' text: a tier's sheet takes some hundreds of bytes.
inline constexpr std::size_t kLongestTiersText = 16 * 1024;

// The class list the import form describes: the class's name ("name") and its pupils, read from
// the CSV text ("csv") as `sumforge class add` reads its file, a fault with its line and column.
std::variant<ClassList, Refusal> read_class_import(std::string_view name, std::string_view csv);

// The field of a tier's preset on the class's make form: "tier-NAME".
std::string tier_field(std::string_view tier);

// The tiers of the class's pupils, each once, in order, with the number of pupils of each.
std::vector<std::pair<std::string, int>> class_tiers(const ClassList& list);

// The make form as sent: a preset chosen from the lists for each tier, or (the advanced choice)
// each tier's sheet as TOML; and the set number that makes the same sheets again, when given.
struct ClassSheetsChoice {
  std::map<std::string, std::string> tier_presets;  // by tier, the preset's name chosen
  std::string tiers_text;
  std::string seed;
  std::string language;  // every sheet's (en, de, fr, es, nl); empty: each tier's sheet's own
};
ClassSheetsChoice read_class_sheets_choice(const ClassList& list,
                                           const std::multimap<std::string, std::string>& fields);

// The sheets the choice asks for, every tier's preset one of `presets`; a refusal names the field
// ("tier-NAME", "tiers", "seed" or "language").
std::variant<ClassSheetsRequest, Refusal> read_class_sheets(const ClassList& list, const ClassSheetsChoice& choice,
                                                            const std::vector<ListedPreset>& presets);

// The fields of a sheet's correct count and time on the scores form, "correct-ID" and "time-ID",
// and of the day its sheets were done.
std::string correct_field(long set_id);
std::string time_field(long set_id);
inline constexpr char kDoneOnField[] = "done_on";

// The scores form read against the class's newest sheets: the scores entered, or else every value
// refused at once, each by its field (a sheet the form names that is no pupil's of the class: by
// the field as sent), in the order of the class.
struct ScoresReading {
  std::vector<EnteredScore> scores;
  std::vector<Refusal> refusals;
};
ScoresReading read_scores(const std::multimap<std::string, std::string>& fields,
                          const std::vector<PupilNewestSheet>& sheets, std::string_view today);

// The form that scores one sheet by the code printed on it (or its sheet number): its fields, and
// what they hold once read. A refusal names its field.
inline constexpr char kSheetField[] = "sheet";
inline constexpr char kSheetCorrectField[] = "sheet_correct";
inline constexpr char kSheetTimeField[] = "sheet_time";
inline constexpr char kSheetDoneOnField[] = "sheet_done_on";
struct SheetScoreReading {
  SheetScore score;
  std::string done_on;
};
std::variant<SheetScoreReading, Refusal> read_sheet_score(const std::multimap<std::string, std::string>& fields,
                                                          std::string_view today);
// The form's field of a refusal of WorksheetService::save_sheet_score.
std::string sheet_score_field(std::string_view refused_field);

// Why `text` cannot be the day a sheet was done, `today` or before, as YYYY-MM-DD; empty when it can.
std::string done_on_problem(std::string_view text, std::string_view today);

// A download name made of the class's name that any file system and header takes: its ASCII
// letters and digits, each run of anything else as one '-', as "class-Year-3-Oak".
std::string class_file_stem(std::string_view class_name);

}  // namespace sumforge
