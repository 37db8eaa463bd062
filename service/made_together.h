// A set made together (a class set, a practice set, a class's sheets) printed again from the
// journal: its pupils' pages or its keys as one PDF, the bytes it was first made as
// (SOURCE_DATE_EPOCH given the same).
#pragma once

#include <optional>
#include <string>

#include "journal/journal.h"
#include "printout/page_renderer.h"
#include "service/printed_part.h"
#include "service/worksheet_service.h"

namespace sumforge {

// The class whose pupils the sets were made for; none when they were made for no pupils.
std::optional<std::string> class_of_set(Journal& journal, const MadeTogether& set);

// Whether the viewer may see the set: each of its sets as visible_to says for its teacher, and a
// class's sheets as their class's pupils (service/visibility.h).
bool visible_set(Journal& journal, const MadeTogether& set, const Viewer& viewer);

// The set's worksheets or its keys (`part`), as the page made them, a practice set's keys apart.
// `paper` is for a class set of an older journal, which kept no paper. None when the printing of a
// sheet ended before that part (part_printed_whole). Throws JournalError, RuntimeFault.
std::optional<std::string> made_together_pdf(Journal& journal, const MadeTogether& set, SetPart part, Paper paper);

}  // namespace sumforge
