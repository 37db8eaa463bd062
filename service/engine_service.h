// The worksheet engine behind `sumforge serve`: class sets as `sumforge make` prints them, every
// set journaled, and reprints from the journal, as PDFs in memory; the teachers who may sign in.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string_view>
#include <vector>

#include "journal/journal.h"
#include "service/accounts_sign_in_records.h"
#include "service/answers.h"
#include "service/journal_access.h"
#include "service/marking_desk.h"
#include "service/worksheet_service.h"

namespace sumforge {

// Safe for the server's many request threads: each call opens the journal on its own, and the
// journal is safe for several writers.
class EngineWorksheetService : public WorksheetService {
 public:
  // `setting` gives the settings (SUMFORGE_JOURNAL, SUMFORGE_PAPER); `errors` takes a line for
  // each fault that the page shows only in part.
  EngineWorksheetService(SettingLookup setting, std::ostream& errors) : setting_(std::move(setting)), errors_(errors) {}

  ClassSetOrder defaults() override;
  std::optional<Refusal> check(const ClassSetOrder& request) const override;
  MadeSet make(const ClassSetOrder& request, const std::string& teacher) override;
  // The paper of SUMFORGE_PAPER, else the locale's, else Letter.
  PracticeOrder practice_defaults() override;
  std::optional<std::string> practice_check(const PracticeOrder& order) const override;
  // Chosen without the journal when it cannot be read.
  std::int64_t practice_seed(const PracticeOrder& order) override;
  std::string practice_preview(const PracticeOrder& order, double dpi) override;
  // The sheets are drawn and typeset outside the journal's lock, which is held only to choose the
  // seeds and to journal them.
  std::variant<MadeSet, Refusal> make_practice(const PracticeOrder& order, const std::string& teacher,
                                               const StopAsked& stop) override;
  // The shipped presets and those the journal keeps under the teacher's name (with no accounts, under
  // no name); the shipped alone when the journal cannot be read.
  std::vector<ListedPreset> practice_presets(const Viewer& teacher) override;
  std::vector<RecentSet> sets(const SetQuery& query) override;
  Reprinted reprint(long id, bool key, const Viewer& viewer) override;
  // A class set of an older journal, which kept no paper, on the paper of SUMFORGE_PAPER, else Letter.
  Reprinted reprint_set(long id, bool keys, const Viewer& viewer) override;
  // The class lists in the journal; none while it is off.
  std::vector<ListedClass> classes(const Viewer& viewer) override;
  std::optional<ClassList> class_list(const std::string& name, const Viewer& viewer) override;
  // Throws JournalError while the journal is off or cannot be written.
  ClassImport import_class(const ClassList& list, bool replace, const Viewer& viewer) override;
  // The heading from CDE.DAT, the paper of SUMFORGE_PAPER; the sheets are made, not to reprint, when
  // the journal cannot keep them.
  std::variant<MadeSet, Refusal> make_class_sheets(const ClassSheetsRequest& request, const Viewer& viewer,
                                                   const StopAsked& stop) override;
  std::optional<std::vector<PupilNewestSheet>> class_sheets(const std::string& name, const Viewer& viewer) override;
  std::optional<std::pair<long, std::string>> save_scores(const std::string& class_name, const Viewer& viewer,
                                                         const std::vector<EnteredScore>& scores,
                                                         const std::string& done_on) override;
  // On the paper of SUMFORGE_PAPER, else the locale's, else Letter.
  std::variant<SavedSheetScore, Refusal> save_sheet_score(const std::string& class_name, const Viewer& viewer,
                                                          const SheetScore& score, const std::string& done_on) override;
  std::optional<std::string> class_progress_pdf(const std::string& name, const Viewer& viewer) override;
  std::optional<std::string> pupil_export(const std::string& class_name, const std::string& pupil,
                                          const Viewer& viewer) override;
  std::vector<std::pair<std::string, std::size_t>> retire_idle_classes(int days) override;
  // The accounts in teachers.sqlite beside the journal; none while the journal is off.
  bool has_teachers() override;
  std::optional<TeacherSignIn> sign_in(const std::string& teacher, const std::string& password) override;
  // An account it makes makes the accounts' file if there is none.
  std::optional<TeacherSignIn> vouched_sign_in(const std::string& teacher, bool may_add) override;
  std::optional<std::string> teacher_stamp(const std::string& teacher) override;
  // In the accounts, beside the teachers.
  SignInRecords& sign_in_records() override { return sign_in_records_; }
  // On the journal of the settings, each call on a connection of its own.
  AnswerDesk* answer_desk() override { return &answers_; }
  MarkingDesk* marking_desk() override { return &marking_; }

 private:
  void report(const std::string& line);
  // The accounts' file; none while the journal is off.
  std::optional<std::filesystem::path> teachers_file();
  // The seeds are chosen without the journal, which failed: the writes' connection is opened anew
  // next time. Called with journal_mutex_ held.
  void journal_failed_at_seeds(const JournalError& fault);
  // Journals what was made on the writes' connection, and returns once it is on the disk; when the
  // journal fails, the sheets are made all the same, not to reprint, and `what` ("sets are made")
  // says so. Requests that journal at once are committed together (group commit): the first to
  // find no commit under way writes every write waiting, its own among them, in one transaction
  // with one flush (Journal::write_together), while the others wait for theirs. Called without
  // journal_mutex_. The seeds of a class set are reserved in the same groups.
  void journal_made(MadeSet& made, std::string_view what, std::function<void(Journal&)> journal_them);
  // One write of journal_made's groups, done once it returns: its fault, or empty. `flushed` false:
  // it needs no flush of its own (a reservation), and a group of such writes is committed without.
  std::string written_together(std::function<void(Journal&)> write, bool flushed = true);
  struct WaitingWrite;
  // Writes the waiting writes together, with journal_mutex_ held, and gives each its fault.
  void write_waiting(const std::vector<WaitingWrite*>& writes);
  // The writes' connection, opened when there is none; none with the journal off or failing to
  // open (journal_fault_ says why). Called with journal_mutex_ held.
  Journal* writes_journal();
  // The journal opened on its own for one call; none while it is off.
  std::optional<Journal> own_journal();
  // The class of that name in the journal when the viewer may see it.
  static std::optional<ClassList> visible_class(Journal& journal, const std::string& name, const Viewer& viewer);
  // The paper of SUMFORGE_PAPER, else the locale's, else Letter.
  Paper practice_paper_here();

  SettingLookup setting_;
  std::ostream& errors_;
  std::mutex errors_mutex_;
  std::mutex journal_mutex_;
  std::unique_ptr<Journal> journal_;  // the writes' connection, once opened
  std::string journal_fault_;
  std::mutex waiting_mutex_;
  std::condition_variable written_;
  std::vector<WaitingWrite*> waiting_;  // journal_made's writes for the next commit
  bool committing_ = false;             // a request writes the ones it took
  AccountsSignInRecords sign_in_records_{[this] { return teachers_file(); }};
  AnswerDesk answers_{setting_};
  MarkerProgramDesk marking_{setting_, marker_program()};
};

}  // namespace sumforge
