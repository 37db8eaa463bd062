#include "serve/testing/fake_worksheet_service.h"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <stdexcept>

#include "printout/page_renderer.h"
#include "printout/practice_pages.h"
#include "printout/printer_stream.h"
#include "printout/progress_chart.h"
#include "runtime/ascii_case.h"
#include "service/class_set.h"
#include "service/pupil_export.h"
#include "service/pupil_sheets.h"
#include "service/visibility.h"

namespace sumforge::testing {
namespace {

constexpr int kProblemsOnAWorksheetPage = 12;
constexpr int kProblemsOnAKeyPage = 36;

// The caption a program of the exercise prints: "WHOLE NUMBER DIVISION", "DIVISION OF DECIMALS".
std::string caption(const ClassSetOrder& request) {
  // The text is taken to begin with a separator of three characters, which is cut off by its
  // length and not compared.
  std::string caption(frame::text_for(program_for(request).captions, request.parameters.operation));
  return caption.substr(std::string_view(" - ").size());
}

// Pages of one part of a set, each with its heading, the sheet number and the owner heading; the
// printer takes printable ASCII, so other bytes become '?'.
std::string part_stream(const std::string& heading, int sheet_number, const std::string& owner, int pages) {
  std::string printable = owner;
  for (char& c : printable) {
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
  }
  std::string stream;
  // Each page ends with a form feed, the last one too, so the streams of several copies can be
  // joined as they are. No pages give an empty stream.
  for (int page = 1; page <= pages; ++page) {
    stream += "\r\n" + printable + "\r\n";
    stream += heading + "    SHEET # " + std::to_string(sheet_number) + "\r\n";
    stream += "PAGE " + std::to_string(page) + " OF " + std::to_string(pages) + "\r\n\f";
  }
  return stream;
}

// The time is UTC. gmtime_r() fills a local struct, where gmtime() would share one among the
// request threads. The 19 characters and their terminator fit in the 32 bytes.
std::string now_text() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

// Names compare in any case of their ASCII letters, as the journal compares them.
bool same_name(std::string_view one, std::string_view other) { return equal_ignoring_ascii_case(one, other); }

}  // namespace

// The random seed makes sheet numbers differ between runs, so a test has to read them from the
// MadeSet rather than expect fixed ones.
FakeWorksheetService::FakeWorksheetService() : random_(std::random_device{}()) {}

ClassSetOrder FakeWorksheetService::defaults() {
  ClassSetOrder request;
  request.owner_heading = kFakeOwnerHeading;
  return request;
}

std::optional<Refusal> FakeWorksheetService::check(const ClassSetOrder& request) const { return page_refusal(request); }

// The hook and the fault come before anything is numbered or journaled, so a make that throws here
// leaves only the count raised. After that the copies are built, journaled and rendered, with the
// pages of all copies joined in one PDF.
MadeSet FakeWorksheetService::make(const ClassSetOrder& request, const std::string& teacher) {
  ++makes_;
  // No lock is held during the hook, so other requests can use the journal while a test holds this
  // one.
  if (while_making) while_making();
  if (make_fault) throw std::runtime_error(*make_fault);
  const int problems = request.parameters.problem_count;
  // Both divisions round up: 13 problems take (13 + 11) / 12 = 2 worksheet pages and (13 + 35) /
  // 36 = 1 key page.
  const int worksheet_pages = (problems + kProblemsOnAWorksheetPage - 1) / kProblemsOnAWorksheetPage;
  const int key_pages = (problems + kProblemsOnAKeyPage - 1) / kProblemsOnAKeyPage;

  std::vector<JournaledSet> sets;
  {
    // The lock is here for random_, which two makes must not advance at the same time; the sets
    // are still local. The block ends before journal_sets(), which takes the same mutex.
    std::lock_guard lock(journal_mutex_);
    // Shuffling 0 to 999 gives each copy of one order a number of its own without drawing again,
    // for at most 1000 copies. Two orders may still share a number, so a sheet number does not
    // identify a set; the journal ID does.
    std::vector<int> numbers(1000);
    std::iota(numbers.begin(), numbers.end(), 0);
    std::shuffle(numbers.begin(), numbers.end(), random_);
    for (int copy = 0; copy < request.copies; ++copy) {
      JournaledSet set;
      // The ID is 0 until journal_sets() assigns the real one.
      set.entry = {0, now_text(), catalogue::set_label(program_for(request).name, request.parameters.operation),
                   request.parameters, numbers[static_cast<std::size_t>(copy)]};
      set.worksheet_stream = part_stream("MATH WORKSHEET - " + caption(request), set.entry.sheet_number,
                                         request.owner_heading, worksheet_pages);
      // An empty key_stream marks a key that was not printed: no key PDF is rendered below, and
      // reprint() answers not_printed for it.
      if (!keys_unprinted) {
        set.key_stream =
            part_stream("ANSWER KEY - " + caption(request), set.entry.sheet_number, request.owner_heading, key_pages);
      }
      set.paper = request.paper;
      set.teacher = teacher;
      sets.push_back(set);
    }
  }
  journal_sets(sets);
  MadeSet made;
  // journal_sets() returns nothing, so the switch itself tells whether the sets were kept. With a
  // journal fault the caller still gets the PDFs and the sheet numbers.
  made.journaled = !journal_fault;
  std::string worksheets;
  std::string keys;
  for (const JournaledSet& set : sets) {
    worksheets += set.worksheet_stream;
    keys += set.key_stream;
    made.sheet_numbers.push_back(set.entry.sheet_number);
  }
  made.pupils_pdf = render(worksheets, request.paper);
  if (!keys.empty()) made.keys_pdf = render(keys, request.paper);
  return made;
}

PracticeOrder FakeWorksheetService::practice_defaults() {
  PracticeOrder order;
  order.description.sections.emplace_back();
  order.owner_heading = kFakeOwnerHeading;
  return order;
}

std::optional<std::string> FakeWorksheetService::practice_check(const PracticeOrder& order) const {
  return practice_refusal(order);
}

std::int64_t FakeWorksheetService::practice_seed(const PracticeOrder&) {
  // Apart by more than a set's sheets, as fresh seeds are.
  return kFreshSeedsLow + 1000 * ++seeds_chosen_;
}

std::string FakeWorksheetService::practice_preview(const PracticeOrder& order, double dpi) {
  ++previews_;
  return practice_preview_png(order, dpi);
}

std::variant<MadeSet, Refusal> FakeWorksheetService::make_practice(const PracticeOrder& order,
                                                                   const std::string& teacher, const StopAsked& stop) {
  ++makes_;
  if (while_making) while_making();
  if (make_fault) throw std::runtime_error(*make_fault);
  if (std::optional<std::string> refused = page_size_refusal(practice_set_size(order), "sumforge make practice")) {
    return Refusal{"copies", *refused};
  }
  const std::int64_t first_seed = practice_first_seed(order, nullptr);
  last_practice_first_seed_ = first_seed;
  const PracticeSet made_set = draw_practice_set(order, first_seed, stop);
  MadeSet made;
  made.pupils_pdf = made_set.pupils_pdf;
  if (!keys_unprinted) made.keys_pdf = made_set.keys_pdf;
  int problems = 0;
  for (const practice::Section& section : order.description.sections) problems += section.problems;
  if (order.description.kind == practice::SheetKind::drill) problems = order.description.drill.problems;
  std::vector<JournaledSet> sets;
  for (const practice::DrawnSheet& sheet : made_set.sheets) {
    JournaledSet set;
    set.entry = {0, now_text(), "practice", {.problem_count = problems}, sheet.sheet_number};
    PracticePageOptions options{.paper = order.paper};
    std::string error;
    if (practice_pdf({sheet}, options, set.worksheet_pdf, error) != RenderStatus::written) {
      throw std::runtime_error("cannot render the fake's practice sheet: " + error);
    }
    options.answers = true;
    if (!keys_unprinted && practice_pdf({sheet}, options, set.key_pdf, error) != RenderStatus::written) {
      throw std::runtime_error("cannot render the fake's practice key: " + error);
    }
    set.teacher = teacher;
    sets.push_back(std::move(set));
    made.sheet_numbers.push_back(sheet.sheet_number);
  }
  journal_sets(sets);
  made.journaled = !journal_fault;
  return made;
}

std::vector<ListedPreset> FakeWorksheetService::practice_presets(const Viewer&) {
  practice::Section carried;
  carried.first = practice::digits_operand(3);
  carried.second = practice::digits_operand(3);
  carried.problems = 12;
  carried.instruction = "Add.";
  carried.regroup = practice::Regrouping::all;
  practice::Description addition{
      practice::SheetKind::arithmetic, "Column addition with carrying", practice::PrintSize::large, {carried}};
  practice::Section facts;
  facts.operations = {Operation::divide};
  facts.first = practice::range_operand(12, 81);
  facts.second = practice::range_operand(6, 9);
  facts.problems = 20;
  facts.layout = practice::Layout::horizontal;
  practice::Description tables{practice::SheetKind::arithmetic, "Division facts", practice::PrintSize::normal, {facts}};
  std::vector<ListedPreset> presets = {
      {{"column-addition", 3, "CCSS 3.NBT.A.2: add within 1000", addition}, false},
      {{"division-facts", 4, "Division facts of the 6 to 9 times tables & <their> quotients", tables}, true}};
  presets.insert(presets.end(), more_presets.begin(), more_presets.end());
  return presets;
}

std::vector<RecentSet> FakeWorksheetService::sets(const SetQuery& query) {
  if (journal_fault) throw std::runtime_error(*journal_fault);
  std::lock_guard lock(journal_mutex_);
  std::vector<RecentSet> entries;
  std::size_t passed = 0;
  for (auto set = journal_.rbegin(); set != journal_.rend() && entries.size() < query.count; ++set) {
    if (!visible_to(query.teacher, set->teacher)) continue;
    if (query.sheet && set->entry.sheet_number != *query.sheet) continue;
    if (passed++ < query.offset) continue;
    entries.push_back(set->entry);
  }
  return entries;
}

void FakeWorksheetService::add_class(const ClassList& list, const std::string& added, int problems,
                                    const std::string& teacher) {
  std::lock_guard lock(journal_mutex_);
  KeptClass kept{{list.name, added, list.pupils.size()}, list, {}, teacher};
  for (const Pupil& pupil : list.pupils) {
    PupilNewestSheet sheet{pupil};
    // A pupil passed over here uses up no number: if the second of three has the note, the first
    // gets set 1001 and sheet 101, the third set 1002 and sheet 102. The counter runs on from
    // class to class and is shared with make_class_sheets(), so no two kept sheets have the same
    // set ID.
    if (pupil.notes != "no sheet") {
      sheet.set_id = next_pupil_set_;
      sheet.sheet = static_cast<int>(next_pupil_set_ - 900);
      sheet.problems = problems;
      ++next_pupil_set_;
    }
    kept.sheets.push_back(std::move(sheet));
  }
  classes_.push_back(std::move(kept));
}

std::string FakeWorksheetService::done_on(long set_id) {
  std::lock_guard lock(journal_mutex_);
  auto found = done_on_.find(set_id);
  return found == done_on_.end() ? "" : found->second;
}

FakeWorksheetService::KeptClass* FakeWorksheetService::visible_class(const std::string& name, const Viewer& viewer) {
  auto kept = std::ranges::find_if(classes_, [&](const KeptClass& each) { return same_name(each.list.name, name); });
  if (kept == classes_.end() || !visible_to(viewer, kept->teacher, Holds::pupils)) return nullptr;
  return &*kept;
}

std::vector<ListedClass> FakeWorksheetService::classes(const Viewer& viewer) {
  if (journal_fault) throw std::runtime_error(*journal_fault);
  std::lock_guard lock(journal_mutex_);
  std::vector<ListedClass> listed;
  for (const KeptClass& kept : classes_) {
    if (visible_to(viewer, kept.teacher, Holds::pupils)) listed.push_back(kept.listed);
  }
  std::ranges::sort(listed, {}, &ListedClass::name);
  return listed;
}

std::optional<ClassList> FakeWorksheetService::class_list(const std::string& name, const Viewer& viewer) {
  std::lock_guard lock(journal_mutex_);
  if (const KeptClass* kept = visible_class(name, viewer)) return kept->list;
  return std::nullopt;
}

// The name is looked up among the classes of all teachers, which visible_class() would not do.
ClassImport FakeWorksheetService::import_class(const ClassList& list, bool replace, const Viewer& viewer) {
  if (journal_fault) throw std::runtime_error(*journal_fault);
  std::lock_guard lock(journal_mutex_);
  auto kept =
      std::ranges::find_if(classes_, [&](const KeptClass& each) { return same_name(each.list.name, list.name); });
  // Ownership is tested before `replace`, so a teacher cannot overwrite a colleague's class even
  // when asking to replace it.
  if (kept != classes_.end() && kept->teacher != viewer.value_or("")) return ClassImport::name_taken;
  if (kept != classes_.end() && !replace) return ClassImport::kept_already;
  // A replaced class starts afresh: its pupils have no sheets or scores until new ones are made.
  KeptClass fresh{{list.name, now_text(), list.pupils.size()}, list, {}, viewer.value_or("")};
  for (const Pupil& pupil : list.pupils) fresh.sheets.push_back({pupil});
  if (kept == classes_.end()) {
    classes_.push_back(std::move(fresh));
    return ClassImport::added;
  }
  *kept = std::move(fresh);
  return ClassImport::replaced;
}

std::variant<MadeSet, Refusal> FakeWorksheetService::make_class_sheets(const ClassSheetsRequest& request,
                                                                       const Viewer& viewer, const StopAsked& stop) {
  ++makes_;
  if (make_fault) throw std::runtime_error(*make_fault);
  const std::optional<ClassList> list = class_list(request.class_name, viewer);
  if (!list) return Refusal{"", "no class " + request.class_name + " is kept"};
  PupilSheetOrder order{.class_name = list->name, .tiers = {}, .seed = request.seed,
                        .owner_heading = kFakeOwnerHeading, .paper = Paper::letter, .teacher = viewer.value_or("")};
  if (!request.preset.empty()) {
    const std::vector<ListedPreset> presets = practice_presets(viewer);
    auto preset = std::ranges::find(presets, request.preset, [](const ListedPreset& each) { return each.preset.name; });
    if (preset == presets.end()) return Refusal{"preset", "no preset " + request.preset + " here"};
    for (const Pupil& pupil : list->pupils) order.tiers.emplace(pupil.tier, preset->preset.description);
  } else {
    std::variant<TierDescriptions, std::string> tiers = sheet_tiers(nullptr, "", request.tiers_text, "the tiers' sheets");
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
  const PupilSheets sheets = typeset_pupil_sheets(
      order, draw_pupil_sheets(order, *list, order.seed.value_or(random_fresh_start()), stop), stop);
  MadeSet made;
  made.pupils_pdf = sheets.pupils_pdf;
  made.keys_pdf = sheets.keys_pdf;
  made.class_name = list->name;
  made.journaled = !journal_fault;
  std::lock_guard lock(journal_mutex_);
  KeptClass* kept = visible_class(list->name, viewer);
  for (const PupilSheet& sheet : sheets.sheets) {
    made.sheet_numbers.push_back(sheet.sheet.sheet_number);
    if (!kept || journal_fault) continue;
    auto newest = std::ranges::find(kept->sheets, sheet.pupil.name,
                                    [](const PupilNewestSheet& each) { return each.pupil.name; });
    if (newest == kept->sheets.end()) continue;
    *newest = {sheet.pupil, next_pupil_set_++, sheet.sheet.sheet_number,
               listed_parameters(sheet.description).problem_count};
  }
  return made;
}

std::optional<std::vector<PupilNewestSheet>> FakeWorksheetService::class_sheets(const std::string& name,
                                                                                const Viewer& viewer) {
  std::lock_guard lock(journal_mutex_);
  if (const KeptClass* kept = visible_class(name, viewer)) return kept->sheets;
  return std::nullopt;
}

// Saves all the scores or none. The result is empty on success; otherwise it holds the set ID at
// fault and the reason, with ID 0 when the class itself was not found.
std::optional<std::pair<long, std::string>> FakeWorksheetService::save_scores(
    const std::string& class_name, const Viewer& viewer, const std::vector<EnteredScore>& scores,
    const std::string& done_on) {
  std::lock_guard lock(journal_mutex_);
  KeptClass* kept = visible_class(class_name, viewer);
  if (!kept) return std::pair<long, std::string>{0, "no class " + class_name + " is kept"};
  // The scores go onto a copy, which replaces the kept sheets only after each entry has passed. An
  // error in the third score therefore leaves the first two unsaved as well.
  std::vector<PupilNewestSheet> sheets = kept->sheets;
  for (const EnteredScore& entered : scores) {
    // An empty set_id never equals an optional that holds a value, so pupils without a sheet
    // cannot match.
    auto sheet = std::ranges::find(sheets, std::optional<long>(entered.set_id), &PupilNewestSheet::set_id);
    if (sheet == sheets.end()) return std::pair<long, std::string>{entered.set_id, "not a sheet of this class"};
    // Both ends are allowed: a sheet of 20 problems takes 0 to 20 correct.
    if (entered.correct < 0 || entered.correct > sheet->problems) {
      return std::pair<long, std::string>{entered.set_id,
                                          "0 to " + std::to_string(sheet->problems) + ": the sheet's problems"};
    }
    sheet->correct = entered.correct;
    sheet->seconds = entered.seconds;
  }
  kept->sheets = std::move(sheets);
  for (const EnteredScore& entered : scores) done_on_[entered.set_id] = done_on;
  return std::nullopt;
}

std::variant<SavedSheetScore, Refusal> FakeWorksheetService::save_sheet_score(const std::string& class_name,
                                                                              const Viewer& viewer,
                                                                              const SheetScore& score,
                                                                              const std::string& done_on) {
  std::lock_guard lock(journal_mutex_);
  KeptClass* kept = visible_class(class_name, viewer);
  if (!kept) return Refusal{"", "no class " + class_name + " is kept"};
  auto sheet = std::ranges::find_if(kept->sheets, [&](const PupilNewestSheet& each) {
    return each.set_id && std::to_string(each.sheet) == score.sheet;
  });
  if (sheet == kept->sheets.end()) return Refusal{"sheet", "no sheet of this class is " + score.sheet};
  if (score.correct < 0 || score.correct > sheet->problems) {
    return Refusal{"correct", "0 to " + std::to_string(sheet->problems) + ": the sheet's problems"};
  }
  sheet->correct = score.correct;
  sheet->seconds = score.seconds;
  done_on_[*sheet->set_id] = done_on;
  return SavedSheetScore{*sheet->set_id, sheet->pupil.name, sheet->sheet, score.correct, sheet->problems};
}

std::optional<std::string> FakeWorksheetService::pupil_export(const std::string& class_name,
                                                              const std::string& pupil, const Viewer& viewer) {
  std::lock_guard lock(journal_mutex_);
  const KeptClass* kept = visible_class(class_name, viewer);
  if (!kept) return std::nullopt;
  for (const Pupil& listed : kept->list.pupils) {
    if (listed.name == pupil) return pupil_export_json({kept->list.name, kept->teacher, listed, std::nullopt, {}});
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::size_t>> FakeWorksheetService::retire_idle_classes(int days) {
  std::lock_guard lock(journal_mutex_);
  retirements_asked_.push_back(days);
  std::vector<std::pair<std::string, std::size_t>> retired;
  for (const std::string& name : idle_classes) {
    const auto kept = std::find_if(classes_.begin(), classes_.end(),
                                   [&](const KeptClass& one) { return one.list.name == name; });
    if (kept == classes_.end()) continue;
    retired.emplace_back(name, kept->list.pupils.size());
    classes_.erase(kept);
  }
  return retired;
}

std::vector<int> FakeWorksheetService::retirements_asked() {
  std::lock_guard lock(journal_mutex_);
  return retirements_asked_;
}

std::optional<std::string> FakeWorksheetService::class_progress_pdf(const std::string& name, const Viewer& viewer) {
  // class_sheets() and done_on() each take the lock for themselves, so this method must not hold
  // it.
  std::optional<std::vector<PupilNewestSheet>> sheets = class_sheets(name, viewer);
  if (!sheets) return std::nullopt;
  ProgressCharts charts{"Class " + name + ": correct over the weeks", {}};
  for (const PupilNewestSheet& sheet : *sheets) {
    PupilChart chart{sheet.pupil.name, "tier " + sheet.pupil.tier, {}};
    const std::string day = sheet.set_id ? done_on(*sheet.set_id) : "";
    // A score without a day gets a fixed date, so that its point still has a place on the chart. A
    // pupil without a score keeps a chart with no points.
    if (sheet.correct) chart.points.push_back({day.empty() ? "2026-12-21" : day, *sheet.correct, sheet.problems});
    charts.pupils.push_back(std::move(chart));
  }
  return progress_charts_pdf(charts, Paper::letter);
}

Reprinted FakeWorksheetService::reprint(long id, bool key, const Viewer& viewer) {
  if (journal_fault) throw std::runtime_error(*journal_fault);
  JournaledSet set;
  {
    std::lock_guard lock(journal_mutex_);
    if (id < 1 || id > static_cast<long>(journal_.size())) return {};
    set = journal_[static_cast<std::size_t>(id - 1)];
  }
  if (!visible_to(viewer, set.teacher)) return {};
  if (!set.worksheet_pdf.empty()) {
    const std::string& pdf = key ? set.key_pdf : set.worksheet_pdf;
    if (pdf.empty()) return {Reprinted::Outcome::not_printed, "", set.entry.sheet_number};
    return {Reprinted::Outcome::done, pdf, set.entry.sheet_number};
  }
  const std::string& stream = key ? set.key_stream : set.worksheet_stream;
  if (stream.empty()) return {Reprinted::Outcome::not_printed, "", set.entry.sheet_number};
  return {Reprinted::Outcome::done, render(stream, set.paper), set.entry.sheet_number};
}

bool FakeWorksheetService::has_teachers() {
  std::lock_guard lock(journal_mutex_);
  return !accounts_.empty();
}

// Names in any case find their account, as the accounts' file finds them.
std::optional<TeacherSignIn> FakeWorksheetService::sign_in(const std::string& teacher, const std::string& password) {
  ++passwords_checked_;
  if (while_signing_in) while_signing_in();
  std::lock_guard lock(journal_mutex_);
  auto account = std::find_if(accounts_.begin(), accounts_.end(),
                              [&](const auto& kept) { return equal_ignoring_ascii_case(kept.first, teacher); });
  if (account == accounts_.end() || account->second.password.empty() || account->second.password != password) {
    return std::nullopt;
  }
  return TeacherSignIn{account->first, account->second.stamp};
}

// An account it adds has no password: none matches it.
std::optional<TeacherSignIn> FakeWorksheetService::vouched_sign_in(const std::string& teacher, bool may_add) {
  std::lock_guard lock(journal_mutex_);
  auto account = std::find_if(accounts_.begin(), accounts_.end(),
                              [&](const auto& kept) { return equal_ignoring_ascii_case(kept.first, teacher); });
  if (account == accounts_.end()) {
    if (!may_add) return std::nullopt;
    account = accounts_.emplace(teacher, Account{"", "stamp " + std::to_string(++stamps_)}).first;
  }
  return TeacherSignIn{account->first, account->second.stamp};
}

std::optional<std::string> FakeWorksheetService::teacher_stamp(const std::string& teacher) {
  std::lock_guard lock(journal_mutex_);
  auto account = accounts_.find(teacher);
  if (account == accounts_.end()) return std::nullopt;
  return account->second.stamp;
}

void FakeWorksheetService::add_teacher(const std::string& name, const std::string& password) {
  std::lock_guard lock(journal_mutex_);
  // Adding a name again changes its password and its stamp, so a stamp given out earlier no longer
  // equals the one teacher_stamp() returns. The counter never goes back, so a teacher removed and
  // added again gets a new stamp too.
  accounts_[name] = {password, "stamp " + std::to_string(++stamps_)};
}

void FakeWorksheetService::remove_teacher(const std::string& name) {
  std::lock_guard lock(journal_mutex_);
  accounts_.erase(name);
}

void FakeWorksheetService::journal_sets(std::vector<JournaledSet>& sets) {
  std::lock_guard lock(journal_mutex_);
  for (JournaledSet& set : sets) {
    // The ID is the place the set is about to take, so it must be worked out before the push and
    // under the same lock. Nothing is ever taken out of the journal, which keeps the IDs valid.
    // With a journal fault the size does not grow, and all the sets get the same ID.
    set.entry.id = static_cast<long>(journal_.size()) + 1;
    if (!journal_fault) journal_.push_back(set);
  }
}

std::string FakeWorksheetService::render(const std::string& stream, const std::string& paper) {
  std::string pdf;
  std::string error;
  if (render_pdf_to_memory(parse_printer_stream(stream), *paper_from_name(paper), pdf, error) != RenderStatus::written) {
    throw std::runtime_error("cannot render the fake's PDF: " + error);
  }
  return pdf;
}

}  // namespace sumforge::testing
