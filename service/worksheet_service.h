// The worksheet engine as the web server sees it: what a class set may be, making one, the same for
// practice sheets with their previews and presets, the journal of the sets made, reprints from it,
// and the teachers who may sign in. The server holds nothing of
// the engine but this seam.
//
// The server calls a service from many request threads at once, so an implementation must be safe
// for that. Faults are exceptions (std::exception) whose what() is one line for the teacher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "journal/class_list.h"
#include "service/class_set_order.h"
#include "service/make_stop.h"
#include "service/practice_set.h"
#include "service/sign_in_records.h"

namespace sumforge {

// Why a request cannot be made: the field at fault and one line that says what it allows.
struct Refusal {
  std::string field;
  std::string message;

  bool operator==(const Refusal&) const = default;
};

// What every service checks of a class set asked for on the page: the order's values by the rules
// (see refusal()) and its paper, each refusal in a line the page shows, such as "Digits of the
// second number: 1 to 3 for this exercise".
std::optional<Refusal> page_refusal(const ClassSetOrder& order);

struct MadeSet {
  std::string pupils_pdf;          // the worksheet pages of sets 1 to K
  std::string keys_pdf;            // their answer keys, in the same order
  std::vector<int> sheet_numbers;  // of sets 1 to K, all different
  bool journaled = true;           // false when the journal could not keep them: no reprints later
  // What the server keeps beside the PDFs: who made the set on the page, and how.
  std::string teacher = {};
  ClassSetOrder request = {};
  std::optional<PracticeOrder> practice = {};  // a practice set's order, in place of `request`
  std::string class_name = {};                 // a set of a class's pupils, one sheet each, in place of both
};

// A teacher signed in on the page: their account's name and the stamp their session holds.
struct TeacherSignIn {
  std::string teacher;
  std::string stamp;
};

// Whose sets a page shows: a teacher's own, or with no accounts (this computer alone) every set.
using Viewer = std::optional<std::string>;

// The journal's sets a page lists, newest first.
struct SetQuery {
  Viewer teacher;
  std::optional<int> sheet;  // only the sets with this sheet number
  std::size_t offset = 0;    // leaving out this many of the newest
  std::size_t count = 20;
};

// One part of a journaled set, printed again.
struct Reprinted {
  enum class Outcome {
    done,
    no_such_set,  // not in the journal, or not the viewer's
    not_printed,  // the set's printing ended before this part
  };
  Outcome outcome = Outcome::no_such_set;
  std::string pdf;
  int sheet_number = 0;
};

// One set in the journal, as made together: a class set, a practice set, a class's sheets, or a
// sheet made alone.
struct RecentSet {
  long id = 0;           // its first sheet's
  std::string when;      // date and time, as the journal shows them
  std::string exercise;  // the catalogue's label of the set, for example "whole divide"
  WorksheetParameters parameters;  // its first sheet's
  int sheet_number = 0;            // its first sheet's
  std::vector<int> sheet_numbers = {};  // every sheet's, in the order made
  std::vector<long> sheet_ids = {};     // their sets' own IDs, in the same order
  std::string class_name = {};          // the class whose pupils it was made for; "" for none
  std::vector<std::string> pupils = {};  // their names, sheet by sheet, when the viewer may see them
  bool answered_on_screen = false;       // its sheets may be opened for answers on a screen (practice sheets)
};

// A class list the journal keeps, as the page lists it.
struct ListedClass {
  std::string name;
  std::string added;  // when its list was last added, as the journal shows times
  std::size_t pupils = 0;

