#include "service/made_together.h"

#include "catalogue/catalogue.h"
#include "frame/engine.h"
#include "printout/printer_stream.h"
#include "runtime/runtime.h"
#include "service/class_set.h"
#include "service/practice_set.h"
#include "service/visibility.h"

namespace sumforge {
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

std::vector<JournalEntry> printed_entries(Journal& journal, const MadeTogether& set) {
  std::vector<JournalEntry> printed;
  for (const JournalEntry& entry : set.entries) {
    std::optional<JournalEntry> whole = journal.get(entry.id);
    if (!whole) throw JournalError("journal: a set made together lost a sheet");
    printed.push_back(std::move(*whole));
  }
  return printed;
}

std::string class_set_again_title(const MadeTogether& set, std::string_view label) {
  if (set.entries.empty()) return {};
  const PrintedSet& first = set.entries.front().set;
  const frame::WorksheetProgram* program = catalogue::worksheet_program_named(first.program);
  if (!program) return {};
  std::vector<int> numbers;
  for (const JournalEntry& entry : set.entries) numbers.push_back(entry.set.sheet);
  return frame::document_title(*program, first.parameters.operation, numbers, label);
}

ClassSetStreams class_set_streams_again(const std::vector<JournalEntry>& printed, bool keys_apart) {
  std::vector<ClassSetSheet> sheets;
  for (const JournalEntry& entry : printed) {
    sheets.push_back({entry.set.seed, {entry.set.printed, entry.set.key_offset, entry.set.sheet}});
  }
  return class_set_streams(sheets, keys_apart);
}

std::vector<practice::DrawnSheet> practice_sheets_again(Journal& journal, const MadeTogether& set) {
  std::vector<practice::DrawnSheet> sheets;
  for (const JournalEntry& entry : set.entries) {
    std::optional<JournaledSheet> journaled = journaled_sheet(entry.set);
    if (!journaled) throw JournalError("journal: a practice set holds a sheet of another kind");
    if (std::optional<PupilLink> pupil = journal.pupil_of_set(entry.id)) {
      journaled->sheet.pupil = pupil->pupil;
      journaled->sheet.pupil_class = pupil->class_name;
    }
    sheets.push_back(std::move(journaled->sheet));
  }
  return sheets;
}

std::optional<std::string> made_together_pdf(Journal& journal, const MadeTogether& set, SetPart part, Paper paper) {
  if (set.entries.empty()) throw JournalError("journal: a set made together has no sheets");
  if (!set.entries.front().set.practice) {
    const std::vector<JournalEntry> printed = printed_entries(journal, set);
    for (const JournalEntry& entry : printed) {
      if (!part_printed_whole(entry.set, part)) return std::nullopt;
    }
    const ClassSetStreams streams = class_set_streams_again(printed, true);
    std::string pdf;
    std::string error;
    const Paper kept = set.paper.empty() ? paper : paper_from_name(set.paper).value_or(paper);
    if (render_pdf_to_memory(parse_printer_stream(part == SetPart::key ? streams.keys : streams.worksheets), kept, pdf,
                             error, {class_set_again_title(set, part == SetPart::key ? "ANSWER KEY" : "")}) ==
        RenderStatus::failed) {
      throw RuntimeFault("the PDF could not be made: " + error);
    }
    return pdf;
  }
  // One paper and one kind of key for the whole set, as it was made.
  const std::optional<JournaledSheet> first = journaled_sheet(set.entries.front().set);
  if (!first) throw JournalError("journal: a practice set holds a sheet of another kind");
  return practice_sheets_pdf(practice_sheets_again(journal, set), first->paper, first->compact_key, part);
}

}  // namespace sumforge
