#include "service/answers.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "journal/names.h"
#include "service/answer_marking.h"
#include "service/made_together.h"
#include "service/practice_set.h"
#include "service/visibility.h"

namespace sumforge {
namespace {

// A sheet's pupil as the teacher's list names them.
std::string listed_pupil(Journal& journal, std::int64_t set_id) {
  const std::optional<PupilLink> link = journal.pupil_of_set(set_id);
  return link ? link->pupil : "";
}

}  // namespace

std::vector<practice::Problem> problems_in_order(const practice::DrawnSheet& sheet) {
  std::vector<practice::Problem> problems;
  for (const practice::DrawnSection& section : sheet.sections) {
    problems.insert(problems.end(), section.problems.begin(), section.problems.end());
  }
  return problems;
}

std::int64_t end_of_day(std::int64_t now) {
  const std::time_t time = static_cast<std::time_t>(now);
  std::tm local{};
  localtime_r(&time, &local);
  local.tm_mday += 1;
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

std::optional<std::int64_t> time_today(const std::string& hours_minutes, std::int64_t now) {
  if (hours_minutes.size() != 5 || hours_minutes[2] != ':') return std::nullopt;
  for (std::size_t i : {0, 1, 3, 4}) {
    if (hours_minutes[i] < '0' || hours_minutes[i] > '9') return std::nullopt;
  }
  const int hours = (hours_minutes[0] - '0') * 10 + (hours_minutes[1] - '0');
  const int minutes = (hours_minutes[3] - '0') * 10 + (hours_minutes[4] - '0');
  if (hours > 23 || minutes > 59) return std::nullopt;
  const std::time_t time = static_cast<std::time_t>(now);
  std::tm local{};
  localtime_r(&time, &local);
  local.tm_hour = hours;
  local.tm_min = minutes;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  const std::int64_t until = static_cast<std::int64_t>(std::mktime(&local));
  if (until <= now) return std::nullopt;
  return until;
}

bool AnswerDesk::sees(const Viewer& viewer, std::string_view owner) const {
  return seeing_ == Seeing::whole_journal || visible_to(viewer, owner, Holds::pupils);
}

std::optional<Journal> AnswerDesk::journal() {
  std::optional<std::filesystem::path> file = journal_file(setting_);
  if (!file) return std::nullopt;
  return std::optional<Journal>(std::in_place, *file);
}

std::variant<AnswerOpening, std::string> AnswerDesk::open(const AnswerOpeningRequest& request, const Viewer& viewer,
                                                          std::int64_t now) {
  std::optional<Journal> journal = this->journal();
  if (!journal) return std::string("the journal is off (SUMFORGE_JOURNAL=off), and it keeps the answers");
  // The opening is the teacher's whose sheets it holds, whoever opened it.
  AnswerOpening opening{.opened_at = now,
                        .until = request.until,
                        .marks = request.marks,
                        .second_try = request.second_try};
  if (request.set_id) {
    const std::optional<MadeTogether> together = journal->made_together_with(*request.set_id);
    if (!together || (seeing_ == Seeing::by_viewer && !visible_set(*journal, *together, viewer))) {
      return "no set in the journal has ID " + std::to_string(*request.set_id);
    }
    for (const JournalEntry& entry : together->entries) {
      if (!entry.set.practice) {
        return "set " + std::to_string(together->entries.front().id) +
               " was printed by one of the four programs: its sheets are answered on paper";
      }
      opening.set_ids.push_back(entry.id);
    }
    opening.first_set = together->entries.front().id;
    opening.class_name = class_of_set(*journal, *together).value_or("");
    opening.teacher = opening.class_name.empty() ? together->entries.front().set.teacher
                                                 : journal->class_teacher(opening.class_name).value_or("");
  } else {
    const std::optional<std::string> teacher = journal->class_teacher(request.class_name);
    const std::optional<ClassList> list = teacher && sees(viewer, *teacher)
                                              ? journal->class_list(request.class_name)
                                              : std::nullopt;
    if (!list) return "no class " + request.class_name + " is kept";
    for (const Pupil& pupil : list->pupils) {
      const std::vector<std::int64_t> ids = journal->sets_of_pupil(list->name, pupil.name);
      if (ids.empty()) continue;
      const std::optional<JournalEntry> newest = journal->get(ids.front());
      if (newest && newest->set.practice) opening.set_ids.push_back(ids.front());
    }
    if (opening.set_ids.empty()) return "no sheet has been made for the pupils of class " + list->name;
    opening.class_name = list->name;
    opening.teacher = *teacher;
  }
  opening.id = journal->open_for_answers(opening);
  return opening;
}

std::vector<AnswerOpening> AnswerDesk::matching(Journal& journal, const AnswerOpeningRequest& which,
                                                const Viewer& viewer, std::int64_t now) {
  std::optional<std::int64_t> first_set;
  if (which.set_id) {
    const std::optional<MadeTogether> together = journal.made_together_with(*which.set_id);
    if (!together) return {};
    first_set = together->entries.front().id;
  }
  std::vector<AnswerOpening> found;
  for (AnswerOpening& opening : journal.answer_openings(now)) {
    if (!sees(viewer, opening.teacher)) continue;
    const bool named = first_set ? opening.first_set == *first_set
                                 : !opening.class_name.empty() && same_name(opening.class_name, which.class_name);
    if (named) found.push_back(std::move(opening));
  }
  return found;
}

int AnswerDesk::close(const AnswerOpeningRequest& which, const Viewer& viewer, std::int64_t now) {
  std::optional<Journal> journal = this->journal();
  if (!journal) return 0;
  int closed = 0;
  for (const AnswerOpening& opening : matching(*journal, which, viewer, now)) {
    if (journal->close_answers(opening.id, now)) ++closed;
  }
  return closed;
}

int AnswerDesk::release(const AnswerOpeningRequest& which, const Viewer& viewer, std::int64_t now) {
  std::optional<Journal> journal = this->journal();
  if (!journal) return 0;
  int released = 0;
  for (const AnswerOpening& opening : matching(*journal, which, viewer, now)) {
    if (journal->release_marks(opening.id, now)) ++released;
  }
  return released;
}

std::vector<AnswerOpening> AnswerDesk::openings(const Viewer& viewer, std::optional<std::int64_t> open_at) {
  std::optional<Journal> journal = this->journal();
  if (!journal) return {};
  std::vector<AnswerOpening> found = journal->answer_openings(open_at);
  std::erase_if(found, [&](const AnswerOpening& opening) { return !sees(viewer, opening.teacher); });
  return found;
}

std::optional<std::int64_t> AnswerDesk::first_set_of(std::int64_t id, const Viewer& viewer) {
  std::optional<Journal> journal = this->journal();
  if (!journal) return std::nullopt;
  const std::optional<MadeTogether> together = journal->made_together_with(id);
  if (!together || (seeing_ == Seeing::by_viewer && !visible_set(*journal, *together, viewer))) return std::nullopt;
  return together->entries.front().id;
}

std::optional<OpeningState> AnswerDesk::state(std::int64_t opening_id, const Viewer& viewer) {
  std::optional<Journal> journal = this->journal();
  if (!journal) return std::nullopt;
  std::optional<AnswerOpening> opening = journal->answer_opening(opening_id);
  if (!opening || !sees(viewer, opening->teacher)) return std::nullopt;
  OpeningState state{*opening, {}, {}};
  std::map<std::int64_t, Submission> submitted;
  for (Submission& submission : journal->submissions(opening_id)) submitted.emplace(submission.set_id, std::move(submission));
  for (std::int64_t set_id : opening->set_ids) {
    OpeningSheetState sheet{set_id, 0, listed_pupil(*journal, set_id), std::nullopt};
    if (const std::optional<JournalEntry> entry = journal->get(set_id)) sheet.sheet_number = entry->set.sheet;
    if (auto found = submitted.find(set_id); found != submitted.end()) {
      const std::vector<TypedAnswer>& answers = found->second.answers;
      if (state.right_by_problem.size() < answers.size()) state.right_by_problem.resize(answers.size());
      for (std::size_t i = 0; i < answers.size(); ++i) {
        state.right_by_problem[i].first += answers[i].right ? 1 : 0;
        ++state.right_by_problem[i].second;
      }
      sheet.submission = std::move(found->second);
    }
    state.sheets.push_back(std::move(sheet));
  }
  return state;
}

std::optional<PupilSheetView> AnswerDesk::view(Journal& journal, const AnswerOpening& opening, std::int64_t set_id) {
  const std::optional<JournalEntry> entry = journal.get(set_id);
  if (!entry) return std::nullopt;
  std::optional<JournaledSheet> drawn = journaled_sheet(entry->set);
  if (!drawn) return std::nullopt;
  PupilSheetView view{opening.id, set_id, "", std::move(drawn->sheet)};
  if (const std::optional<PupilLink> link = journal.pupil_of_set(set_id)) {
    view.pupil = link->on_sheet.empty() ? link->pupil : link->on_sheet;
  }
  view.last = journal.last_submission(set_id);
  view.next_attempt = !view.last ? 1 : opening.second_try && view.last->attempt == 1 ? 2 : 0;
  view.marks_shown = opening.marks_shown();
  return view;
}

std::optional<PupilSheetView> AnswerDesk::sheet_for_code(const std::string& code, std::int64_t now) {
  std::optional<Journal> journal = this->journal();
  if (!journal) return std::nullopt;
  const std::optional<OpenSheet> open = journal->open_sheet(code, now);
  if (!open) return std::nullopt;
  journal->first_view(open->opening.id, open->set_id, now);
  return view(*journal, open->opening, open->set_id);
}

std::optional<PupilSheetView> AnswerDesk::sheet_in_opening(std::int64_t opening_id, std::int64_t set_id,
                                                           std::int64_t now) {
  std::optional<Journal> journal = this->journal();
  if (!journal) return std::nullopt;
  const std::optional<AnswerOpening> opening = journal->answer_opening(opening_id);
  if (!opening || !opening->open_at(now) ||
      std::find(opening->set_ids.begin(), opening->set_ids.end(), set_id) == opening->set_ids.end()) {
    return std::nullopt;
  }
  return view(*journal, *opening, set_id);
}

std::pair<SubmissionKept, std::optional<PupilSheetView>> AnswerDesk::submit(std::int64_t opening_id,
                                                                            std::int64_t set_id, int attempt,
                                                                            const TypedAnswers& answers,
                                                                            std::int64_t now) {
  std::optional<Journal> journal = this->journal();
  if (!journal) return {SubmissionKept::not_open, std::nullopt};
  const std::optional<AnswerOpening> opening = journal->answer_opening(opening_id);
  if (!opening || !opening->open_at(now) ||
      std::find(opening->set_ids.begin(), opening->set_ids.end(), set_id) == opening->set_ids.end()) {
    return {SubmissionKept::not_open, std::nullopt};
  }
  std::optional<PupilSheetView> sheet = view(*journal, *opening, set_id);
  if (!sheet) return {SubmissionKept::not_open, std::nullopt};
  const std::vector<practice::Problem> problems = problems_in_order(sheet->sheet);
  Submission submission{.set_id = set_id,
                        .opening_id = opening_id,
                        .attempt = attempt,
                        .problems = static_cast<int>(problems.size()),
                        .seconds = static_cast<int>(now - journal->first_view(opening_id, set_id, now)),
                        .submitted_at = now};
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const auto& [answer, remainder] = i < answers.size() ? answers[i] : std::pair<std::string, std::string>{};
    const bool right = problem_right(answer, remainder, problems[i]);
    submission.answers.push_back({answer, problems[i].remainder ? remainder : "", right});
    submission.correct += right ? 1 : 0;
  }
  const SubmissionKept kept = journal->submit_answers(submission, local_date_time(now).substr(0, 10));
  return {kept, view(*journal, *opening, set_id)};
}

}  // namespace sumforge
