// Scanned practice sheets marked: each page found by its code, its problems' boxes read and judged
// against the key, as a proposal for the teacher to confirm. Nothing here writes to the journal:
// confirm_marks does, with the marks as the teacher confirmed them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "scan/digit_model.h"
#include "scan/page_marks.h"
#include "scan/problem_verdict.h"
#include "scan/scanned_pages.h"

namespace sumforge {

// What became of a scanned page.
enum class PageFinding {
  marked,
  no_code,        // no sheet code was read from it
  unknown_code,   // its code names no sheet of the journal
  not_practice,   // its code names a set that is no practice sheet
  no_such_page,   // its sheet has fewer pages
  no_marks,       // its corner marks were not all found
  scanned_twice,  // the same page of the same sheet came before
};

struct ScannedFile {
  std::string name;  // as the teacher gave it
  std::vector<scan::ScannedPage> pages;
};

struct PageReport {
  std::string file;
  int page = 1;  // of its file
  PageFinding finding = PageFinding::marked;
  std::optional<scan::SheetPage> sheet;
  bool upside_down = false;
};

// A problem of a scanned page, as read and judged.
struct ProposedMark {
  std::string code;
  std::int64_t set_id = 0;
  int problem = 1;  // from 1, in the sheet's order
  std::string key;  // the key's answer, its digits only (a remainder's after the quotient's)
  scan::ProblemMark mark;
  std::vector<std::string> crops;  // PNG, each answer box's inside as scanned, left to right
};

struct SheetSummary {
  std::string code;
  std::int64_t set_id = 0;
  std::optional<PupilLink> pupil;
  int problems = 0;  // the sheet's
  int pages = 0;     // the sheet's
  int pages_scanned = 0;
  int right = 0, wrong = 0, unsure = 0;  // of the problems scanned
};

struct MarkingProposal {
  std::vector<PageReport> pages;
  std::vector<ProposedMark> problems;  // sheet by sheet as first scanned, each in the sheet's order
  std::vector<SheetSummary> sheets;
};

// The files' pages marked. Throws JournalError.
MarkingProposal propose_marks(Journal& journal, const std::vector<ScannedFile>& files, const scan::DigitModel& model);

// The codes of the proposal's sheets that are not `teacher`'s to mark: a pupil's sheet of another's
// class, or a sheet for no pupil that another made; with `teacher` "", as a server without accounts
// shows them (a teacher's class's pupils to no one).
std::vector<std::string> sheets_of_others(Journal& journal, const MarkingProposal& proposal, const std::string& teacher);

// A teacher's word on a problem: right or wrong, whatever the proposal said.
struct MarkDecision {
  std::string code;
  int problem = 1;
  bool right = false;
};

// Why the proposal cannot be confirmed with the decisions (a decision for no problem of it, an
// unsure problem left undecided, a sheet not scanned whole), or none.
std::optional<std::string> confirmation_refusal(const MarkingProposal& proposal, const std::vector<MarkDecision>& decisions);

// The scores of the proposal's sheets as confirmed, each done on `done_on`, and the digits of the
// problems confirmed right, into the journal at once. The proposal must have no refusal. Throws
// JournalError.
std::vector<Score> confirm_marks(Journal& journal, const MarkingProposal& proposal,
                                 const std::vector<MarkDecision>& decisions, const std::string& done_on);

}  // namespace sumforge
