// Sheets open for answers and their submissions: found by code only while open, one submission a
// sheet (two with a second try) however many writers race, the score kept with the answers, and
// the answers erased with their pupil.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "journal/journal.h"
#include "runtime/testing/scratch_files.h"

namespace sumforge {
namespace {

constexpr std::int64_t kNine = 1799056800;  // a morning; the openings below last an hour

PrintedSet practice_sheet(const std::string& code) {
  PrintedSet set;
  set.time = kNine - 3600;
  set.program = "PRACTICE";
  set.parameters = {.operation = Operation::add, .first_digits = 2, .second_digits = 2, .problem_count = 3};
  set.sheet = 12;
  set.practice = PracticeSheetSource{.description = "title = \"Sums\"\n"};
  set.code = code;
  return set;
}

class AnswerJournalTest : public testing::Test {
 protected:
  std::filesystem::path file() const { return scratch_.path() / "journal.sqlite"; }

  // Two sheets of one class, opened together for an hour.
  void SetUp() override {
    Journal journal(file());
    journal.add_class({"3B", {{"Ada", "", false, ""}, {"Ben", "", false, ""}}}, false, kNine - 7200);
    const std::vector<std::string> codes = journal.draw_sheet_codes(2);
    code_ = codes;
    const PrintedSet sheets[] = {practice_sheet(codes[0]), practice_sheet(codes[1])};
    const std::string pupils[] = {"Ada", "Ben"};
    ids_ = journal.add_for_pupils(sheets, "3B", pupils);
  }
  AnswerOpening opening(bool second_try = false) const {
    return {.teacher = "", .class_name = "3B", .set_ids = ids_, .opened_at = kNine, .until = kNine + 3600,
            .second_try = second_try};
  }
  Submission submission(std::int64_t opening_id, int attempt, int correct, std::int64_t at = kNine + 600) const {
    return {.set_id = ids_[0], .opening_id = opening_id, .attempt = attempt, .correct = correct, .problems = 3,
            .seconds = 300, .submitted_at = at,
            .answers = {{"17", "", true}, {"3,5", "", correct > 1}, {"", "", false}}};
  }

  ScratchDirectory scratch_;
  std::vector<std::string> code_;
  std::vector<std::int64_t> ids_;
};

TEST_F(AnswerJournalTest, FindsASheetByItsCodeOnlyWhileItIsOpen) {
  Journal journal(file());
  EXPECT_FALSE(journal.open_sheet(code_[0], kNine)) << "never opened";
  const std::int64_t id = journal.open_for_answers(opening());
  const std::optional<OpenSheet> found = journal.open_sheet(code_[1], kNine + 60);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->set_id, ids_[1]);
  EXPECT_EQ(found->opening.set_ids, ids_);
  EXPECT_FALSE(journal.open_sheet(code_[1], kNine + 3600)) << "past its time";
  EXPECT_FALSE(journal.open_sheet("K7QF3M", kNine + 60)) << "no sheet's code";

  // Opened again, the earlier opening ends; closed, no code finds it.
  const std::int64_t again = journal.open_for_answers(opening());
  EXPECT_EQ(journal.answer_opening(id)->closed_at, kNine);
  EXPECT_EQ(journal.answer_openings(kNine + 60).size(), 1U);
  EXPECT_TRUE(journal.close_answers(again, kNine + 120));
  EXPECT_FALSE(journal.close_answers(again, kNine + 130)) << "closed already";
  EXPECT_FALSE(journal.open_sheet(code_[0], kNine + 130));
  EXPECT_TRUE(journal.answer_openings(kNine + 130).empty());
  EXPECT_EQ(journal.answer_openings().size(), 2U);
}

TEST_F(AnswerJournalTest, KeepsOneSubmissionASheetWithItsScoreAndAnswers) {
  Journal journal(file());
  const std::int64_t id = journal.open_for_answers(opening());
  EXPECT_EQ(journal.first_view(id, ids_[0], kNine + 300), kNine + 300);
  EXPECT_EQ(journal.first_view(id, ids_[0], kNine + 400), kNine + 300) << "the first view stays";

  EXPECT_EQ(journal.submit_answers(submission(id, 1, 2), "2027-01-04"), SubmissionKept::kept);
  EXPECT_EQ(journal.submit_answers(submission(id, 1, 3), "2027-01-04"), SubmissionKept::used_up);
  EXPECT_EQ(journal.submit_answers(submission(id, 2, 3), "2027-01-04"), SubmissionKept::used_up)
      << "no second try allowed";
  EXPECT_EQ(journal.score_of(ids_[0]), (Score{ids_[0], 2, 300, "2027-01-04", kNine + 600}));
  const std::optional<Submission> kept = journal.last_submission(ids_[0]);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->answers, submission(id, 1, 2).answers);
  EXPECT_EQ(journal.submissions(id).size(), 1U);
  EXPECT_EQ(journal.pupil_record("3B", "Ada")->sets.front().submissions.front().answers, kept->answers)
      << "what the pupil typed is theirs to see";

