#include "service/marking.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <ctime>
#include <map>
#include <set>
#include <utility>

#include "practice/drawn_sheet.h"
#include "printout/practice_layout.h"
#include "printout/practice_pages.h"
#include "scan/page_marking.h"
#include "service/marking_sheet.h"
#include "service/practice_set.h"
#include "service/visibility.h"

namespace sumforge {
namespace {

// A sheet a scanned page names, as it was printed.
struct KnownSheet {
  std::int64_t set_id = 0;
  std::optional<PupilLink> pupil;
  double width = 0, height = 0;  // its paper, in points
  std::vector<cv::Mat> printed;  // its pupil's pages as drawn, at the scans' resolution
  std::vector<SheetProblem> problems;
};

// The sheet with the code as it was printed; none when the journal has no set with that code, or
// (`practice` false) a set that is no practice sheet.
std::optional<KnownSheet> known_sheet(Journal& journal, const std::string& code, bool& practice) {
  practice = true;
  const std::vector<JournalEntry> found = journal.list({.code = code});
  if (found.empty()) return std::nullopt;
  const std::optional<JournalEntry> entry = journal.get(found.front().id);
  if (!entry) return std::nullopt;
  std::optional<JournaledSheet> journaled = journaled_sheet(entry->set);
  if (!journaled) {
    practice = false;
    return std::nullopt;
  }
  KnownSheet known{.set_id = entry->id, .pupil = journal.pupil_of_set(entry->id), .width = 0, .height = 0,
                   .printed = {}, .problems = {}};
  if (known.pupil) {
    journaled->sheet.pupil = known.pupil->pupil;
    journaled->sheet.pupil_class = known.pupil->class_name;
  }
  const PracticePageOptions options{.paper = journaled->paper};
  const PaperSize paper = paper_size(journaled->paper);
  known.width = paper.width;
  known.height = paper.height;
  std::string pdf, error;
  if (practice_pdf({journaled->sheet}, options, pdf, error) != RenderStatus::written) {
    throw JournalError("journal: sheet " + code + " cannot be drawn again: " + error);
  }
  for (scan::ScannedPage& page : scan::pdf_pages_drawn(pdf)) known.printed.push_back(std::move(page.image));
  known.problems = sheet_problems(journaled->sheet, options);
  return known;
}

std::string png_of(const cv::Mat& picture) {
  std::vector<unsigned char> bytes;
  cv::imencode(".png", picture, bytes);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

MarkingProposal propose_marks(Journal& journal, const std::vector<ScannedFile>& files, const scan::DigitModel& model) {
  MarkingProposal proposal;
  std::map<std::string, std::optional<KnownSheet>> sheets;
  std::map<std::string, bool> practice_of;
  std::set<std::pair<std::string, int>> seen;
  std::map<std::string, std::vector<ProposedMark>> marks;
  std::vector<std::string> order;  // the sheets, as first scanned
  for (const ScannedFile& file : files) {
    for (const scan::ScannedPage& scanned : file.pages) {
      PageReport& report = proposal.pages.emplace_back(PageReport{file.name, scanned.number, PageFinding::marked, {}, false});
      cv::Mat image = scanned.image.clone();
      const scan::PageIdentity identity = scan::identify_page(image);
      report.upside_down = identity.upside_down;
      report.sheet = identity.sheet;
      if (!identity.sheet) {
        report.finding = PageFinding::no_code;
        continue;
      }
      const std::string& code = identity.sheet->code;
      if (!sheets.contains(code)) {
        bool practice = true;
        sheets[code] = known_sheet(journal, code, practice);
        practice_of[code] = practice;
      }
      const std::optional<KnownSheet>& sheet = sheets[code];
      if (!sheet) {
        report.finding = practice_of[code] ? PageFinding::unknown_code : PageFinding::not_practice;
        continue;
      }
      const int page = identity.sheet->page;
      if (page > static_cast<int>(sheet->printed.size())) {
        report.finding = PageFinding::no_such_page;
        continue;
      }
      if (seen.contains({code, page})) {
        report.finding = PageFinding::scanned_twice;
        continue;
      }
      const std::optional<cv::Mat> registered = scan::registered_page(image, sheet->width, sheet->height);
      if (!registered) {
        report.finding = PageFinding::no_marks;
        continue;
      }
      // Only a page marked counts as scanned: a better scan of it may follow.
      seen.insert({code, page});
      std::vector<scan::ProblemBoxes> boxes;
      for (const SheetProblem& problem : sheet->problems) {
        if (problem.page == page) boxes.push_back(problem.boxes);
      }
      if (!marks.contains(code)) order.push_back(code);
      std::vector<ProposedMark>& sheet_marks = marks[code];
      for (const scan::MarkedProblem& marked : scan::mark_page(*registered, sheet->printed[static_cast<std::size_t>(page - 1)],
                                                               boxes, model)) {
        const SheetProblem& problem = sheet->problems[static_cast<std::size_t>(marked.problem - 1)];
        ProposedMark& proposed = sheet_marks.emplace_back(ProposedMark{code, sheet->set_id, marked.problem, problem.key,
                                                                       marked.mark, {}});
        // The first crop is of the place before the answer, where a digit too many would stand.
        for (std::size_t box = 1; box < marked.crops.size(); ++box) proposed.crops.push_back(png_of(marked.crops[box]));
      }
    }
  }
  for (const std::string& code : order) {
    std::vector<ProposedMark>& sheet_marks = marks[code];
    std::sort(sheet_marks.begin(), sheet_marks.end(),
              [](const ProposedMark& a, const ProposedMark& b) { return a.problem < b.problem; });
    const KnownSheet& sheet = *sheets[code];
    SheetSummary summary{.code = code, .set_id = sheet.set_id, .pupil = sheet.pupil,
                         .problems = static_cast<int>(sheet.problems.size()), .pages = static_cast<int>(sheet.printed.size()),
                         .pages_scanned = 0, .right = 0, .wrong = 0, .unsure = 0};
    summary.pages_scanned = static_cast<int>(std::count_if(seen.begin(), seen.end(), [&](const auto& key) {
      return key.first == code;
    }));
    for (const ProposedMark& mark : sheet_marks) {
      summary.right += mark.mark.verdict == scan::Verdict::right;
      summary.wrong += mark.mark.verdict == scan::Verdict::wrong;
      summary.unsure += mark.mark.verdict == scan::Verdict::unsure;
    }
    proposal.sheets.push_back(std::move(summary));
    proposal.problems.insert(proposal.problems.end(), sheet_marks.begin(), sheet_marks.end());
  }
  return proposal;
}

std::vector<std::string> sheets_of_others(Journal& journal, const MarkingProposal& proposal, const std::string& teacher) {
  std::vector<std::string> codes;
  // No account's name is empty: "" is the page of a server without accounts.
  const Viewer viewer = teacher.empty() ? Viewer() : Viewer(teacher);
  for (const SheetSummary& sheet : proposal.sheets) {
    // A pupil's sheet is their class teacher's to mark, whoever made it; another sheet its maker's.
    const std::optional<JournalEntry> entry = journal.get(sheet.set_id);
    const std::string owner = sheet.pupil ? journal.class_teacher(sheet.pupil->class_name).value_or("")
                                          : (entry ? entry->set.teacher : "");
    if (!entry || !visible_to(viewer, owner, sheet.pupil ? Holds::pupils : Holds::sheets)) codes.push_back(sheet.code);
  }
  return codes;
}

namespace {

// A sheet may be scored once each of its pages is scanned.
bool scanned_whole(const SheetSummary& sheet) { return sheet.pages_scanned == sheet.pages; }

const SheetSummary* sheet_of(const MarkingProposal& proposal, const std::string& code) {
  for (const SheetSummary& sheet : proposal.sheets) {
    if (sheet.code == code) return &sheet;
  }
  return nullptr;
}

// The verdict of the problem once the teacher's decisions are taken: right or wrong, or unsure.
scan::Verdict confirmed(const ProposedMark& mark, const std::vector<MarkDecision>& decisions) {
  for (const MarkDecision& decision : decisions) {
    if (decision.code == mark.code && decision.problem == mark.problem) {
      return decision.right ? scan::Verdict::right : scan::Verdict::wrong;
    }
  }
  return mark.mark.verdict;
}

}  // namespace

std::optional<std::string> confirmation_refusal(const MarkingProposal& proposal, const std::vector<MarkDecision>& decisions) {
  for (const MarkDecision& decision : decisions) {
    const bool found = std::any_of(proposal.problems.begin(), proposal.problems.end(), [&](const ProposedMark& mark) {
      return mark.code == decision.code && mark.problem == decision.problem;
    });
    if (!found) return decision.code + "/" + std::to_string(decision.problem) + " is no problem of the marks proposed";
  }
  std::string undecided;
  for (const ProposedMark& mark : proposal.problems) {
    if (!scanned_whole(*sheet_of(proposal, mark.code))) continue;
    if (confirmed(mark, decisions) != scan::Verdict::unsure) continue;
    undecided += (undecided.empty() ? "" : ", ") + mark.code + "/" + std::to_string(mark.problem);
  }
  if (!undecided.empty()) return "these problems are unsure, and need --right or --wrong: " + undecided;
  return std::nullopt;
}

std::vector<Score> confirm_marks(Journal& journal, const MarkingProposal& proposal,
                                 const std::vector<MarkDecision>& decisions, const std::string& done_on) {
  std::vector<Score> scores;
  std::vector<WrittenDigit> digits;
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  for (const SheetSummary& sheet : proposal.sheets) {
    if (!scanned_whole(sheet)) continue;
    Score score{sheet.set_id, 0, std::nullopt, done_on, now};
    for (const ProposedMark& mark : proposal.problems) {
      if (mark.code != sheet.code || confirmed(mark, decisions) != scan::Verdict::right) continue;
      ++score.correct;
      // A problem confirmed right shows the key's digits, each in its box.
      for (std::size_t box = 0; box < mark.crops.size() && box < mark.key.size(); ++box) {
        digits.push_back({sheet.set_id, mark.problem, static_cast<int>(box), mark.key[box] - '0', mark.crops[box]});
      }
    }
    scores.push_back(score);
  }
  journal.set_marked_scores(scores, digits);
  return scores;
}

}  // namespace sumforge