  bool operator==(const ListedClass&) const = default;
};

// A pupil of a class with the newest sheet made for them, and that sheet's score when it has one.
struct PupilNewestSheet {
  Pupil pupil;
  std::optional<long> set_id = {};  // none: no sheet made for them yet
  int sheet = 0;
  int problems = 0;  // N, the most it may have correct
  std::optional<int> correct = {};
  std::optional<int> seconds = {};
};

// What became of a class list imported on the page.
enum class ClassImport {
  added,
  replaced,
  kept_already,  // the teacher's, and not asked to replace it
  name_taken,    // another teacher's, or no one's: it stays as it is
};

// A sheet for each pupil of a class, asked for on the page: every tier's from one preset, or the
// [tier.NAME] tables of a TOML text.
struct ClassSheetsRequest {
  std::string class_name;
  std::string preset;      // empty: the tiers' text
  std::string tiers_text;  // TOML, as `sumforge make --class --sheet` reads it
  std::optional<std::int64_t> seed = {};
  std::optional<practice::Language> language = {};  // every sheet's, in place of each tier's own
};

// A score entered on the page for one sheet.
struct EnteredScore {
  long set_id = 0;
  int correct = 0;
  std::optional<int> seconds = {};
};

// A score entered on the scores form for the sheet that its code names, or its sheet number.
struct SheetScore {
  std::string sheet;  // as typed: the code printed on the sheet, or its number 0 to 999
  int correct = 0;
  std::optional<int> seconds = {};
};

// The sheet a SheetScore was kept for.
struct SavedSheetScore {
  long set_id = 0;
  std::string pupil;
  int sheet = 0;
  int correct = 0;
  int problems = 0;
};
class AnswerDesk;
class MarkingDesk;

class WorksheetService {
 public:
  virtual ~WorksheetService() = default;

  // The form's first values: the owner heading from CDE.DAT, the paper from the settings.
  virtual ClassSetOrder defaults() = 0;
  // The engine's own limits; nullopt when the request can be made.
  virtual std::optional<Refusal> check(const ClassSetOrder& request) const = 0;
  // Makes a request that check() accepted, and journals every set of it as `teacher`'s ("": no
  // accounts).
  virtual MadeSet make(const ClassSetOrder& request, const std::string& teacher) = 0;
  // The practice form's first values: one section, the heading from CDE.DAT (in UTF-8), the paper
  // from the settings or the locale.
  virtual PracticeOrder practice_defaults() = 0;
  // Why the order's sheets cannot be drawn, as the engine refuses them ("these settings allow 45
  // different problems; the sheet asks for 99; widen ..."); nullopt when they can.
  virtual std::optional<std::string> practice_check(const PracticeOrder& order) const = 0;
  // A first seed for the order's sheets that the journal has not printed: the form keeps it, its
  // preview draws sheet 1 from it, and Make keeps it while it is still fresh (previewed_seed).
  virtual std::int64_t practice_seed(const PracticeOrder& order) = 0;
  // The first page of the order's first sheet as a PNG at `dpi`, drawn from its seed or its
  // previewed seed and journaled nowhere, for an order that practice_check accepted.
  virtual std::string practice_preview(const PracticeOrder& order, double dpi) = 0;
  // Makes a practice class set that practice_check accepted, with one compact key when it asks,
  // and journals every sheet as `teacher`'s ("": no accounts), to list and reprint as the others.
  // A set larger than the page makes (service/set_size.h) is refused, in the field "copies".
  // `stop` is asked between sheets and pages: a make stopped throws MakeStopped and journals nothing.
  virtual std::variant<MadeSet, Refusal> make_practice(const PracticeOrder& order, const std::string& teacher,
                                                       const StopAsked& stop) = 0;
  // The presets the teacher may start from, shipped and their own, by grade.
  virtual std::vector<ListedPreset> practice_presets(const Viewer& teacher) = 0;

  // The journaled sets the query asks for, newest first, one for each set made together.
  virtual std::vector<RecentSet> sets(const SetQuery& query) = 0;
  // The worksheets or the keys of the set made together with journaled set `id`, as one PDF, when
  // the viewer may see it; its sheet_number is the first sheet's.
  virtual Reprinted reprint_set(long id, bool keys, const Viewer& viewer) = 0;
  // One part of journaled set `id` as a PDF, its answer key or its worksheet pages, when the
  // viewer may see the set.
  virtual Reprinted reprint(long id, bool key, const Viewer& viewer) = 0;

