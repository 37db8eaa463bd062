#include "runtime/ascii_case.h"
#include "service/practice_set.h"

#include <algorithm>
#include <ctime>

#include "practice/description_toml.h"
#include "practice/draw.h"
#include "printout/practice_pages.h"
#include "runtime/runtime.h"
#include "service/class_set.h"
#include "service/class_set_order.h"
#include "service/sheet_codes.h"

namespace sumforge {
namespace {

std::string_view paper_name(Paper paper) { return paper == Paper::a4 ? "a4" : "letter"; }

// Adds as unsigned, since signed overflow is undefined: the seed after the largest std::int64_t
// wraps to the smallest.
std::int64_t nth_seed(std::int64_t first, std::size_t index) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(first) + index);
}

// A first seed whose sheets' seeds, first + 0 to first + copies - 1, the journal has never printed.
std::int64_t fresh_first_seed(int copies, Journal* journal) {
  std::int64_t start = random_fresh_start();
  if (!journal) return start;
  // Tests whole blocks, one seed for each sheet: with 28 copies and a start of 100 it asks about
  // 100 to 127, then 128 to 155.
  while (!journal->seeds_printed(start, start + copies - 1).empty()) {
    start += copies;
    // Goes round to the low end, so that blocks below the random start are tried too.
    if (start > kFreshSeedsHigh) start = kFreshSeedsLow;
  }
  return start;
}

// Asks `stop` before each page.
BetweenPages between_pages(const StopAsked& stop) {
  if (!stop) return {};
  return [&stop] { stop_here_if_asked(stop); };
}

std::string pdf_of(const std::vector<practice::DrawnSheet>& sheets, Paper paper, KeyPages keys,
                   const StopAsked& stop = {}) {
  std::string pdf;
  std::string error;
  if (practice_set_pdf(sheets, {.paper = paper}, keys, pdf, error, between_pages(stop)) == RenderStatus::failed) {
    throw RuntimeFault("Practice sheets: " + error);
  }
  return pdf;
}

std::string keys_pdf_of(const std::vector<practice::DrawnSheet>& sheets, Paper paper, bool compact,
                        const StopAsked& stop = {}) {
  std::string pdf;
  std::string error;
  const RenderStatus status =
      compact ? compact_key_pdf(sheets, paper, pdf, error, between_pages(stop))
              : practice_pdf(sheets, {.paper = paper, .answers = true}, pdf, error, between_pages(stop));
  if (status == RenderStatus::failed) throw RuntimeFault("Practice sheets: " + error);
  return pdf;
}

KeyPages keys_following(bool compact) { return compact ? KeyPages::compact : KeyPages::each; }


bool by_grade(const ListedPreset& one, const ListedPreset& other) {
  return std::tuple(one.preset.curriculum, one.preset.grade, one.own, one.preset.name) <
         std::tuple(other.preset.curriculum, other.preset.grade, other.own, other.preset.name);
}

}  // namespace

WorksheetParameters listed_parameters(const practice::Description& description) {
  WorksheetParameters parameters;
  if (description.kind == practice::SheetKind::drill) {
    parameters.operation = description.drill.pool == practice::FactPool::times ? Operation::multiply : Operation::add;
    parameters.problem_count = description.drill.problems;
    return parameters;
  }
  const practice::Section& first = description.sections.front();
  // A section of a kind is listed under the operation its settings name, if they name one.
  const auto named = first.settings.find("operation");
  parameters.operation = !first.operations.empty() ? first.operations.front()
                         : named != first.settings.end()
                             ? frame::named_operation(named->second).value_or(Operation::add)
                             : Operation::add;
  if (first.kind.empty()) {
    parameters.first_digits = first.first.digits;
    parameters.second_digits = first.second.digits;
    parameters.decimal_places = first.places;
  }
  parameters.problem_count = 0;
  for (const practice::Section& section : description.sections) parameters.problem_count += section.problems;
  return parameters;
}

// The copies are checked first, so an order at fault in both ways is told about its copies.
std::optional<std::string> practice_refusal(const PracticeOrder& order) {
  if (order.copies < kCopies.low || order.copies > kCopies.high) {
    return "a class set has " + catalogue::range_text(kCopies) + " sheets, not " + std::to_string(order.copies);
  }
  return practice::refusal(order.description);
}

std::int64_t practice_first_seed(const PracticeOrder& order, Journal* journal) {
  if (order.seed) return *order.seed;
  if (const std::optional<std::int64_t> previewed = order.previewed_seed) {
    const std::int64_t last = static_cast<std::int64_t>(static_cast<std::uint64_t>(*previewed) + order.copies - 1);
    if (*previewed >= kFreshSeedsLow && last <= kFreshSeedsHigh &&
        (!journal || journal->seeds_printed(*previewed, last).empty())) {
      return *previewed;
    }
  }
  return fresh_first_seed(order.copies, journal);
}

PracticeSet draw_practice_set(const PracticeOrder& order, std::int64_t first, const StopAsked& stop,
                              const std::vector<std::string>& codes) {
  PracticeSet set;
  set.sheets = practice::draw_class_set(order.description, first, order.copies, [&stop] { stop_here_if_asked(stop); });
  const std::vector<std::string> random_codes =
      codes.size() < set.sheets.size() ? fresh_sheet_codes(set.sheets.size(), nullptr) : std::vector<std::string>{};
  for (std::size_t index = 0; index < set.sheets.size(); ++index) {
    set.sheets[index].heading = order.owner_heading;
    set.sheets[index].code = index < codes.size() ? codes[index] : random_codes[index];
    set.seeds.push_back(nth_seed(first, index));
  }
  if (order.keys_apart) {
    set.pupils_pdf = pdf_of(set.sheets, order.paper, KeyPages::none, stop);
    set.keys_pdf = keys_pdf_of(set.sheets, order.paper, order.compact_keys, stop);
  } else {
    set.pupils_pdf = pdf_of(set.sheets, order.paper, keys_following(order.compact_keys), stop);
  }
  return set;
}

