// Everything the journal keeps of one pupil, as JSON for their family: the same from the command
// and from the class's page.
//   {"format": 1, "class": "4B", "teacher": "", "pupil": {"name": "Zoë Ng", "tier": "1",
//    "print": "normal", "notes": "", "number": 3}, "sheets": [{"set": 12, "sheet": 235,
//    "made_at": "2026-12-22T09:38:00Z", "program": "practice", "operation": "add", "problems": 20,
//    "description": "<TOML>", "score": {"correct": 18, "seconds": 125, "done_on": "2026-12-23",
//    "entered_at": "2026-12-23T15:00:00Z"}, "answered": [{"attempt": 1, "submitted_at": "...",
//    "correct": 18, "answers": [{"answer": "632", "remainder": "", "right": true}]}],
//    "handwriting": [{"problem": 3, "box": 0, "digit": 7, "picture": "data:image/png;base64,..."}]}]}
// ("handwriting": the digits kept from her marked scans, each box's picture as scanned.)
// Fields are only added, never renamed: a reader takes what it knows.
#pragma once

#include <string>

#include "journal/journal.h"

namespace sumforge {

std::string pupil_export_json(const PupilRecord& record);

}  // namespace sumforge