  // A class list shows only to its teacher: with accounts, a class is the signed-in viewer's own,
  // and one of no teacher shows to no one; with none (`viewer` none), the classes of no teacher
  // show. A class the viewer may not see is as one not kept.
  //
  // The class lists the viewer may see, by name.
  virtual std::vector<ListedClass> classes(const Viewer& viewer) = 0;
  // The class of that name, in any case, its pupils in the order of its list; none when not kept.
  virtual std::optional<ClassList> class_list(const std::string& name, const Viewer& viewer) = 0;
  // Keeps the list as the viewer's class, in place of theirs of the same name only when `replace`
  // says so.
  virtual ClassImport import_class(const ClassList& list, bool replace, const Viewer& viewer) = 0;
  // Makes a sheet for each pupil of the class, as `sumforge make --class` does, and journals them
  // with their pupils as the viewer's ("" with no accounts), all or none. The refusal names the
  // field at fault: "preset", "tiers" or "seed"; "" when the class is not the viewer's. A set
  // larger than the page makes is refused in "preset" or "tiers". `stop` as for make_practice.
  virtual std::variant<MadeSet, Refusal> make_class_sheets(const ClassSheetsRequest& request, const Viewer& viewer,
                                                           const StopAsked& stop) = 0;
  // Each pupil of the class, in the order of its list, with their newest sheet; none when the class
  // is not kept.
  virtual std::optional<std::vector<PupilNewestSheet>> class_sheets(const std::string& name, const Viewer& viewer) = 0;
  // Records the scores, done on `done_on` (YYYY-MM-DD), each in place of one its sheet had: all or
  // none. A sheet that is not the newest of a pupil of the class, or a count above its N, is
  // refused: the answer is its set's ID with why, and nothing is kept.
  virtual std::optional<std::pair<long, std::string>> save_scores(const std::string& class_name, const Viewer& viewer,
                                                                 const std::vector<EnteredScore>& scores,
                                                                 const std::string& done_on) = 0;
  // Records the score of the class's sheet that `score.sheet` names, done on `done_on`, in place of
  // one it had: by its code, or by its number among the class's sheets printed on that day or
  // before, when one of them has it (several: refused, each with its code, newest first). The
  // refusal names the field at fault: "sheet", "correct" or "done_on".
  virtual std::variant<SavedSheetScore, Refusal> save_sheet_score(const std::string& class_name, const Viewer& viewer,
                                                                  const SheetScore& score,
                                                                  const std::string& done_on) = 0;
  // The class's charts of correct over the weeks as a PDF; none when the class is not kept.
  virtual std::optional<std::string> class_progress_pdf(const std::string& name, const Viewer& viewer) = 0;
  // Everything kept of the pupil of the class, as `sumforge pupil export` writes it; none when the
  // class is not the viewer's or has no such pupil.
  virtual std::optional<std::string> pupil_export(const std::string& class_name, const std::string& pupil,
                                                  const Viewer& viewer) = 0;
  // Retires each class whose newest sheet (or its list, with none) is older than `days` days, as
  // `sumforge class retire` does: the names of the classes retired, with how many pupils each.
  virtual std::vector<std::pair<std::string, std::size_t>> retire_idle_classes(int days) = 0;

  // The teachers' accounts. With none, the page is for this computer alone and needs no sign-in.
  virtual bool has_teachers() = 0;
  // The teacher, by their account's own name whatever the case of `teacher`, with their stamp when
  // `password` is theirs; nullopt for a wrong name or password.
  virtual std::optional<TeacherSignIn> sign_in(const std::string& teacher, const std::string& password) = 0;
  // The teacher whom the school's sign-in in front of the page vouches for, by their account's own
  // name, with their stamp. A name with no account gets one without a password when `may_add`;
  // otherwise, and for a name no account can have, nullopt.
  virtual std::optional<TeacherSignIn> vouched_sign_in(const std::string& teacher, bool may_add) = 0;
  // The teacher's stamp now, which changes with every new password; nullopt when the account is gone.
  virtual std::optional<std::string> teacher_stamp(const std::string& teacher) = 0;
  // Where the page keeps its sessions and its counts of failed sign-ins.
  virtual SignInRecords& sign_in_records() = 0;

  // Pupils' answers on a screen (service/answers.h); none where the page takes none.
  virtual AnswerDesk* answer_desk() { return nullptr; }
  // Scans marked from the page (service/marking_desk.h); none where the page marks none.
  virtual MarkingDesk* marking_desk() { return nullptr; }
};

}  // namespace sumforge
