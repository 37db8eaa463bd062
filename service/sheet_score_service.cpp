// The scores form's sheet named as the paper names it: by the code printed on it, or by its sheet
// number, narrowed as `sumforge score` narrows it, to the class's sheets printed by the day done.
#include <algorithm>
#include <charconv>
#include <ctime>

#include "journal/names.h"
#include "journal/sheet_code.h"
#include "runtime/calendar_day.h"
#include "service/engine_service.h"
#include "service/journal_access.h"

namespace sumforge {
namespace {

std::optional<int> sheet_number_of(std::string_view text) {
  int number = -1;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || failure != std::errc() || end != text.data() + text.size() || number < 0 || number > 999) {
    return std::nullopt;
  }
  return number;
}

std::string printed_day(const JournalEntry& entry) { return local_date_time(entry.set.time).substr(0, 10); }

}  // namespace

std::variant<SavedSheetScore, Refusal> EngineWorksheetService::save_sheet_score(const std::string& class_name,
                                                                                const Viewer& viewer,
                                                                                const SheetScore& score,
                                                                                const std::string& done_on) {
  std::optional<Journal> journal = own_journal();
  if (!journal) return Refusal{"sheet", "the journal is off: no score can be kept"};
  const std::optional<ClassList> list = visible_class(*journal, class_name, viewer);
  if (!list) return Refusal{"", "no class " + class_name + " is kept"};
  if (!calendar_day(done_on) || done_on > local_today()) {
    return Refusal{"done_on", "done on " + done_on + ": a day as YYYY-MM-DD, not one still to come"};
  }
  const std::optional<std::string> code = sheet_code_of(score.sheet);
  const std::optional<int> number = code ? std::nullopt : sheet_number_of(score.sheet);
  if (!code && !number) {
    return Refusal{"sheet", "the code printed on the sheet (" + std::to_string(kSheetCodeLength) + " of " +
                                std::string(kSheetCodeSymbols) + ") or its sheet number, 0 to 999"};
  }
  JournalFilter filter;
  filter.code = code;
  filter.sheet = number;
  filter.newest_first = true;
  // Only this class's pupils' sheets; by number, only those printed by the day they were done.
  std::vector<std::pair<JournalEntry, std::string>> found;
  for (const JournalEntry& entry : journal->list(filter)) {
    const std::optional<PupilLink> pupil = journal->pupil_of_set(entry.id);
    if (!pupil || !same_name(pupil->class_name, list->name)) continue;
    if (number && printed_day(entry) > done_on) continue;
    found.emplace_back(entry, pupil->pupil);
  }
  if (found.empty()) {
    return Refusal{"sheet", code ? "no sheet of this class has code " + *code
                                 : "no sheet of this class with number " + std::to_string(*number) +
                                       " was printed on or before " + done_on};
  }
  if (found.size() > 1) {
    std::string choices;
    for (const auto& [entry, pupil] : found) {
      choices += (choices.empty() ? "" : "; ") + entry.set.code + " for " + pupil + ", printed " + printed_day(entry);
    }
    return Refusal{"sheet", std::to_string(found.size()) + " sheets of this class printed on or before " + done_on +
                                " have number " + std::to_string(*number) + ": type the code printed on it (" +
                                choices + ")"};
  }
  const auto& [listed, pupil] = found.front();
  const std::optional<JournalEntry> entry = journal->get(listed.id);
  if (!entry || (!entry->set.finished && entry->set.key_offset >= entry->set.printed.size())) {
    return Refusal{"sheet", "only part of this sheet was printed"};
  }
  const int problems = entry->set.parameters.problem_count;
  if (score.correct < 0 || score.correct > problems) {
    return Refusal{"correct", "0 to " + std::to_string(problems) + ": the sheet's problems"};
  }
  if (done_on < printed_day(*entry)) {
    return Refusal{"done_on", "done on " + done_on + ", but the sheet was printed on " + printed_day(*entry)};
  }
  journal->set_score({entry->id, score.correct, score.seconds, done_on, static_cast<std::int64_t>(std::time(nullptr))});
  return SavedSheetScore{static_cast<long>(entry->id), pupil, entry->set.sheet, score.correct, problems};
}

}  // namespace sumforge