PracticeSet make_practice_set(const PracticeOrder& order, Journal* journal) {
  const std::int64_t first = practice_first_seed(order, journal);
  return draw_practice_set(order, first, {}, fresh_sheet_codes(static_cast<std::size_t>(order.copies), journal));
}

SetSize practice_set_size(const PracticeOrder& order) {
  const std::int64_t copies = order.copies;
  return {copies * listed_parameters(order.description).problem_count,
          copies * sheet_pages(order.description, false, order.paper, order.seed.value_or(0))};
}

void journal_practice_set(Journal& journal, const PracticeOrder& order, const PracticeSet& set,
                          const std::string& destination) {
  const std::string description = practice::description_toml(order.description);
  const WorksheetParameters parameters = listed_parameters(order.description);
  std::vector<PrintedSet> rows;
  for (std::size_t index = 0; index < set.sheets.size(); ++index) {
    PrintedSet& row = rows.emplace_back();
    row.time = std::time(nullptr);
    row.program = std::string(catalogue::kPracticeProgram);
    row.parameters = parameters;
    row.seed = set.seeds[index];
    row.sheet = set.sheets[index].sheet_number;
    row.code = set.sheets[index].code;
    row.owner = order.owner_heading;
    row.destination = destination;
    row.teacher = order.teacher;
    row.practice = PracticeSheetSource{.description = description,
                                       .first_seed = set.seeds.front(),
                                       .position = static_cast<int>(index),
                                       .paper = std::string(paper_name(order.paper)),
                                       .compact_key = order.compact_keys};
  }
  journal.add_all(rows);
}

std::string practice_preview_png(const PracticeOrder& order, double dpi) {
  practice::ClassSetHistory history;
  practice::DrawnSheet sheet =
      practice::draw_sheet(order.description, order.seed.value_or(order.previewed_seed.value_or(0)), history);
  sheet.heading = order.owner_heading;
  std::string png;
  std::string error;
  if (practice_png(sheet, {.paper = order.paper}, dpi, png, error) == RenderStatus::failed) {
    throw RuntimeFault("Practice sheets: " + error);
  }
  return png;
}

std::optional<JournaledSheet> journaled_sheet(const PrintedSet& set) {
  if (!set.practice) return std::nullopt;
  const PracticeSheetSource& source = *set.practice;
  practice::DescriptionReading reading = practice::read_description(source.description, "the journal");
  if (!reading.description || practice::refusal(*reading.description) || source.position < 0 ||
      source.position >= kCopies.high) {
    throw JournalError("journal: a practice sheet is damaged" + (reading.error.empty() ? "" : ": " + reading.error));
  }
  JournaledSheet journaled;
  journaled.description = std::move(*reading.description);
  journaled.sheet = practice::draw_class_set(journaled.description, source.first_seed, source.position + 1).back();
  journaled.sheet.heading = set.owner;
  journaled.sheet.code = set.code;
  journaled.paper = paper_from_name(source.paper).value_or(Paper::letter);
  journaled.compact_key = source.compact_key;
  return journaled;
}

std::string practice_part_pdf(const JournaledSheet& sheet, SetPart part) {
  return practice_sheets_pdf({sheet.sheet}, sheet.paper, sheet.compact_key, part);
}

std::string practice_sheets_pdf(const std::vector<practice::DrawnSheet>& sheets, Paper paper, bool compact_key,
                                SetPart part) {
  switch (part) {
    case SetPart::worksheet:
      return pdf_of(sheets, paper, KeyPages::none);
    case SetPart::key:
      return keys_pdf_of(sheets, paper, compact_key);
    case SetPart::whole_set:
      break;
  }
  return pdf_of(sheets, paper, keys_following(compact_key));
}

std::vector<ListedPreset> presets(Journal* journal, std::string_view teacher) {
  std::vector<ListedPreset> listed;
  for (practice::Preset& preset : practice::shipped_presets()) listed.push_back({std::move(preset), false});
  if (journal) {
    for (const SavedPreset& saved : journal->saved_presets(teacher)) {
      practice::PresetReading reading = practice::read_preset(saved.text, saved.name);
      if (reading.preset) listed.push_back({std::move(*reading.preset), true});
    }
  }
  std::stable_sort(listed.begin(), listed.end(), by_grade);
  return listed;
}

// Searches the merged list, so a saved preset that no longer reads is not found, and without a
// journal only shipped names are.
std::optional<ListedPreset> preset_named(Journal* journal, std::string_view teacher, std::string_view name) {
  for (ListedPreset& preset : presets(journal, teacher)) {
    if (preset.preset.name == name) return std::move(preset);
  }
  return std::nullopt;
}

std::string saved_preset_problem(std::string_view name) {
  if (std::string problem = practice::preset_name_problem(name); !problem.empty()) return problem;
  for (const practice::PresetFile& file : practice::shipped_preset_files()) {
    // Told apart from a shipped preset by case alone, it would be taken for it.
    if (equal_ignoring_ascii_case(file.name, name)) return "a shipped preset has that name; save yours under another";
  }
  return {};
}

// Stores the preset as TOML text, which presets() parses again at each listing. The name is not
// checked here; saved_preset_problem does that.
void save_preset(Journal& journal, std::string_view teacher, const practice::Preset& preset, std::int64_t time) {
  journal.save_preset({std::string(teacher), preset.name, practice::preset_toml(preset), time});
}

}  // namespace sumforge
