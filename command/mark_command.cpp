#include "command/mark_command.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "command/command_support.h"
#include "command/help_format.h"
#include "journal/sheet_code.h"
#include "runtime/calendar_day.h"
#include "runtime/file_writer.h"
#include "runtime/runtime.h"
#include "scan/scanned_pages.h"
#include "service/marking.h"
#include "service/marking_model.h"
#include "service/marking_review.h"
#include "service/marking_store.h"
#include "service/png_address.h"

namespace sumforge {
namespace {

// opencv-doc's handwritten digits, which --retrain trains on with the school's.
constexpr char kHandwrittenDigits[] = "/usr/share/doc/opencv-doc/examples/data/digits.png";

struct MarkOptions {
  std::vector<std::string> files;
  std::string json;
  std::string review;
  bool confirm = false;
  bool retrain = false;
  std::vector<std::string> right;
  std::vector<std::string> wrong;
  // The page's own (sumforge serve runs this program with them): the proposal kept in a file of
  // the page's, only the teacher's sheets marked, and what the page shows of the proposal.
  std::string proposal;
  std::optional<std::string> teacher;
  std::string summary;
};

std::filesystem::path proposal_of(const MarkOptions& options, const std::filesystem::path& journal) {
  return options.proposal.empty() ? proposal_file(journal) : std::filesystem::path(options.proposal);
}

std::filesystem::path journal_of(const CommandContext& context) {
  const std::optional<std::filesystem::path> file = journal_file(context);
  if (!file) throw UsageRefusal{"the journal is off (SUMFORGE_JOURNAL=off): marking needs its sheets", ""};
  return *file;
}

std::string_view finding_text(PageFinding finding) {
  switch (finding) {
    case PageFinding::marked: return "marked";
    case PageFinding::no_code: return "no sheet code was read: not a sheet of Sumforge, or scanned too faint";
    case PageFinding::unknown_code: return "its code names no sheet of this journal";
    case PageFinding::not_practice: return "its code names a sheet that is not a practice sheet";
    case PageFinding::no_such_page: return "its sheet has no such page";
    case PageFinding::no_marks: return "its four corner marks were not all found: scan the whole page";
    case PageFinding::scanned_twice: return "scanned twice: the first scan is marked";
  }
  return "";
}

std::string json_of(const MarkingProposal& proposal) {
  nlohmann::json marks = nlohmann::json::array();
  for (const ProposedMark& mark : proposal.problems) {
    marks.push_back({{"code", mark.code},
                     {"problem", mark.problem},
                     {"read", mark.mark.read},
                     {"verdict", scan::verdict_name(mark.mark.verdict)},
                     {"confidence", std::round(mark.mark.confidence * 100) / 100}});
  }
  return marks.dump() + "\n";
}

// The proposal as the page shows it: the pages not marked, each sheet's summary, and each problem
// with the key's answer and its boxes as scanned.
std::string summary_of(const MarkingProposal& proposal) {
  nlohmann::json pages = nlohmann::json::array();
  for (const PageReport& page : proposal.pages) {
    if (page.finding == PageFinding::marked) continue;
    pages.push_back({{"file_page", page.page}, {"finding", finding_text(page.finding)}});
  }
  nlohmann::json sheets = nlohmann::json::array();
  for (const SheetSummary& sheet : proposal.sheets) {
    sheets.push_back({{"code", sheet.code}, {"class", sheet.pupil ? sheet.pupil->class_name : ""},
                      {"pupil", sheet.pupil ? sheet.pupil->pupil : ""}, {"problems", sheet.problems},
                      {"pages", sheet.pages}, {"pages_scanned", sheet.pages_scanned}, {"right", sheet.right},
                      {"wrong", sheet.wrong}, {"unsure", sheet.unsure}});
  }
  nlohmann::json problems = nlohmann::json::array();
  for (const ProposedMark& mark : proposal.problems) {
    nlohmann::json crops = nlohmann::json::array();
    for (const std::string& crop : mark.crops) crops.push_back(png_data_address(crop));
    problems.push_back({{"code", mark.code}, {"problem", mark.problem}, {"key", mark.key}, {"read", mark.mark.read},
                        {"verdict", scan::verdict_name(mark.mark.verdict)}, {"crops", std::move(crops)}});
  }
  return nlohmann::json{{"pages", std::move(pages)}, {"sheets", std::move(sheets)}, {"problems", std::move(problems)}}
             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

void report(const MarkingProposal& proposal, std::ostream& out) {
  for (const PageReport& page : proposal.pages) {
    const std::string where = printable(page.file) + " page " + std::to_string(page.page);
    if (page.finding != PageFinding::marked) out << where << ": " << finding_text(page.finding) << "\n";
    if (page.upside_down && page.finding == PageFinding::marked) out << where << ": scanned head down, turned\n";
  }
  int unsure = 0;
  for (const SheetSummary& sheet : proposal.sheets) {
    out << sheet.code;
    if (sheet.pupil) out << " (" << printable(sheet.pupil->pupil) << ", " << printable(sheet.pupil->class_name) << ")";
    out << ": " << sheet.right << " right, " << sheet.wrong << " wrong, " << sheet.unsure << " unsure";
    if (sheet.pages_scanned < sheet.pages) {
      out << "; " << sheet.pages_scanned << " of its " << sheet.pages << " pages scanned, no score until all are";
    }
    out << "\n";
    unsure += sheet.unsure;
  }
  if (proposal.sheets.empty()) {
    out << "No sheet was found to mark.\n";
    return;
  }
  if (unsure > 0) {
    out << unsure << " unsure: see them with sumforge mark --review FILE.pdf, then sumforge mark --confirm with "
        << "--right CODE/N or --wrong CODE/N for each\n";
  } else {
    out << "Nothing is unsure: sumforge mark --confirm puts the scores in\n";
  }
}

int propose(const MarkOptions& options, CommandContext& context) {
  std::vector<ScannedFile> files;
  for (const std::string& name : options.files) {
    try {
      files.push_back({name, scan::read_scanned_pages(name)});
    } catch (const scan::UnreadableScan& refusal) {
      throw UsageRefusal{refusal.what(), ""};
    }
  }
  const std::filesystem::path journal_path = journal_of(context);
  Journal journal(journal_path);
  const scan::DigitModel model = marking_model(journal_path);
  const MarkingProposal proposal = propose_marks(journal, files, model);
  if (options.teacher) {
    const std::vector<std::string> others = sheets_of_others(journal, proposal, *options.teacher);
    if (!others.empty()) {
      std::string codes;
      for (const std::string& code : others) codes += (codes.empty() ? "" : ", ") + code;
      throw UsageRefusal{"the scans hold sheets that are not of your classes, and nothing is marked: " + codes, ""};
    }
  }
  if (!options.json.empty()) write_file_whole(options.json, json_of(proposal), ExistingFile::replaced);
  if (!options.summary.empty()) write_file_whole(options.summary, summary_of(proposal), ExistingFile::replaced);
  save_proposal(proposal_of(options, journal_path), proposal);
  report(proposal, context.out);
  return kExitDone;
}

MarkingProposal kept_proposal(const std::filesystem::path& file) {
  std::optional<MarkingProposal> proposal = load_proposal(file);
  if (!proposal) throw UsageRefusal{"no marks are proposed: mark the scans first (sumforge mark FILE...)", ""};
  return std::move(*proposal);
}

std::vector<MarkDecision> decisions_of(const MarkOptions& options) {
  std::vector<MarkDecision> decisions;
  for (const auto& [names, right] : {std::pair{&options.right, true}, std::pair{&options.wrong, false}}) {
    for (const std::string& name : *names) {
      const std::size_t slash = name.find('/');
      int problem = 0;
      const char* number = slash == std::string::npos ? nullptr : name.data() + slash + 1;
      const std::optional<std::string> code = sheet_code_of(name.substr(0, slash));
      if (!number || !code || std::from_chars(number, name.data() + name.size(), problem).ptr != name.data() + name.size() ||
          problem < 1) {
        throw UsageRefusal{(right ? "--right " : "--wrong ") + printable(name) + ": a sheet's code and a problem, CODE/N", ""};
      }
      decisions.push_back({*code, problem, right});
    }
  }
  return decisions;
}

int confirm(const MarkOptions& options, CommandContext& context) {
  const std::filesystem::path journal_path = journal_of(context);
  const MarkingProposal proposal = kept_proposal(proposal_of(options, journal_path));
  const std::vector<MarkDecision> decisions = decisions_of(options);
  if (const std::optional<std::string> refusal = confirmation_refusal(proposal, decisions)) throw UsageRefusal{*refusal, ""};
  Journal journal(journal_path);
  const std::string today = local_today();
  const std::vector<Score> scores = confirm_marks(journal, proposal, decisions, today);
  for (const Score& score : scores) {
    for (const SheetSummary& sheet : proposal.sheets) {
      if (sheet.set_id != score.set_id) continue;
      context.out << sheet.code << ", set " << sheet.set_id;
      if (sheet.pupil) context.out << " (" << printable(sheet.pupil->pupil) << ", " << printable(sheet.pupil->class_name) << ")";
      context.out << ": " << score.correct << "/" << sheet.problems << " on " << today << "\n";
    }
  }
  std::filesystem::remove(proposal_of(options, journal_path));
  return kExitDone;
}

int review(const MarkOptions& options, CommandContext& context) {
  const MarkingProposal proposal = kept_proposal(proposal_of(options, journal_of(context)));
  write_file_whole(options.review, review_pdf(proposal), ExistingFile::replaced);
  return kExitDone;
}

int retrain(CommandContext& context) {
  const std::filesystem::path journal_path = journal_of(context);
  if (!std::filesystem::is_regular_file(kHandwrittenDigits)) {
    throw CommandFault(std::string(kHandwrittenDigits) + " is missing: install opencv-doc to retrain");
  }
  Journal journal(journal_path);
  const std::size_t school = retrain_digit_model(journal, kHandwrittenDigits, school_digit_model(journal_path));
  context.out << "The digits' model is trained again, on " << school << " of the school's own digits\n";
  return kExitDone;
}

int run_chosen(const MarkOptions& options, CommandContext& context) {
  if ((!options.json.empty() || !options.summary.empty()) && options.files.empty()) {
    throw UsageRefusal{"--json goes with the scans to mark", ""};
  }
  if ((!options.right.empty() || !options.wrong.empty()) && !options.confirm) {
    throw UsageRefusal{"--right and --wrong go with --confirm", ""};
  }
  const int tasks = (options.files.empty() ? 0 : 1) + (options.review.empty() ? 0 : 1) + options.confirm + options.retrain;
  if (tasks != 1) throw UsageRefusal{"give scans to mark, or one of --review, --confirm and --retrain", ""};
  if (!options.files.empty()) return propose(options, context);
  if (options.confirm) return confirm(options, context);
  if (options.retrain) return retrain(context);
  return review(options, context);
}

}  // namespace

int run_mark(std::span<const std::string> arguments, CommandContext& context) {
  CLI::App app("Marks scans of the class's practice sheets against their keys, for the teacher to confirm",
               "sumforge mark");
  app.formatter(worded_help());
  MarkOptions options;
  app.add_option("FILE", options.files, "scans: PDF, PNG, JPEG or TIFF, their pages in any order");
  app.add_option("--json", options.json, "also writes each problem's mark to OUT as JSON")->type_name("OUT");
  app.add_option("--review", options.review, "writes the unsure problems of the marks proposed to a PDF")->type_name("FILE.pdf");
  app.add_flag("--confirm", options.confirm, "puts the marks proposed in as scores, with --right and --wrong taken");
  app.add_option("--right", options.right, "marks the problem right (CODE/N, N from 1 in the sheet's order)")->type_name("CODE/N");
  app.add_option("--wrong", options.wrong, "marks the problem wrong")->type_name("CODE/N");
  app.add_flag("--retrain", options.retrain, "trains the digits' model again, on the school's confirmed digits too");
  app.add_option("--proposal", options.proposal)->group("");
  app.add_option("--teacher", options.teacher)->group("");
  app.add_option("--summary", options.summary)->group("");
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error, context.out, context.errors);
    context.errors << "sumforge mark: " << printable(error.what()) << "\n";
    return kExitUsage;
  }
  try {
    return run_chosen(options, context);
  } catch (const UsageRefusal& refusal) {
    context.errors << "sumforge mark: " << printable(refusal.report) << "\n" << refusal.listing;
    return kExitUsage;
  } catch (const std::exception& fault) {
    context.errors << "sumforge mark: " << printable(fault.what()) << "\n";
  }
  return kExitFault;
}

}  // namespace sumforge
