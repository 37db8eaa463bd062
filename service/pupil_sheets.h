// A sheet for each pupil of a class, by name: the pupil's tier picks the sheet's description, their
// print its size, and their name stands in its Name field. Each tier's sheets are a practice class
// set of their own (service/practice_set.h), so that a reprint draws any of them again from what
// the journal keeps; no two sheets of the class share a sheet number.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "journal/journal.h"
#include "practice/description.h"
#include "practice/drawn_sheet.h"
#include "printout/page_renderer.h"
#include "service/make_stop.h"
#include "service/printed_part.h"
#include "service/set_size.h"

namespace sumforge {

// A description for each tier of a class, by the tier as the class list writes it.
using TierDescriptions = std::map<std::string, practice::Description, std::less<>>;

// Every tier of the class with the description of the preset of that name, the teacher's own
// ("" for the command line's) or shipped; none when there is no such preset.
std::optional<TierDescriptions> preset_tiers(Journal* journal, std::string_view teacher, std::string_view preset,
                                             const ClassList& list);
// The [tier.NAME] tables of a tier sheets' TOML text (practice/tier_sheets.h), a preset they name
// looked up as preset_tiers does; or why not, as "tiers.toml, [tier.2]: title: ..." or "[tier.1]:
// preset times-9: no such preset".
std::variant<TierDescriptions, std::string> sheet_tiers(Journal* journal, std::string_view teacher,
                                                        std::string_view text, std::string_view source_name);

struct PupilSheetOrder {
  std::string class_name;
  TierDescriptions tiers;
  std::optional<std::int64_t> seed = {};  // the first tier's first seed; none: seeds the journal has never printed
  std::string owner_heading = {};         // UTF-8, as the pages print it
  Paper paper = Paper::letter;
  std::string teacher = {};  // the account that asked for it on the page; empty at the command line
  NamesOnSheets names = NamesOnSheets::full;  // the class's, how each sheet names its pupil
};

// Why the order cannot be made for the class, or none: a tier of the class with no description, a
// description's fault or too few problems for a sheet ("tier 2: these settings allow 45 different
// problems; ..."), or more pupils than a class set has sheets.
std::optional<std::string> pupil_sheets_refusal(const PupilSheetOrder& order, const ClassList& list);

struct PupilSheet {
  Pupil pupil;
  practice::Description description;  // the tier's, in the pupil's print size
  std::int64_t first_seed = 0;         // the seed of its tier's class set
  int position = 0;                    // its place in that class set, from 0
  practice::DrawnSheet sheet;          // with the pupil's name
};

struct PupilSheets {
  std::vector<PupilSheet> sheets;  // by the pupils' names, in the order of the process's locale
  std::string pupils_pdf;
  std::string keys_pdf;  // each sheet's key, in the same order
};

// The order's problems, and the pages of its sheets as the first sheet of each tier has them in
// each print, for the class.
SetSize pupil_sheets_size(const PupilSheetOrder& order, const ClassList& list);

// The class's sheets drawn (the order must have no refusal), each tier's class set after the one
// before, from `first`; `end` is the seed after the last they took. `stop` is asked before each
// sheet. Throws RuntimeFault when the sheet numbers run out, MakeStopped.
struct DrawnPupilSheets {
  std::vector<PupilSheet> sheets;  // by the pupils' names, in any case of their ASCII letters
  std::int64_t first = 0;
  std::int64_t end = 0;
};
DrawnPupilSheets draw_pupil_sheets(const PupilSheetOrder& order, const ClassList& list, std::int64_t first,
                                   const StopAsked& stop = {});
// Whether the journal (when there is one) has printed none of the drawn sheets' seeds. Throws
// JournalError.
bool seeds_fresh(const DrawnPupilSheets& drawn, Journal* journal);
// Where to draw again from when the seeds of `drawn` are not fresh.
std::int64_t next_fresh_start(const DrawnPupilSheets& drawn);
// The drawn sheets typeset, sheet i with the code codes[i] (service/sheet_codes.h; one at random
// where none is given); `stop` is asked before each page. Throws RuntimeFault, MakeStopped.
PupilSheets typeset_pupil_sheets(const PupilSheetOrder& order, DrawnPupilSheets drawn, const StopAsked& stop = {},
                                 const std::vector<std::string>& codes = {});

// The class's sheets, drawn and typeset with codes the journal (when there is one) draws: from the
// order's seed, else from seeds the journal has never printed. Throws RuntimeFault when the pages cannot be made, or the seeds run out;
// JournalError when the journal cannot be read.
PupilSheets make_pupil_sheets(const PupilSheetOrder& order, const ClassList& list, Journal* journal);

// Every tier's sheet written in `language`, in place of the language each gives; a tier that
// gives no decimal mark gets the language's. The journal keeps each sheet so, to reprint the same.
void write_tiers_in(practice::Language language, TierDescriptions& tiers);

// Records each sheet as a practice sheet, sent to `destination`, and ties it to its pupil, in one
// transaction: all or none. Returns the sets' IDs, in the sheets' order. Throws JournalError.
std::vector<std::int64_t> journal_pupil_sheets(Journal& journal, const PupilSheetOrder& order,
                                               const PupilSheets& sheets, const std::string& destination);

// The pupil's latest sheet, in whichever class (the pupil's name in any case), again as a PDF of
// its worksheet, key or both: the same bytes as when it was made alone (SOURCE_DATE_EPOCH given the
// same). None when no sheet was made for the pupil. Throws JournalError, RuntimeFault.
struct ReprintedPupilSheet {
  std::int64_t set_id = 0;
  int sheet_number = 0;
  std::string pdf;
};
std::optional<ReprintedPupilSheet> reprint_latest_of_pupil(Journal& journal, std::string_view pupil, SetPart part);

}  // namespace sumforge
