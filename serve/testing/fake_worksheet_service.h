// A worksheet service for the server's tests, the browser test and the load check: the engine's
// checks (page_refusal, practice_refusal), real PDF pages (one heading line with the exercise and
// the sheet number for each page of a set; practice sheets as the engine draws and typesets them),
// an in-memory journal, teachers' accounts, two presets, and switches for the faults and waits a
// test needs.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "service/answers.h"
#include "service/marking_desk.h"
#include "service/worksheet_service.h"

namespace sumforge::testing {

inline constexpr char kFakeOwnerHeading[] = "Sumforge Demo School";

class FakeWorksheetService : public WorksheetService {
 public:
  FakeWorksheetService();

  ClassSetOrder defaults() override;
  std::optional<Refusal> check(const ClassSetOrder& request) const override;
  MadeSet make(const ClassSetOrder& request, const std::string& teacher) override;
  PracticeOrder practice_defaults() override;
  std::optional<std::string> practice_check(const PracticeOrder& order) const override;
  std::int64_t practice_seed(const PracticeOrder& order) override;
  std::string practice_preview(const PracticeOrder& order, double dpi) override;
  std::variant<MadeSet, Refusal> make_practice(const PracticeOrder& order, const std::string& teacher,
                                               const StopAsked& stop) override;
  std::vector<ListedPreset> practice_presets(const Viewer& teacher) override;
  std::vector<RecentSet> sets(const SetQuery& query) override;
  Reprinted reprint(long id, bool key, const Viewer& viewer) override;
  // Each of the fake's sets is made alone: its own reprint.
  Reprinted reprint_set(long id, bool keys, const Viewer& viewer) override { return reprint(id, keys, viewer); }
  std::vector<ListedClass> classes(const Viewer& viewer) override;
  std::optional<ClassList> class_list(const std::string& name, const Viewer& viewer) override;
  ClassImport import_class(const ClassList& list, bool replace, const Viewer& viewer) override;
  // Its own two presets for every tier, or the tiers' text with the shipped presets; the sheets
  // made as the engine makes them, the newest of each pupil from then on.
  std::variant<MadeSet, Refusal> make_class_sheets(const ClassSheetsRequest& request, const Viewer& viewer,
                                                   const StopAsked& stop) override;
  std::optional<std::vector<PupilNewestSheet>> class_sheets(const std::string& name, const Viewer& viewer) override;
  std::optional<std::pair<long, std::string>> save_scores(const std::string& class_name, const Viewer& viewer,
                                                         const std::vector<EnteredScore>& scores,
                                                         const std::string& done_on) override;
  // By the sheet number of a pupil's newest sheet; the fake's sheets have no codes.
  std::variant<SavedSheetScore, Refusal> save_sheet_score(const std::string& class_name, const Viewer& viewer,
                                                          const SheetScore& score, const std::string& done_on) override;
  std::optional<std::string> class_progress_pdf(const std::string& name, const Viewer& viewer) override;
  std::optional<std::string> pupil_export(const std::string& class_name, const std::string& pupil,
                                          const Viewer& viewer) override;
  std::vector<std::pair<std::string, std::size_t>> retire_idle_classes(int days) override;
  bool has_teachers() override;
  std::optional<TeacherSignIn> sign_in(const std::string& teacher, const std::string& password) override;
  std::optional<TeacherSignIn> vouched_sign_in(const std::string& teacher, bool may_add) override;
  std::optional<std::string> teacher_stamp(const std::string& teacher) override;
  // In memory, for as long as the fake lives: two servers on one fake share them, as two runs of
  // the real server share the accounts' file.
  SignInRecords& sign_in_records() override { return sign_in_records_; }
  // None unless a test gives it one, on a journal of its own.
  AnswerDesk* answer_desk() override { return answers.get(); }
  std::unique_ptr<AnswerDesk> answers;
  // None unless a test gives it one.
  MarkingDesk* marking_desk() override { return marking.get(); }
  std::unique_ptr<MarkingDesk> marking;

  // The accounts, at any time. The fake keeps passwords as they are given: a test's own.
  void add_teacher(const std::string& name, const std::string& password);
  void remove_teacher(const std::string& name);
  // A class list of `teacher`'s ("" for none), added at `added`; each pupil but those whose notes
  // are "no sheet" gets a sheet of `problems` problems, with set IDs from 1001 and sheet numbers
  // from 101 in the list's order.
  void add_class(const ClassList& list, const std::string& added, int problems = 20, const std::string& teacher = "");
  // The day the sheet's score was done, as save_scores was told; empty for none.
  std::string done_on(long set_id);

  // Set before serving: presets listed after the fake's own two.
  std::vector<ListedPreset> more_presets;
  // Set before serving. Called in every make(), on the request's thread: a test holds a make here.
  std::function<void()> while_making;
  // Set before serving: make() throws std::runtime_error with this message.
  std::optional<std::string> make_fault;
  // Set before serving: the sets made have no answer key, as when their printing ended early.
  bool keys_unprinted = false;
  // Set before serving: the journal fails with this message; make() keeps no set, and sets()
  // and reprint() throw std::runtime_error.
  std::optional<std::string> journal_fault;

  // Set before serving. Called in every sign_in(), before the password is compared: a test makes
  // the check take as long as a real hash here.
  std::function<void()> while_signing_in;

  // The days of each retire_idle_classes() asked, in order; it retires the classes of `idle_classes`.
  std::vector<int> retirements_asked();
  std::vector<std::string> idle_classes;  // set before serving

  int makes() const { return makes_; }  // of both kinds
  int passwords_checked() const { return passwords_checked_; }
  int previews() const { return previews_; }
  std::int64_t last_practice_first_seed() const { return last_practice_first_seed_; }  // sheet 1's, of the last practice set

 private:
  struct JournaledSet {
    RecentSet entry;
    std::string worksheet_stream;  // printer bytes
    std::string key_stream;
    std::string worksheet_pdf;  // a practice sheet's, in place of the streams
    std::string key_pdf;
    std::string paper;
    std::string teacher;
  };
  struct Account {
    std::string password;
    std::string stamp;
  };

  static std::string render(const std::string& stream, const std::string& paper);

  // Journals the sets unless the journal fails; the fake's journal IDs are their places in it.
  void journal_sets(std::vector<JournaledSet>& sets);

  std::atomic<int> makes_{0};
  std::atomic<int> previews_{0};
  std::atomic<std::int64_t> seeds_chosen_{0};
  std::atomic<std::int64_t> last_practice_first_seed_{0};
  std::atomic<int> passwords_checked_{0};
  MemorySignInRecords sign_in_records_;
  std::mutex journal_mutex_;
  std::mt19937 random_;
  std::vector<JournaledSet> journal_;
  std::map<std::string, Account> accounts_;
  struct KeptClass {
    ListedClass listed;
    ClassList list;
    std::vector<PupilNewestSheet> sheets;
    std::string teacher;
  };
  // The viewer's class of that name; called with journal_mutex_ held.
  KeptClass* visible_class(const std::string& name, const Viewer& viewer);
  std::map<long, std::string> done_on_;
  std::vector<KeptClass> classes_;
  std::vector<int> retirements_asked_;
  long next_pupil_set_ = 1001;
  int stamps_ = 0;
};

}  // namespace sumforge::testing
