// Sheets open for pupils to answer on a screen, and the answers they sent, as the journal keeps
// them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sumforge {

// When a pupil sees which of their answers are right: as they submit, or once the teacher releases
// the marks.
enum class MarksShown { now, later };

// Sheets a teacher opened for answers, together: a set made together, or a class's newest sheets.
struct AnswerOpening {
  std::int64_t id = 0;
  std::string teacher = {};          // whose sheets it holds; "" for no one
  std::string class_name = {};       // opened for this class's sheets; "" for a set
  std::int64_t first_set = 0;        // opened for the set made together with this first ID; 0 for a class
  std::vector<std::int64_t> set_ids = {};  // the sheets open, one set each
  std::int64_t opened_at = 0;        // in seconds since 1970
  std::int64_t until = 0;            // open until then, unless closed before
  std::optional<std::int64_t> closed_at = {};
  MarksShown marks = MarksShown::now;
  std::optional<std::int64_t> released_at = {};  // when marks shown later were released
  bool second_try = false;                        // a sheet may be submitted twice

  bool open_at(std::int64_t time) const { return !closed_at && time < until; }
  bool marks_shown() const { return marks == MarksShown::now || released_at.has_value(); }
};

// What a pupil typed for one problem, and whether it was right.
struct TypedAnswer {
  std::string answer = {};
  std::string remainder = {};  // "" where the problem asks for none
  bool right = false;

  bool operator==(const TypedAnswer&) const = default;
};

// One submission of a sheet: its answers in the order of the sheet's problems.
struct Submission {
  std::int64_t set_id = 0;
  std::int64_t opening_id = 0;
  int attempt = 1;  // 2 for a second try
  int correct = 0;
  int problems = 0;
  std::optional<int> seconds = {};  // from the pupil's first view of the sheet
  std::int64_t submitted_at = 0;
  std::vector<TypedAnswer> answers = {};
};

// What became of a submission given to the journal.
enum class SubmissionKept {
  kept,       // with the sheet's score
  used_up,    // the sheet has had all the submissions it may
  not_open,   // the sheet is not open for answers (closed, past its time, or never opened)
};

// A sheet open for answers, found by its code.
struct OpenSheet {
  AnswerOpening opening;
  std::int64_t set_id = 0;
};

}  // namespace sumforge
