// A set made together (a class set, a practice set, a class's sheets) printed again from the
// journal: its pupils' pages or its keys as one PDF, the bytes it was first made as
// (SOURCE_DATE_EPOCH given the same).
#pragma once

#include <optional>
#include <string>

#include "journal/journal.h"
#include "printout/page_renderer.h"
#include "service/class_set.h"
#include "service/printed_part.h"
#include "service/worksheet_service.h"

namespace sumforge {

// The class whose pupils the sets were made for; none when they were made for no pupils.
std::optional<std::string> class_of_set(Journal& journal, const MadeTogether& set);

// Whether the viewer may see the set: each of its sets as visible_to says for its teacher, and a
// class's sheets as their class's pupils (service/visibility.h).
bool visible_set(Journal& journal, const MadeTogether& set, const Viewer& viewer);

// The journal's entries of the set with their printer bytes. Throws JournalError.
std::vector<JournalEntry> printed_entries(Journal& journal, const MadeTogether& set);
// A class set's printer streams again, from its printed entries, as class_set_streams gives them.
ClassSetStreams class_set_streams_again(const std::vector<JournalEntry>& printed, bool keys_apart);
// A class set's document title, after `label` when there is one ("ANSWER KEY"); empty for sets no
// program of the catalogue printed.
std::string class_set_again_title(const MadeTogether& set, std::string_view label);
// A practice set's sheets drawn again, each with its pupil's name and class when made for one.
// Throws JournalError.
std::vector<practice::DrawnSheet> practice_sheets_again(Journal& journal, const MadeTogether& set);

// The set's worksheets or its keys (`part`), as the page made them, a practice set's keys apart;
// a practice set's whole_set is its sheets with their keys following.
// `paper` is for a class set of an older journal, which kept no paper. None when the printing of a
// sheet ended before that part (part_printed_whole). Throws JournalError, RuntimeFault.
std::optional<std::string> made_together_pdf(Journal& journal, const MadeTogether& set, SetPart part, Paper paper);

}  // namespace sumforge
