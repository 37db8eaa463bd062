#include "command/progress_command.h"

#include <memory>

#include "command/class_command.h"
#include "command/command_support.h"
#include "command/score_command.h"
#include "printout/pdf_printer.h"
#include "printout/progress_chart.h"
#include "runtime/file_writer.h"
#include "runtime/minutes_seconds.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

struct ProgressOptions {
  std::string class_name;
  // Empty means tables on the output instead of a PDF.
  std::string pdf;
};

std::string pupil_detail(const Pupil& pupil) {
  return "tier " + pupil.tier + (pupil.large_print ? ", large print" : "");
}

std::string progress_table(const std::vector<PupilProgress>& pupils) {
  std::string table;
  for (const PupilProgress& pupil : pupils) {
    if (!table.empty()) table += "\n";
    table += printable(pupil.pupil.name) + " (" + printable(pupil_detail(pupil.pupil)) + ")\n";
    if (pupil.scores.empty()) {
      table += "  no scores yet\n";
      continue;
    }
    table += "  DATE        SHEET  CORRECT  TIME\n";
    for (const ScoredSheet& scored : pupil.scores) {
      const std::string correct = std::to_string(scored.score.correct) + "/" + std::to_string(scored.problems);
      // The widths 10, 5 and 7, with two blanks between, put each value under its heading: SHEET
      // starts at column 14, CORRECT at 21 and TIME at 30, counted from 0.
      std::string line = "  " + padded(printable(scored.score.done_on), 10) + "  " +
                         padded(std::to_string(scored.sheet), 5) + "  " + padded(correct, 7) + "  " +
                         (scored.score.seconds ? minutes_seconds(*scored.score.seconds) : "");
      // A score without a time would end in blanks. The line always holds the "correct/problems"
      // text, so a last non-blank is always found.
      line.erase(line.find_last_not_of(' ') + 1);
      table += line + "\n";
    }
  }
  return table;
}

int progress_command(const ProgressOptions& options, CommandContext& context) {
  // A paper setting that cannot work is refused before the journal is read.
  Paper paper = Paper::letter;
  try {
    if (!options.pdf.empty()) paper = paper_from_setting(context.setting("SUMFORGE_PAPER"));
  } catch (const RuntimeFault& fault) {
    throw UsageRefusal{std::string(fault.what()).substr(std::string_view("Printer fault: ").size()), ""};
  }
  Journal journal = open_journal(context);
  if (!journal.class_list(options.class_name)) {
    throw UsageRefusal{"no class " + options.class_name + " in the journal (class list shows those kept)", ""};
  }
  const std::vector<PupilProgress> pupils = journal.progress(options.class_name);
  if (options.pdf.empty()) {
    context.out << progress_table(pupils);
    return kExitDone;
  }
  ProgressCharts charts{"Class " + journal.class_list(options.class_name)->name + ": correct over the weeks", {}};
  for (const PupilProgress& pupil : pupils) {
    PupilChart chart{pupil.pupil.name, pupil_detail(pupil.pupil), {}};
    for (const ScoredSheet& scored : pupil.scores) {
      chart.points.push_back({scored.score.done_on, scored.score.correct, scored.problems});
    }
    charts.pupils.push_back(std::move(chart));
  }
  write_file_whole(options.pdf, progress_charts_pdf(charts, paper), ExistingFile::replaced);
  context.out << printable(options.pdf) << "\n";
  return kExitDone;
}

}  // namespace

void add_progress_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen) {
  // The parser writes into these options and chosen reads them after this function has returned,
  // so the callbacks share ownership of them.
  auto options = std::make_shared<ProgressOptions>();
  CLI::App* progress = app.add_subcommand("progress", "Each pupil's scores of a class, as tables or as charts");
  progress->add_option("--class", options->class_name, "the class, as class list shows it")
      ->required()
      ->type_name("NAME");
  progress->add_option("--pdf", options->pdf, "draws each pupil's chart over the weeks in this PDF instead")
      ->type_name("FILE");
  progress->callback(
      [&chosen, &context, options] { chosen = [&context, options] { return progress_command(*options, context); }; });
}

}  // namespace sumforge
