#include "service/engine_service.h"

#include <algorithm>
#include <ctime>
#include <tuple>
#include <utility>

#include "journal/teacher_accounts.h"
#include "practice/description_toml.h"
#include "printout/page_renderer.h"
#include "printout/practice_paper.h"
#include "printout/printer_stream.h"
#include "printout/progress_chart.h"
#include "runtime/calendar_day.h"
#include "runtime/cp437.h"
#include "runtime/runtime.h"
#include "service/class_set.h"
#include "service/journal_fallback.h"
#include "service/made_together.h"
#include "service/printed_part.h"
#include "service/pupil_sheets.h"
#include "service/sheet_codes.h"
#include "service/visibility.h"

namespace sumforge {
namespace {

// Stored as the destination of each set journaled here.
constexpr char kDestination[] = "sumforge serve";

// A set as the page's list names it: "whole divide"; "practice: Mixed review" with its title.
std::string set_label(const PrintedSet& set) {
  if (!set.practice) return catalogue::set_label(set.program, set.parameters.operation);
  // The journal keeps a practice set's description as text, so its title has to be read out of it
  // again. A description that cannot be read, or has no title, gives plain "practice".
  const practice::DescriptionReading reading = practice::read_description(set.practice->description, "the journal");
  const std::string title = reading.description ? reading.description->title : "";
  return title.empty() ? "practice" : "practice: " + title;
}

std::string pdf_of(const std::string& stream, const std::string& paper, const std::string& title) {
  std::string pdf;
  std::string error;
  // A paper name that is not known falls back to letter rather than failing.
  const RenderStatus status =
      render_pdf_to_memory(parse_printer_stream(stream), paper_from_name(paper).value_or(Paper::letter), pdf, error,
                           {title});
  if (status == RenderStatus::failed) throw RuntimeFault("the PDF could not be made: " + error);
  return pdf;
}

}  // namespace

// A CDE.DAT that cannot be read is reported and leaves the heading empty, so the form still opens;
// a missing one gives an empty heading without a report.
ClassSetOrder EngineWorksheetService::defaults() {
  ClassSetOrder request;
  try {
    request.owner_heading = owner_heading_here();
  } catch (const RuntimeFault& fault) {
    report(std::string("CDE.DAT: ") + fault.what());
  }
  if (std::optional<std::string> paper = setting_("SUMFORGE_PAPER")) {
    // Puts the setting into the two spellings an order uses. An unknown name leaves the order's
    // own default, letter.
    if (std::optional<Paper> named = paper_from_name(*paper)) request.paper = *named == Paper::a4 ? "a4" : "letter";
  }
  return request;
}

// make() does not check the order again and looks up its program unchecked, so this has to be
// asked first.
std::optional<Refusal> EngineWorksheetService::check(const ClassSetOrder& request) const {
  return page_refusal(request);
}

MadeSet EngineWorksheetService::make(const ClassSetOrder& request, const std::string& teacher) {
  ClassSetOrder order = request;
  order.teacher = teacher;
  // One connection for the server's writes, opened once and taken in turn: opening checks the file
  // anew. It chooses the seeds, and then journals the sets.
  const SeedsAhead ahead = seeds_ahead(order, random_fresh_start());
  std::vector<std::int64_t> seeds;
  if (!journal_file(setting_)) {
    seeds = fresh_seeds(order, nullptr, ahead);
  } else if (const std::string fault = written_together(
                 [&](Journal& journal) { seeds = fresh_seeds(order, &journal, ahead); }, false);
             !fault.empty()) {
    report("the seeds are chosen without the journal: " + fault);
    seeds = fresh_seeds(order, nullptr, ahead);
  }
  const std::vector<ClassSetSheet> sheets = make_class_set(order, seeds);
  const ClassSetStreams streams = class_set_streams(sheets, true);
  MadeSet made;
  made.pupils_pdf = pdf_of(streams.worksheets, request.paper, class_set_title(order, sheets));
  made.keys_pdf = pdf_of(streams.keys, request.paper, class_set_title(order, sheets, "ANSWER KEY"));
  for (const ClassSetSheet& sheet : sheets) made.sheet_numbers.push_back(sheet.set.sheet_number);
  if (!journal_file(setting_)) return made;
  journal_made(made, "sets are made", [&](Journal& journal) { journal_class_set(journal, order, sheets, kDestination); });
  return made;
}

PracticeOrder EngineWorksheetService::practice_defaults() {
  PracticeOrder order;
  // The form begins with one section to fill in.
  order.description.sections.emplace_back();
  // CDE.DAT's heading is in code page 437, while a practice order holds UTF-8.
  order.owner_heading = cp437_to_utf8(defaults().owner_heading);
  try {
    order.paper = practice_paper(setting_("SUMFORGE_PAPER"));
  } catch (const RuntimeFault& fault) {
    report(std::string("SUMFORGE_PAPER: ") + fault.what());
  }
  return order;
}

std::optional<std::string> EngineWorksheetService::practice_check(const PracticeOrder& order) const {
  return practice_refusal(order);
}

std::int64_t EngineWorksheetService::practice_seed(const PracticeOrder& order) {
  PracticeOrder fresh = order;
  fresh.seed.reset();
  fresh.previewed_seed.reset();
  try {
    std::optional<Journal> journal = own_journal();
    return practice_first_seed(fresh, journal ? &*journal : nullptr);
  } catch (const JournalError& fault) {
    report(std::string("the seeds are chosen without the journal: ") + fault.what());
  }
  return practice_first_seed(fresh, nullptr);
}

std::string EngineWorksheetService::practice_preview(const PracticeOrder& order, double dpi) {
  return practice_preview_png(order, dpi);
}

std::variant<MadeSet, Refusal> EngineWorksheetService::make_practice(const PracticeOrder& order,
                                                                     const std::string& teacher,
                                                                     const StopAsked& stop) {
  PracticeOrder asked = order;
  asked.teacher = teacher;
  // As for the other sets: the writes' connection, taken in turn, chooses the seeds and journals
  // the sheets; a journal that fails leaves the sheets made, and not to reprint.
  std::int64_t first = 0;
  std::vector<std::string> codes;
  {
    std::lock_guard lock(journal_mutex_);
    std::tie(first, codes) = with_journal_or_without(
        writes_journal(),
        [&](Journal* chosen_in) {
          return std::pair(practice_first_seed(asked, chosen_in),
                           fresh_sheet_codes(static_cast<std::size_t>(asked.copies), chosen_in));
        },
        [this](const JournalError& fault) { journal_failed_at_seeds(fault); });
  }
  // Sized by its own sheet 1, whose layout the typesetting then takes.
  DrawnPracticeSet drawn = draw_practice_sheets(asked, first, stop, codes);
  if (std::optional<std::string> refused = page_size_refusal(drawn.size, "sumforge make practice")) {
    return Refusal{"copies", *refused};
  }
  const PracticeSet set = typeset_practice_set(asked, std::move(drawn), stop);
  MadeSet made;
  made.pupils_pdf = set.pupils_pdf;
  made.keys_pdf = set.keys_pdf;
  for (const practice::DrawnSheet& sheet : set.sheets) made.sheet_numbers.push_back(sheet.sheet_number);
  if (!journal_file(setting_)) return made;
  stop_here_if_asked(stop);
  journal_made(made, "sets are made", [&](Journal& journal) { journal_practice_set(journal, asked, set, kDestination); });
  return made;
}

std::vector<ListedPreset> EngineWorksheetService::practice_presets(const Viewer& teacher) {
  try {
    if (std::optional<std::filesystem::path> file = journal_file(setting_)) {
      // A connection for this call alone, so listing presets does not wait for sets being made.
      Journal journal(*file);
      return presets(&journal, teacher.value_or(""));
    }
  } catch (const JournalError& fault) {
    // The shipped presets serve all the same.
    report(std::string("the teachers' own presets cannot be read: ") + fault.what());
  }
  // Reached both when the journal is off and after a failure, and gives the presets that need no
  // journal.
  return presets(nullptr, teacher.value_or(""));
}

void EngineWorksheetService::journal_failed_at_seeds(const JournalError& fault) {
  report(std::string("the seeds are chosen without the journal: ") + fault.what());
  journal_.reset();
}

struct EngineWorksheetService::WaitingWrite {
  std::function<void(Journal&)> write;
  bool flushed = true;  // false: a reservation, which needs no flush of its own
  std::string fault = {};  // empty: written
  bool done = false;
};

void EngineWorksheetService::journal_made(MadeSet& made, std::string_view what,
                                          std::function<void(Journal&)> journal_them) {
  const std::string fault = written_together(std::move(journal_them));
  if (!fault.empty()) {
    // The sheets are made all the same; the page says that they cannot be reprinted.
    made.journaled = false;
    report(not_journaled_notice(what, fault));
  }
}

std::string EngineWorksheetService::written_together(std::function<void(Journal&)> write, bool flushed) {
  WaitingWrite mine{.write = std::move(write), .flushed = flushed};
  std::unique_lock waiting(waiting_mutex_);
  waiting_.push_back(&mine);
  while (!mine.done) {
    if (committing_) {
      written_.wait(waiting);
      continue;
    }
    committing_ = true;
    const std::vector<WaitingWrite*> taken = std::exchange(waiting_, {});
    waiting.unlock();
    write_waiting(taken);
    waiting.lock();
    for (WaitingWrite* taken_write : taken) taken_write->done = true;
    committing_ = false;
    written_.notify_all();
  }
  return mine.fault;
}

void EngineWorksheetService::write_waiting(const std::vector<WaitingWrite*>& writes) {
  std::lock_guard lock(journal_mutex_);
  std::vector<std::string> faults;
  try {
    Journal* journal = writes_journal();
    if (!journal) throw JournalError(journal_fault_);
    std::vector<std::function<void(Journal&)>> together;
    bool flushed = false;
    for (const WaitingWrite* write : writes) {
      together.push_back(write->write);
      flushed = flushed || write->flushed;
    }
    faults = journal->write_together(together, flushed);
  } catch (const std::exception& fault) {
    // Every request waits on this commit: whatever fails, each is told.
    faults.assign(writes.size(), fault.what());
  }
  bool failed = false;
  for (std::size_t index = 0; index < writes.size(); ++index) {
    writes[index]->fault = faults[index];
    failed = failed || !faults[index].empty();
  }
  // Opened anew for the next writes.
  if (failed) journal_.reset();
}

// Call it with journal_mutex_ held. Null has two meanings: the journal is off, or it could not be
// opened, and only then is journal_fault_ set. Callers tell them apart with journal_file().
Journal* EngineWorksheetService::writes_journal() {
  if (journal_) return journal_.get();
  const std::optional<std::filesystem::path> file = journal_file(setting_);
  if (!file) return nullptr;
  try {
    journal_ = std::make_unique<Journal>(*file);
  } catch (const JournalError& fault) {
    journal_fault_ = fault.what();
    return nullptr;
  }
  return journal_.get();
}

// Empty only when the journal is off; a journal that cannot be opened throws JournalError to the
// caller.
std::optional<Journal> EngineWorksheetService::own_journal() {
  std::optional<std::filesystem::path> file = journal_file(setting_);
  if (!file) return std::nullopt;
  return std::optional<Journal>(std::in_place, *file);
}

std::optional<ClassList> EngineWorksheetService::visible_class(Journal& journal, const std::string& name,
                                                              const Viewer& viewer) {
  const std::optional<std::string> teacher = journal.class_teacher(name);
  if (!teacher || !visible_to(viewer, *teacher, Holds::pupils)) return std::nullopt;
  return journal.class_list(name);
}

Paper EngineWorksheetService::practice_paper_here() {
  try {
    return practice_paper(setting_("SUMFORGE_PAPER"));
  } catch (const RuntimeFault& fault) {
    // A setting that cannot be used is reported, and letter is used in its place.
    report(std::string("SUMFORGE_PAPER: ") + fault.what());
  }
  return Paper::letter;
}

std::vector<ListedClass> EngineWorksheetService::classes(const Viewer& viewer) {
  std::vector<ListedClass> listed;
  std::optional<Journal> journal = own_journal();
  if (!journal) return listed;
  for (const ClassSummary& summary : journal->classes()) {
    if (!visible_to(viewer, summary.teacher, Holds::pupils)) continue;
    listed.push_back({summary.name, local_date_time(summary.added_at), summary.pupils});
  }
  return listed;
}

std::optional<ClassList> EngineWorksheetService::class_list(const std::string& name, const Viewer& viewer) {
  std::optional<Journal> journal = own_journal();
  if (!journal) return std::nullopt;
  return visible_class(*journal, name, viewer);
}

ClassImport EngineWorksheetService::import_class(const ClassList& list, bool replace, const Viewer& viewer) {
  std::optional<Journal> journal = own_journal();
  // An import has nowhere to go without a journal, so this throws, where the reading methods
  // return an empty result.
  if (!journal) throw JournalError("the journal is off (SUMFORGE_JOURNAL=off): no class list can be kept");
  switch (journal->add_own_class(list, viewer.value_or(""), replace, std::time(nullptr))) {
    case OwnClassAdding::added:
      return ClassImport::added;
    case OwnClassAdding::replaced:
      return ClassImport::replaced;
    case OwnClassAdding::kept_already:
      return ClassImport::kept_already;
    case OwnClassAdding::not_theirs:
      // Another teacher has a class of this name. The page learns only that the name is taken.
      break;
  }
  return ClassImport::name_taken;
}

std::variant<MadeSet, Refusal> EngineWorksheetService::make_class_sheets(const ClassSheetsRequest& request,
                                                                         const Viewer& viewer, const StopAsked& stop) {
  std::optional<Journal> journal = own_journal();
  if (!journal) return Refusal{"", "the journal is off (SUMFORGE_JOURNAL=off), and it keeps the class lists"};
  const std::optional<ClassList> list = visible_class(*journal, request.class_name, viewer);
  if (!list) return Refusal{"", "no class " + request.class_name + " is kept"};
  PupilSheetOrder order;
  order.class_name = list->name;
  order.names = journal->class_names(list->name).value_or(NamesOnSheets::full);
  order.teacher = viewer.value_or("");
  order.seed = request.seed;
  order.paper = practice_paper_here();
  order.owner_heading = cp437_to_utf8(defaults().owner_heading);
  if (!request.preset.empty()) {
    std::optional<TierDescriptions> tiers = preset_tiers(&*journal, order.teacher, request.preset, *list);
    if (!tiers) return Refusal{"preset", "no preset " + request.preset + " here"};
    order.tiers = std::move(*tiers);
  } else {
    std::variant<TierDescriptions, std::string> tiers =
        sheet_tiers(&*journal, order.teacher, request.tiers_text, "the tiers' sheets");
    if (const std::string* error = std::get_if<std::string>(&tiers)) return Refusal{"tiers", *error};
    order.tiers = std::move(std::get<TierDescriptions>(tiers));
  }
  if (request.language) write_tiers_in(*request.language, order.tiers);
  if (std::optional<std::string> refused = pupil_sheets_refusal(order, *list)) {
    return Refusal{request.preset.empty() ? "tiers" : "preset", *refused};
  }
  if (std::optional<std::string> refused =
          page_size_refusal(pupil_sheets_size(order, *list), "sumforge make --class")) {
    return Refusal{request.preset.empty() ? "tiers" : "preset", *refused};
  }
  // The writes' connection, taken in turn, checks that the seeds are fresh and journals the sheets,
  // as for the other sets; the sheets are drawn and typeset outside it.
  DrawnPupilSheets drawn = draw_pupil_sheets(order, *list, order.seed.value_or(random_fresh_start()), stop);
  while (!order.seed) {
    {
      std::lock_guard lock(journal_mutex_);
      Journal* writes = writes_journal();
      if (seeds_fresh(drawn, writes ? writes : &*journal)) break;
    }
    drawn = draw_pupil_sheets(order, *list, next_fresh_start(drawn), stop);
  }
  std::vector<std::string> codes;
  {
    std::lock_guard lock(journal_mutex_);
    try {
      codes = fresh_sheet_codes(drawn.sheets.size(), writes_journal());
    } catch (const JournalError& fault) {
      report(std::string("the codes are drawn without the journal: ") + fault.what());
      journal_.reset();
    }
  }
  PupilSheets sheets = typeset_pupil_sheets(order, std::move(drawn), stop, codes);
  MadeSet made;
  made.pupils_pdf = std::move(sheets.pupils_pdf);
  made.keys_pdf = std::move(sheets.keys_pdf);
  made.class_name = list->name;
  for (const PupilSheet& sheet : sheets.sheets) made.sheet_numbers.push_back(sheet.sheet.sheet_number);
  stop_here_if_asked(stop);
  journal_made(made, "sheets are made", [&](Journal& journal) { journal_pupil_sheets(journal, order, sheets, kDestination); });
  return made;
}

std::optional<std::vector<PupilNewestSheet>> EngineWorksheetService::class_sheets(const std::string& name,
                                                                                  const Viewer& viewer) {
  std::optional<Journal> journal = own_journal();
  if (!journal) return std::nullopt;
  std::optional<ClassList> list = visible_class(*journal, name, viewer);
  if (!list) return std::nullopt;
  std::vector<PupilNewestSheet> sheets;
  for (const Pupil& pupil : list->pupils) {
    // Each pupil of the list gets a row, in the list's order. One without a sheet keeps an empty
    // set_id, and one whose sheet has no score yet keeps the score fields unset.
    PupilNewestSheet sheet{pupil};
    const std::vector<std::int64_t> ids = journal->sets_of_pupil(list->name, pupil.name);
    if (!ids.empty()) {
      if (std::optional<JournalEntry> entry = journal->get(ids.front())) {
        sheet.set_id = static_cast<long>(entry->id);
        sheet.sheet = entry->set.sheet;
        // save_scores() later uses this count as the highest score the sheet allows.
        sheet.problems = entry->set.parameters.problem_count;
        if (std::optional<Score> score = journal->score_of(entry->id)) {
          sheet.correct = score->correct;
          sheet.seconds = score->seconds;
        }
      }
    }
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

// Returns nothing when all scores are kept, otherwise the first refusal: the set's ID and a
// message, with ID 0 when the class or the day is at fault. Scores are gathered first and stored
// by one call at the end, so a single refused entry means that none of them is stored.
std::optional<std::pair<long, std::string>> EngineWorksheetService::save_scores(
    const std::string& class_name, const Viewer& viewer, const std::vector<EnteredScore>& scores,
    const std::string& done_on) {
  const std::optional<std::vector<PupilNewestSheet>> sheets = class_sheets(class_name, viewer);
  if (!sheets) return std::pair<long, std::string>{0, "no class " + class_name + " is kept"};
  // The days are compared as text, which matches calendar order because year, month and day have
  // fixed widths and come in that order. The check by calendar_day() comes first for that reason.
  if (!calendar_day(done_on) || done_on > local_today()) {
    return std::pair<long, std::string>{0, "done on " + done_on + ": a day as YYYY-MM-DD, not one still to come"};
  }
  const std::time_t now = std::time(nullptr);
  std::optional<Journal> journal = own_journal();
  std::vector<Score> kept;
  for (const EnteredScore& entered : scores) {
    // Looks only among the sheets class_sheets() gave, one for each pupil, so an older sheet or
    // one of another class is refused. Pupils without a sheet hold no ID and so cannot match.
    auto sheet = std::ranges::find(*sheets, std::optional<long>(entered.set_id), &PupilNewestSheet::set_id);
    if (sheet == sheets->end() || !journal) {
      return std::pair<long, std::string>{entered.set_id, "not a sheet of this class"};
    }
    // As score refuses it: a sheet whose worksheet was only part printed has no score.
    std::optional<JournalEntry> entry = journal->get(entered.set_id);
    // The key begins where the worksheet ends, so an unfinished print counts only if it got as far
    // as the key. With 900 bytes printed, a key offset of 900 is refused and one of 700 is
    // accepted.
    if (!entry || (!entry->set.finished && entry->set.key_offset >= entry->set.printed.size())) {
      return std::pair<long, std::string>{entered.set_id, "only part of this sheet was printed"};
    }
    // Both ends are allowed: a sheet of 24 problems takes 0 to 24.
    if (entered.correct < 0 || entered.correct > sheet->problems) {
      return std::pair<long, std::string>{entered.set_id,
                                          "0 to " + std::to_string(sheet->problems) + ": the sheet's problems"};
    }
    // As score --on refuses it: no sheet is done before it was printed.
    const std::string printed_on = local_date_time(entry->set.time).substr(0, 10);
    // A sheet done on the day it was printed is accepted.
    if (done_on < printed_on) {
      return std::pair<long, std::string>{entered.set_id, "done on " + done_on + ", but printed on " + printed_on};
    }
    // All scores of one call carry the same time of entry.
    kept.push_back({entered.set_id, entered.correct, entered.seconds, done_on, static_cast<std::int64_t>(now)});
  }
  if (journal) journal->set_scores(kept);
  return std::nullopt;
}

std::optional<std::string> EngineWorksheetService::class_progress_pdf(const std::string& name, const Viewer& viewer) {
  std::optional<Journal> journal = own_journal();
  if (!journal) return std::nullopt;
  std::optional<ClassList> list = visible_class(*journal, name, viewer);
  if (!list) return std::nullopt;
  ProgressCharts charts{"Class " + list->name + ": correct over the weeks", {}};
  for (const PupilProgress& pupil : journal->progress(list->name)) {
    // A pupil with no scored sheets still gets a chart, with no points on it.
    PupilChart chart{pupil.pupil.name,
                     "tier " + pupil.pupil.tier + (pupil.pupil.large_print ? ", large print" : ""), {}};
    for (const ScoredSheet& scored : pupil.scores) {
      // Each point carries its own sheet's problem count, since sheets may differ in length.
      chart.points.push_back({scored.score.done_on, scored.score.correct, scored.problems});
    }
    charts.pupils.push_back(std::move(chart));
  }
  return progress_charts_pdf(charts, practice_paper_here());
}

std::vector<RecentSet> EngineWorksheetService::sets(const SetQuery& query) {
  std::vector<RecentSet> listed;
  try {
    std::optional<std::filesystem::path> file = journal_file(setting_);
    if (!file) return listed;
    Journal journal(*file);
    JournalFilter filter;
    filter.sheet = query.sheet;
    filter.last = query.count;
    filter.teacher = query.teacher;
    filter.offset = query.offset;
    filter.newest_first = true;
    for (const MadeTogether& together : journal.made_together(filter)) {
      const JournalEntry& first = together.entries.front();
      RecentSet& row = listed.emplace_back(RecentSet{static_cast<long>(first.id), local_date_time(first.set.time),
                                                     set_label(first.set), first.set.parameters, first.set.sheet});
      for (const JournalEntry& entry : together.entries) {
        row.sheet_numbers.push_back(entry.set.sheet);
        row.sheet_ids.push_back(static_cast<long>(entry.id));
      }
      row.answered_on_screen = first.set.practice.has_value();
      const std::optional<std::string> class_name = class_of_set(journal, together);
      if (!class_name) continue;
      row.class_name = *class_name;
      // Pupils' names stay with their class's teacher.
      if (!visible_to(query.teacher, journal.class_teacher(*class_name).value_or(""), Holds::pupils)) continue;
      for (const JournalEntry& entry : together.entries) {
        const std::optional<PupilLink> pupil = journal.pupil_of_set(entry.id);
        row.pupils.push_back(pupil ? pupil->pupil : "");
      }
    }
  } catch (const JournalError& fault) {
    // The form still serves, and the list says that the journal cannot be read.
    report(fault.what());
    throw;
  }
  return listed;
}

Reprinted EngineWorksheetService::reprint(long id, bool key, const Viewer& viewer) {
  std::optional<std::filesystem::path> file = journal_file(setting_);
  if (!file) return {};
  Journal journal(*file);
  std::optional<JournalEntry> entry = journal.get(id);
  if (!entry) return {};
  // A sheet made for a pupil prints their name and class again, as the command's reprint does: it
  // shows as their class does.
  const std::optional<PupilLink> pupil = journal.pupil_of_set(id);
  const std::string owner = pupil ? journal.class_teacher(pupil->class_name).value_or("") : entry->set.teacher;
  // Another teacher's set is as unknown as one never made.
  if (!visible_to(viewer, entry->set.teacher) || !visible_to(viewer, owner, pupil ? Holds::pupils : Holds::sheets)) {
    return {};
  }
  const PrintedSet& set = entry->set;
  if (std::optional<JournaledSheet> practice_sheet = journaled_sheet(set)) {
    if (pupil) {
      practice_sheet->sheet.pupil = pupil->on_sheet;
      practice_sheet->sheet.pupil_class = pupil->class_name;
    }
    return {Reprinted::Outcome::done, practice_part_pdf(*practice_sheet, key ? SetPart::key : SetPart::worksheet),
            set.sheet};
  }
  if (!part_printed_whole(set, key ? SetPart::key : SetPart::worksheet)) {
    return {Reprinted::Outcome::not_printed, "", set.sheet};
  }
  const std::string bytes =
      printed_part(set.printed, set.key_offset, key ? SetPart::key : SetPart::worksheet, Pitch::pica);
  const std::string title = reprinted_title(set, key);
  std::optional<std::string> paper = setting_("SUMFORGE_PAPER");
  return {Reprinted::Outcome::done, pdf_of(bytes, paper && paper_from_name(*paper) ? *paper : "letter", title),
          set.sheet};
}

Reprinted EngineWorksheetService::reprint_set(long id, bool keys, const Viewer& viewer) {
  std::optional<Journal> journal = own_journal();
  if (!journal) return {};
  const std::optional<MadeTogether> together = journal->made_together_with(id);
  // Another teacher's set is as unknown as one never made.
  if (!together || !visible_set(*journal, *together, viewer)) return {};
  const std::optional<std::string> paper = setting_("SUMFORGE_PAPER");
  const int first_sheet = together->entries.front().set.sheet;
  std::optional<std::string> pdf = made_together_pdf(*journal, *together, keys ? SetPart::key : SetPart::worksheet,
                                                     paper ? paper_from_name(*paper).value_or(Paper::letter) : Paper::letter);
  if (!pdf) return {Reprinted::Outcome::not_printed, "", first_sheet};
  return {Reprinted::Outcome::done, std::move(*pdf), first_sheet};
}

// The accounts are kept beside the journal, so with the journal off there are none and nobody can
// sign in.
std::optional<std::filesystem::path> EngineWorksheetService::teachers_file() {
  std::optional<std::filesystem::path> journal = journal_file(setting_);
  if (!journal) return std::nullopt;
  return teachers_file_beside(*journal);
}

bool EngineWorksheetService::has_teachers() {
  std::optional<std::filesystem::path> file = teachers_file();
  // Looks for the file before opening it, as the accounts are opened here only as an existing
  // file. No file means no teachers.
  if (!file || !TeacherAccounts::present(*file)) return false;
  return TeacherAccounts(*file, TeacherAccounts::Opening::existing).any();
}

std::optional<TeacherSignIn> EngineWorksheetService::sign_in(const std::string& teacher, const std::string& password) {
  std::optional<std::filesystem::path> file = teachers_file();
  if (!file || !TeacherAccounts::present(*file)) return std::nullopt;
  std::optional<SignedInTeacher> signed_in =
      TeacherAccounts(*file, TeacherAccounts::Opening::existing).check_password(teacher, password);
  if (!signed_in) return std::nullopt;
  return TeacherSignIn{std::move(signed_in->name), std::move(signed_in->stamp)};
}

std::optional<TeacherSignIn> EngineWorksheetService::vouched_sign_in(const std::string& teacher, bool may_add) {
  std::optional<std::filesystem::path> file = teachers_file();
  if (!file || !teacher_name_problem(teacher).empty()) return std::nullopt;
  if (!may_add && !TeacherAccounts::present(*file)) return std::nullopt;
  TeacherAccounts accounts(*file, may_add ? TeacherAccounts::Opening::make_missing : TeacherAccounts::Opening::existing);
  std::optional<std::string> account = accounts.account_name(teacher);
  if (!account && may_add) {
    // Added under the accounts' write lock: a second first sign-in at once finds the first's account.
    accounts.add_without_password(teacher);
    account = accounts.account_name(teacher);
  }
  if (!account) return std::nullopt;
  std::optional<std::string> stamp = accounts.stamp(*account);
  if (!stamp) return std::nullopt;
  return TeacherSignIn{std::move(*account), std::move(*stamp)};
}

std::optional<std::string> EngineWorksheetService::teacher_stamp(const std::string& teacher) {
  std::optional<std::filesystem::path> file = teachers_file();
  if (!file || !TeacherAccounts::present(*file)) return std::nullopt;
  return TeacherAccounts(*file, TeacherAccounts::Opening::existing).stamp(teacher);
}

void EngineWorksheetService::report(const std::string& line) {
  // A lock of its own keeps lines from requests running at once from mixing. It is separate from
  // journal_mutex_, which make() and the other makers still hold when they report a failure.
  std::lock_guard lock(errors_mutex_);
  // endl flushes, so the line is visible at once while the server goes on running.
  errors_ << "sumforge serve: " << line << std::endl;
}

}  // namespace sumforge
