#include "service/pupil_sheets.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <set>

#include "catalogue/limits.h"
#include "journal/names.h"
#include "journal/names_on_sheets.h"
#include "practice/description_toml.h"
#include "practice/draw.h"
#include "practice/sheet_language.h"
#include "practice/tier_sheets.h"
#include "printout/practice_pages.h"
#include "runtime/ascii_case.h"
#include "runtime/runtime.h"
#include "service/class_set.h"
#include "service/class_set_order.h"
#include "service/practice_set.h"
#include "service/sheet_codes.h"

namespace sumforge {
namespace {

// Adds in unsigned arithmetic because signed overflow is undefined: a step past the largest 64-bit
// seed wraps to the smallest.
std::int64_t seed_after(std::int64_t first, std::int64_t steps) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(first) + static_cast<std::uint64_t>(steps));
}

// A pupil's print is the pupil's own, whatever size the tier's description has.
practice::Description in_print(practice::Description description, bool large) {
  description.size = large ? practice::PrintSize::large : practice::PrintSize::normal;
  return description;
}

// Draws the tiers' class sets one after another, each from the seed after the last one the tier
// before took. A tier's set skips the sheets whose numbers an earlier tier has: the pupils take
// the others, so that each sheet is still its tier's class set's sheet at its place. Returns the
// seeds used, [first, end).
std::int64_t draw_tiers(const PupilSheetOrder& order, const ClassList& list, const std::vector<const Pupil*>& pupils,
                        std::int64_t first, const StopAsked& stop, std::vector<PupilSheet>& sheets) {
  std::set<int> numbers_taken;
  std::int64_t next = first;
  for (const auto& [tier, description] : order.tiers) {
    std::vector<const Pupil*> of_tier;
    for (const Pupil* pupil : pupils) {
      if (pupil->tier == tier) of_tier.push_back(pupil);
    }
    if (of_tier.empty()) continue;
    practice::ClassSetHistory history;
    const std::int64_t tier_first = next;
    std::size_t placed = 0;
    for (int position = 0; placed < of_tier.size(); ++position) {
      if (position >= kCopies.high) throw RuntimeFault("the class's sheets cannot all have different sheet numbers");
      stop_here_if_asked(stop);
      practice::DrawnSheet drawn = practice::draw_sheet(description, seed_after(tier_first, position), history);
      if (!numbers_taken.insert(drawn.sheet_number).second) continue;
      const Pupil& pupil = *of_tier[placed++];
      practice::Description printed = in_print(description, pupil.large_print);
      drawn.size = printed.size;
      drawn.heading = order.owner_heading;
      drawn.pupil = name_on_sheet(pupil.name, static_cast<int>(&pupil - list.pupils.data()) + 1, order.names);
      drawn.pupil_class = order.class_name;
      sheets.push_back({pupil, std::move(printed), tier_first, position, std::move(drawn)});
      next = seed_after(tier_first, position + 1);
    }
  }
  return next;
}

std::string pdf_of(const std::vector<practice::DrawnSheet>& sheets, Paper paper, bool answers, const StopAsked& stop) {
  std::string pdf;
  std::string error;
  const BetweenPages between_pages = [&stop] { stop_here_if_asked(stop); };
  if (practice_pdf(sheets, {.paper = paper, .answers = answers}, pdf, error, between_pages) == RenderStatus::failed) {
    throw RuntimeFault("Practice sheets: " + error);
  }
  return pdf;
}

}  // namespace

// Only a missing preset gives none; a class without pupils gives an empty map. Pupils of one tier
// share an entry, as emplace leaves an existing one alone.
std::optional<TierDescriptions> preset_tiers(Journal* journal, std::string_view teacher, std::string_view preset,
                                             const ClassList& list) {
  const std::optional<ListedPreset> found = preset_named(journal, teacher, preset);
  if (!found) return std::nullopt;
  TierDescriptions tiers;
  for (const Pupil& pupil : list.pupils) tiers.emplace(pupil.tier, found->preset.description);
  return tiers;
}

