// Practice-sheet class sets, as the command line and the page make them: K sheets of one
// description, all different, typeset as PDF, journaled with what draws each again, and the
// presets they may start from.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "journal/journal.h"
#include "practice/description.h"
#include "practice/drawn_sheet.h"
#include "practice/preset.h"
#include "printout/page_renderer.h"
#include "printout/practice_layout.h"
#include "service/make_stop.h"
#include "service/printed_part.h"
#include "service/set_size.h"

namespace sumforge {

struct PracticeOrder {
  practice::Description description;
  int copies = 1;
  std::optional<std::int64_t> seed = {};  // sheet 1's; none: seeds the journal has never printed
  // With no `seed`: sheet 1's as the page's preview drew it, kept while the journal has printed
  // none of the set's seeds (else fresh ones are chosen), so that Make makes the sheet previewed.
  std::optional<std::int64_t> previewed_seed = {};
  std::string owner_heading = {};         // UTF-8, as the pages print it
  Paper paper = Paper::letter;
  std::string teacher = {};  // the account that asked for it on the page; empty at the command line
  bool compact_keys = false;  // one key for the set, each sheet's answers under its number
  bool keys_apart = true;     // false: the keys follow the sheets in pupils_pdf, and keys_pdf is empty
};

// What the journal's columns of a set show for a practice sheet: its first section's first
// operation and operands and the problems of all its sections; for a drill, its facts' operation
// (times tables multiply, bonds add) and its problems.
WorksheetParameters listed_parameters(const practice::Description& description);

// Why the order cannot be made, or none: the description's fault or the count of the problems its
// settings allow ("these settings allow 45 different problems; the sheet asks for 99; widen ..."),
// or the copies out of range.
std::optional<std::string> practice_refusal(const PracticeOrder& order);

struct PracticeSet {
  std::vector<practice::DrawnSheet> sheets;
  std::vector<std::int64_t> seeds;  // sheet i's own: the first seed + i
  std::string pupils_pdf;
  std::string keys_pdf;  // compact when the order asks; empty when the keys are not apart
};

// The first seed of the order's set: its own, else one whose sheets' seeds the journal (when there
// is one) has never printed: the previewed seed while it is such a one. Throws JournalError when the
// journal cannot be read.
std::int64_t practice_first_seed(const PracticeOrder& order, Journal* journal);

// A set's sheets drawn, and its sheet 1 laid out for its pupils: what the set's size is known by
// before it is typeset, the layout kept for the typesetting.
struct DrawnPracticeSet {
  std::vector<practice::DrawnSheet> sheets;
  std::vector<std::int64_t> seeds;  // sheet i's own: the first seed + i
  std::vector<LaidOutPage> first_sheet_pages;
  SetSize size;  // its problems, and its sheets' pages as its sheet 1 has them
};

// The order's sheets (it must have no refusal): sheet i drawn from `first` + i after those before
// it, so that no problem and no sheet number repeats while the settings allow others, with the
// code codes[i] (service/sheet_codes.h; one at random where none is given). `stop` is asked before
// each sheet (service/make_stop.h). Throws RuntimeFault when the pages cannot be laid out,
// MakeStopped.
DrawnPracticeSet draw_practice_sheets(const PracticeOrder& order, std::int64_t first, const StopAsked& stop = {},
                                      const std::vector<std::string>& codes = {});

// The drawn sheets typeset, `stop` asked before each page. Throws RuntimeFault, MakeStopped.
PracticeSet typeset_practice_set(const PracticeOrder& order, DrawnPracticeSet drawn, const StopAsked& stop = {});

// Both of the above.
PracticeSet draw_practice_set(const PracticeOrder& order, std::int64_t first, const StopAsked& stop = {},
                              const std::vector<std::string>& codes = {});

// The same from practice_first_seed, with codes the journal draws; `sized` is told the set's size
// once its sheets are drawn, before they are typeset. Throws JournalError too.
PracticeSet make_practice_set(const PracticeOrder& order, Journal* journal,
                              const std::function<void(const SetSize&)>& sized = {});

// The order's problems, and its sheets' pages as its sheet 1 has them, drawn from the order's seed
// (0 without one).
SetSize practice_set_size(const PracticeOrder& order);

// Records each sheet of the set, with its description's canonical text and its place in the set,
// sent to `destination`. Throws JournalError.
void journal_practice_set(Journal& journal, const PracticeOrder& order, const PracticeSet& set,
                          const std::string& destination);

// The first page of sheet 1 as a PNG, drawn from the order's seed, else its previewed seed (0 when
// it has neither). The order must have no refusal. Throws RuntimeFault.
std::string practice_preview_png(const PracticeOrder& order, double dpi);

// A journaled practice sheet again, drawn from what the journal keeps of it: its description and
// its place in its class set. For reprints and for --like.
struct JournaledSheet {
  practice::Description description;
  practice::DrawnSheet sheet;
  Paper paper = Paper::letter;
  bool compact_key = false;
};
// None when the set is no practice sheet. Throws JournalError when what is kept does not read.
std::optional<JournaledSheet> journaled_sheet(const PrintedSet& set);

// The PDF of a journaled practice sheet, or of its worksheet or its key alone: the same bytes as
// the sheet made alone (SOURCE_DATE_EPOCH given the same), pupils' pages then key. Throws
// RuntimeFault.
std::string practice_part_pdf(const JournaledSheet& sheet, SetPart part);
// The same for journaled practice sheets made together, on one paper: the bytes of the set as made.
std::string practice_sheets_pdf(const std::vector<practice::DrawnSheet>& sheets, Paper paper, bool compact_key,
                                SetPart part);

// A preset, shipped or the teacher's own.
struct ListedPreset {
  practice::Preset preset;
  bool own = false;
};

// The shipped presets and the teacher's own from the journal (none without one), by curriculum and
// grade, then name, the teacher's after the shipped of the same grade. Own presets that no longer read are
// left out.
std::vector<ListedPreset> presets(Journal* journal, std::string_view teacher);

// The preset of that name, the teacher's own or shipped; none when there is none.
std::optional<ListedPreset> preset_named(Journal* journal, std::string_view teacher, std::string_view name);

// Why the teacher cannot save a preset of that name, or empty: a name that cannot be a preset's,
// or a shipped preset's in any case.
std::string saved_preset_problem(std::string_view name);

// Keeps the preset as the teacher's own, in place of theirs of the same name. Throws JournalError.
void save_preset(Journal& journal, std::string_view teacher, const practice::Preset& preset, std::int64_t time);

}  // namespace sumforge
