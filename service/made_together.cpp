#include "service/made_together.h"

#include "catalogue/catalogue.h"
#include "frame/engine.h"
#include "printout/printer_stream.h"
#include "runtime/runtime.h"
#include "service/class_set.h"
#include "service/practice_set.h"
#include "service/visibility.h"

namespace sumforge {
namespace {

// A class set's printer bytes, kept whole in the journal, typeset as the page first did.
std::string class_set_pdf(const MadeTogether& set, SetPart part, Paper paper) {
  std::vector<ClassSetSheet> sheets;
  std::vector<int> numbers;
  for (const JournalEntry& entry : set.entries) {
    sheets.push_back({entry.set.seed, {entry.set.printed, entry.set.key_offset, entry.set.sheet}});
    numbers.push_back(entry.set.sheet);
  }
  const ClassSetStreams streams = class_set_streams(sheets, true);
  const PrintedSet& first = set.entries.front().set;
  std::string title;
  if (const frame::WorksheetProgram* program = catalogue::worksheet_program_named(first.program)) {
    title = frame::document_title(*program, first.parameters.operation, numbers,
                                  part == SetPart::key ? "ANSWER KEY" : "");
  }
  std::string pdf;
  std::string error;
  const Paper kept = set.paper.empty() ? paper : paper_from_name(set.paper).value_or(paper);
  if (render_pdf_to_memory(parse_printer_stream(part == SetPart::key ? streams.keys : streams.worksheets), kept, pdf,
                           error, {title}) == RenderStatus::failed) {
    throw RuntimeFault("the PDF could not be made: " + error);
  }
  return pdf;
}

}  // namespace

std::optional<std::string> class_of_set(Journal& journal, const MadeTogether& set) {
  if (set.entries.empty()) return std::nullopt;
  const std::optional<PupilLink> link = journal.pupil_of_set(set.entries.front().id);
  if (!link) return std::nullopt;
  return link->class_name;
}

bool visible_set(Journal& journal, const MadeTogether& set, const Viewer& viewer) {
  for (const JournalEntry& entry : set.entries) {
    if (!visible_to(viewer, entry.set.teacher)) return false;
  }
  if (std::optional<std::string> class_name = class_of_set(journal, set)) {
    return visible_to(viewer, journal.class_teacher(*class_name).value_or(""), Holds::pupils);
  }
  return true;
}

std::optional<std::string> made_together_pdf(Journal& journal, const MadeTogether& set, SetPart part, Paper paper) {
  if (set.entries.empty()) throw JournalError("journal: a set made together has no sheets");
  if (!set.entries.front().set.practice) {
    // The printer bytes are not in the list's entries.
    MadeTogether whole{{}, set.paper};
    for (const JournalEntry& entry : set.entries) {
      std::optional<JournalEntry> printed = journal.get(entry.id);
      if (!printed) throw JournalError("journal: a set made together lost a sheet");
      if (!part_printed_whole(printed->set, part)) return std::nullopt;
      whole.entries.push_back(std::move(*printed));
    }
    return class_set_pdf(whole, part, paper);
  }
  std::vector<practice::DrawnSheet> sheets;
  Paper sheets_paper = Paper::letter;
  bool compact_key = false;
  for (const JournalEntry& entry : set.entries) {
    std::optional<JournaledSheet> journaled = journaled_sheet(entry.set);
    if (!journaled) throw JournalError("journal: a practice set holds a sheet of another kind");
    if (std::optional<PupilLink> pupil = journal.pupil_of_set(entry.id)) {
      journaled->sheet.pupil = pupil->pupil;
      journaled->sheet.pupil_class = pupil->class_name;
    }
    sheets_paper = journaled->paper;
    compact_key = journaled->compact_key;
    sheets.push_back(std::move(journaled->sheet));
  }
  return practice_sheets_pdf(sheets, sheets_paper, compact_key, part);
}

}  // namespace sumforge