std::variant<TierDescriptions, std::string> sheet_tiers(Journal* journal, std::string_view teacher,
                                                        std::string_view text, std::string_view source_name) {
  practice::TierSheetsReading reading = practice::read_tier_sheets(text, source_name);
  if (!reading.error.empty()) return reading.error;
  TierDescriptions tiers;
  for (auto& [tier, sheet] : reading.tiers) {
    // A tier either names a preset, looked up below, or carries its own description, which is
    // moved out of the reading.
    if (sheet.preset.empty()) {
      tiers.emplace(tier, std::move(sheet.description));
      continue;
    }
    const std::optional<ListedPreset> preset = preset_named(journal, teacher, sheet.preset);
    if (!preset) return "[tier." + tier + "]: preset " + sheet.preset + ": no such preset";
    tiers.emplace(tier, preset->preset.description);
  }
  return tiers;
}

std::optional<std::string> pupil_sheets_refusal(const PupilSheetOrder& order, const ClassList& list) {
  if (list.pupils.size() > static_cast<std::size_t>(kCopies.high)) {
    return "a class set has " + catalogue::range_text(kCopies) + " sheets; class " + list.name + " has " +
           std::to_string(list.pupils.size()) + " pupils";
  }
  std::set<std::string> tiers;
  for (const Pupil& pupil : list.pupils) tiers.insert(pupil.tier);
  // Walks the class's tiers, not the order's, so a description for a tier without pupils is
  // ignored. The set sorts them as text, so tier 10 is checked before tier 2, and the first fault
  // found is the one reported.
  for (const std::string& tier : tiers) {
    const auto found = order.tiers.find(tier);
    if (found == order.tiers.end()) return "tier " + tier + " of class " + list.name + " has no sheet";
    if (std::optional<std::string> refused = practice::refusal(found->second)) return "tier " + tier + ": " + *refused;
  }
  return std::nullopt;
}

SetSize pupil_sheets_size(const PupilSheetOrder& order, const ClassList& list) {
  // Sheets of one tier in one print lay out alike: one of each is laid out.
  std::map<std::pair<std::string, bool>, std::int64_t> pupils_of;
  for (const Pupil& pupil : list.pupils) ++pupils_of[{pupil.tier, pupil.large_print}];
  SetSize size;
  for (const auto& [kind, pupils] : pupils_of) {
    const auto tier = order.tiers.find(kind.first);
    if (tier == order.tiers.end()) continue;
    size.problems += pupils * listed_parameters(tier->second).problem_count;
    size.pages += pupils * sheet_pages(in_print(tier->second, kind.second), false, order.paper, order.seed.value_or(0));
  }
  return size;
}

DrawnPupilSheets draw_pupil_sheets(const PupilSheetOrder& order, const ClassList& list, std::int64_t first,
                                   const StopAsked& stop) {
  std::vector<const Pupil*> pupils;
  // Drawn in an order no locale changes, so that a set number gives each pupil the same sheet
  // wherever it is made again.
  for (const Pupil& pupil : list.pupils) pupils.push_back(&pupil);
  std::sort(pupils.begin(), pupils.end(),
            [](const Pupil* one, const Pupil* other) { return ascii_lowered(one->name) < ascii_lowered(other->name); });
  DrawnPupilSheets drawn;
  drawn.first = first;
  drawn.end = draw_tiers(order, list, pupils, first, stop, drawn.sheets);
  // Printed by name, as a person of the locale lists them.
  NameOrder::of_process().sort(drawn.sheets,
                               [](const PupilSheet& sheet) -> const std::string& { return sheet.pupil.name; });
  return drawn;
}

bool seeds_fresh(const DrawnPupilSheets& drawn, Journal* journal) {
  return !journal || journal->seeds_printed(drawn.first, drawn.end - 1).empty();
}

std::int64_t next_fresh_start(const DrawnPupilSheets& drawn) {
  return drawn.end > kFreshSeedsHigh - kCopies.high * 4 ? kFreshSeedsLow : drawn.end;
}

