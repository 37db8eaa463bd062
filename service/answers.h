// Pupils answering their sheets on a screen: a teacher opens a set made together, or a class's
// newest sheets, for answers; a pupil's sheet code finds their own sheet while it is open; what they
// send is marked (service/answer_marking.h) and journaled with its score, as `score` keeps one.
// The command line and the page share it. Safe for many threads at once: each call opens the
// journal on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "journal/journal.h"
#include "practice/drawn_sheet.h"
#include "service/journal_access.h"
#include "service/worksheet_service.h"

namespace sumforge {

// What a teacher opens for answers: the set made together with `set_id`, or `class_name`'s newest
// sheet of each pupil.
struct AnswerOpeningRequest {
  std::optional<std::int64_t> set_id = {};
  std::string class_name = {};
  std::int64_t until = 0;  // in seconds since 1970
  MarksShown marks = MarksShown::now;
  bool second_try = false;
};

// A pupil's sheet, open for answers, as their screen shows it. Its problems' answers are for
// marking on the server: the page shows none of them.
struct PupilSheetView {
  std::int64_t opening_id = 0;
  std::int64_t set_id = 0;
  std::string pupil;  // as the sheet names its pupil (a name, initials or a number); "" for none
  practice::DrawnSheet sheet;
  int next_attempt = 1;  // the attempt a submission now would be; 0 when none is left
  std::optional<Submission> last = {};  // the pupil's newest submission of the sheet
  bool marks_shown = true;  // whether the pupil may see which answers were right
};

// A problem's answer and remainder as typed, in the order of the sheet's problems.
using TypedAnswers = std::vector<std::pair<std::string, std::string>>;

// One sheet of an opening, as its teacher sees it.
struct OpeningSheetState {
  std::int64_t set_id = 0;
  int sheet_number = 0;
  std::string pupil;  // their name on the class's list; "" for none
  std::optional<Submission> submission = {};
};
struct OpeningState {
  AnswerOpening opening;
  std::vector<OpeningSheetState> sheets;
  // Of each problem by its place on the sheets, how many of the submissions had it right, of how many.
  std::vector<std::pair<int, int>> right_by_problem;
};

class AnswerDesk {
 public:
  // Who may see what: the page's viewers by the one rule (service/visibility.h); the command line,
  // the journal's own user, all of it (`whole_journal`).
  enum class Seeing { by_viewer, whole_journal };
  explicit AnswerDesk(SettingLookup setting, Seeing seeing = Seeing::by_viewer)
      : setting_(std::move(setting)), seeing_(seeing) {}

  // Opens the set or class for answers, as an opening of the teacher whose sheets they are: it, or
  // why not (a set or class the
  // viewer may not see is as one not kept; sheets printed by the four programs are on paper only).
  std::variant<AnswerOpening, std::string> open(const AnswerOpeningRequest& request, const Viewer& viewer,
                                                std::int64_t now);
  // Ends the viewer's openings of the set or class open now; how many ended.
  int close(const AnswerOpeningRequest& which, const Viewer& viewer, std::int64_t now);
  // Shows the held-back marks of the viewer's openings of the set or class; how many.
  int release(const AnswerOpeningRequest& which, const Viewer& viewer, std::int64_t now);
  // The viewer's openings, newest first; with `open_at`, those open then.
  std::vector<AnswerOpening> openings(const Viewer& viewer, std::optional<std::int64_t> open_at);
  // The first set of the set made together with set `id`, when the viewer may see it.
  std::optional<std::int64_t> first_set_of(std::int64_t id, const Viewer& viewer);
  // The opening's sheets and submissions, when it is the viewer's.
  std::optional<OpeningState> state(std::int64_t opening_id, const Viewer& viewer);

  // The sheet of the code while it is open at `now`, its first view kept; none for a code that is
  // no open sheet's (a wrong code, a closed or never opened one).
  std::optional<PupilSheetView> sheet_for_code(const std::string& code, std::int64_t now);
  // The same sheet again, found by its set in its opening.
  std::optional<PupilSheetView> sheet_in_opening(std::int64_t opening_id, std::int64_t set_id, std::int64_t now);
  // Marks the answers and journals them with the sheet's score, done today, the time from its first
  // view: what became of them, and the sheet as it is then.
  std::pair<SubmissionKept, std::optional<PupilSheetView>> submit(std::int64_t opening_id, std::int64_t set_id,
                                                                   int attempt, const TypedAnswers& answers,
                                                                   std::int64_t now);

 private:
  std::optional<Journal> journal();
  std::optional<PupilSheetView> view(Journal& journal, const AnswerOpening& opening, std::int64_t set_id);
  // The viewer's openings open now of the set (by its first set) or the class.
  std::vector<AnswerOpening> matching(Journal& journal, const AnswerOpeningRequest& which, const Viewer& viewer,
                                      std::int64_t now);

  // Whether the viewer may see the pupils of a thing of `owner`'s.
  bool sees(const Viewer& viewer, std::string_view owner) const;

  SettingLookup setting_;
  Seeing seeing_;
};

// The problems of a drawn sheet, section after section, in the order of the fields a1 to aN.
std::vector<practice::Problem> problems_in_order(const practice::DrawnSheet& sheet);

// The end of the local day of `now`, and HH:MM of it ("15:30"): none when it is no such time, or
// not after `now`.
std::int64_t end_of_day(std::int64_t now);
std::optional<std::int64_t> time_today(const std::string& hours_minutes, std::int64_t now);

}  // namespace sumforge