  Submission other = submission(id, 1, 1, kNine + 3600);
  other.set_id = ids_[1];
  EXPECT_EQ(journal.submit_answers(other, "2027-01-04"), SubmissionKept::not_open) << "past its time";
  EXPECT_FALSE(journal.score_of(ids_[1]));
}

TEST_F(AnswerJournalTest, ASecondTryReplacesTheScoreOnceOnly) {
  Journal journal(file());
  const std::int64_t id = journal.open_for_answers(opening(true));
  EXPECT_EQ(journal.submit_answers(submission(id, 2, 3), "2027-01-04"), SubmissionKept::used_up) << "no first yet";
  EXPECT_EQ(journal.submit_answers(submission(id, 1, 1), "2027-01-04"), SubmissionKept::kept);
  EXPECT_EQ(journal.submit_answers(submission(id, 2, 3), "2027-01-04"), SubmissionKept::kept);
  EXPECT_EQ(journal.submit_answers(submission(id, 2, 2), "2027-01-04"), SubmissionKept::used_up);
  EXPECT_EQ(journal.score_of(ids_[0])->correct, 3);
  EXPECT_EQ(journal.last_submission(ids_[0])->attempt, 2);
  EXPECT_EQ(journal.submissions(id).size(), 1U) << "each sheet's newest";
}

TEST_F(AnswerJournalTest, WritersRacingForOneSheetKeepOneSubmission) {
  std::int64_t id = 0;
  {
    Journal journal(file());
    id = journal.open_for_answers(opening());
  }
  std::atomic<int> kept{0};
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i) {
    writers.emplace_back([&, i] {
      Journal journal(file());
      if (journal.submit_answers(submission(id, 1, i % 4), "2027-01-04") == SubmissionKept::kept) ++kept;
    });
  }
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(kept, 1);
  Journal journal(file());
  EXPECT_EQ(journal.submissions(id).size(), 1U);
  EXPECT_EQ(journal.score_of(ids_[0])->correct, journal.last_submission(ids_[0])->correct);
}

TEST_F(AnswerJournalTest, MarksHeldBackAreReleasedOnce) {
  Journal journal(file());
  AnswerOpening later = opening();
  later.marks = MarksShown::later;
  const std::int64_t id = journal.open_for_answers(later);
  EXPECT_FALSE(journal.answer_opening(id)->marks_shown());
  EXPECT_TRUE(journal.release_marks(id, kNine + 900));
  EXPECT_FALSE(journal.release_marks(id, kNine + 901));
  EXPECT_TRUE(journal.answer_opening(id)->marks_shown());
}

TEST_F(AnswerJournalTest, ErasingAPupilErasesTheAnswersTheyTyped) {
  Journal journal(file());
  const std::int64_t id = journal.open_for_answers(opening());
  ASSERT_EQ(journal.submit_answers(submission(id, 1, 2), "2027-01-04"), SubmissionKept::kept);
  ASSERT_TRUE(journal.erase_pupil("3B", "Ada", false));
  EXPECT_FALSE(journal.last_submission(ids_[0]));
  EXPECT_TRUE(journal.submissions(id).empty());
}

}  // namespace
}  // namespace sumforge