PupilSheets typeset_pupil_sheets(const PupilSheetOrder& order, DrawnPupilSheets drawn, const StopAsked& stop,
                                 const std::vector<std::string>& codes) {
  PupilSheets made;
  made.sheets = std::move(drawn.sheets);
  const std::vector<std::string> random_codes =
      codes.size() < made.sheets.size() ? fresh_sheet_codes(made.sheets.size(), nullptr) : std::vector<std::string>{};
  std::vector<practice::DrawnSheet> sheets;
  for (std::size_t index = 0; index < made.sheets.size(); ++index) {
    made.sheets[index].sheet.code = index < codes.size() ? codes[index] : random_codes[index];
    sheets.push_back(made.sheets[index].sheet);
  }
  made.pupils_pdf = pdf_of(sheets, order.paper, false, stop);
  made.keys_pdf = pdf_of(sheets, order.paper, true, stop);
  return made;
}

void write_tiers_in(practice::Language language, TierDescriptions& tiers) {
  for (auto& [tier, description] : tiers) {
    description.language = language;
    if (!description.decimal) description.decimal = practice::language_decimal_mark(language);
  }
}

PupilSheets make_pupil_sheets(const PupilSheetOrder& order, const ClassList& list, Journal* journal) {
  DrawnPupilSheets drawn;
  if (order.seed) {
    drawn = draw_pupil_sheets(order, list, *order.seed);
  } else {
    // Fresh seeds: a run of them that the journal has never printed, so that no sheet is one made before.
    drawn = draw_pupil_sheets(order, list, random_fresh_start());
    while (!seeds_fresh(drawn, journal)) drawn = draw_pupil_sheets(order, list, next_fresh_start(drawn));
  }
  const std::vector<std::string> codes = fresh_sheet_codes(drawn.sheets.size(), journal);
  return typeset_pupil_sheets(order, std::move(drawn), {}, codes);
}

std::vector<std::int64_t> journal_pupil_sheets(Journal& journal, const PupilSheetOrder& order,
                                               const PupilSheets& sheets, const std::string& destination) {
  std::vector<PrintedSet> rows;
  std::vector<std::string> pupils;
  for (const PupilSheet& sheet : sheets.sheets) {
    PrintedSet& row = rows.emplace_back();
    row.time = std::time(nullptr);
    row.program = std::string(catalogue::kPracticeProgram);
    row.parameters = listed_parameters(sheet.description);
    row.seed = seed_after(sheet.first_seed, sheet.position);
    row.sheet = sheet.sheet.sheet_number;
    row.code = sheet.sheet.code;
    row.owner = order.owner_heading;
    row.destination = destination;
    row.teacher = order.teacher;
    row.practice = PracticeSheetSource{.description = practice::description_toml(sheet.description),
                                       .first_seed = sheet.first_seed,
                                       .position = sheet.position,
                                       .paper = order.paper == Paper::a4 ? "a4" : "letter",
                                       .compact_key = false};
    pupils.push_back(sheet.pupil.name);
  }
  return journal.add_for_pupils(rows, order.class_name, pupils);
}

std::optional<ReprintedPupilSheet> reprint_latest_of_pupil(Journal& journal, std::string_view pupil, SetPart part) {
  std::optional<std::int64_t> latest;
  for (const ClassSummary& summary : journal.classes()) {
    const std::vector<std::int64_t> ids = journal.sets_of_pupil(summary.name, pupil);
    if (!ids.empty() && (!latest || ids.front() > *latest)) latest = ids.front();
  }
  if (!latest) return std::nullopt;
  std::optional<JournalEntry> entry = journal.get(*latest);
  if (!entry) return std::nullopt;
  std::optional<JournaledSheet> journaled = journaled_sheet(entry->set);
  if (!journaled) throw RuntimeFault("set " + std::to_string(*latest) + " is no practice sheet");
  std::optional<PupilLink> link = journal.pupil_of_set(*latest);
  journaled->sheet.pupil = link ? link->on_sheet : std::string(pupil);
  if (link) journaled->sheet.pupil_class = link->class_name;
  return ReprintedPupilSheet{*latest, journaled->sheet.sheet_number, practice_part_pdf(*journaled, part)};
}

}  // namespace sumforge
