// The practice-sheet form: the sheet's kind, title, print size, sheets, heading, paper, language,
// decimal mark and keys,
// then a sheet of sections, whose fields are named by their number (s1_first, s2_problems, ...),
// or a fact drill, whose fields are named drill_pool, drill_tables, .... Reading what a browser
// sent into the form's values, and the values into a practice sheet's order. Sections are added and
// removed, and the kind changed, by posts of the form itself, with every value sent back, so the
// page needs no script.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "practice/description.h"
#include "serve/form.h"
#include "service/practice_set.h"
#include "service/worksheet_service.h"

namespace sumforge {

// A section's values as the form shows them, as typed.
struct PracticeSectionValues {
  std::vector<std::string> operations{"add"};  // the names ticked, in the order of kOperations
  std::string first = "3";                     // "D" digits, or "MIN-MAX"
  std::string second = "3";
  std::string places = "0";
  std::string problems = "10";
  std::string instruction;
  std::string layout = "vertical";
  std::string regroup = "any";    // add and subtract
  std::string carry = "any";      // multiply
  std::string remainders = "no";  // divide
  bool grid = false;              // multiply and divide
  bool trivial = false;
  // "arithmetic": the four operations, with the values above; else a problem kind's name, whose
  // settings' values, by setting, are the section's fields beside problems, instruction and layout.
  std::string kind = "arithmetic";
  std::map<std::string, std::string, std::less<>> settings = {};

  bool operator==(const PracticeSectionValues&) const = default;
};

// A fact drill's values as the form shows them, as typed.
struct PracticeDrillValues {
  std::string pool = "times";
  std::string tables = "2-12";  // the times tables, or the totals of the bonds: "2-12", "2, 5, 10"
  std::string facts = "0-10";   // "MIN-MAX"
  std::string form = "missing";  // bonds
  std::string order = "once";
  std::string problems = "20";
  std::string quotas;  // "7=3, 12=2"; may be empty
  std::string instruction;

  bool operator==(const PracticeDrillValues&) const = default;
};

struct PracticeFormValues {
  std::string kind = "arithmetic";  // or "drill"
  std::string title;
  std::string size = "normal";
  std::string copies = "1";
  std::string owner;  // UTF-8
  std::string paper = "letter";
  std::string language = "en";   // the sheet's words: en, de, fr, es, nl
  std::string decimal = "point";  // or "comma"
  bool compact_keys = false;
  // Sheet 1's seed as the preview drew it, kept in the form so that Make makes that sheet; "" until
  // the page chooses one.
  std::string first_seed;
  std::vector<PracticeSectionValues> sections{PracticeSectionValues{}};  // one at least, shown for arithmetic
  PracticeDrillValues drill{};                                          // shown for a drill

  bool operator==(const PracticeFormValues&) const = default;
};

// What a post of the form asks for, in its `action` field.
enum class PracticeAction {
  preview,         // show the form again, with the preview of its values
  add_section,     // a section more, like the last
  remove_section,  // the section numbered `section` goes
  make,            // the class set
};

struct PracticePost {
  PracticeFormValues values;
  PracticeAction action = PracticeAction::preview;
  int section = 0;  // the section to remove, from 1
};

// Web bounds that keep a filled-in form's address (the preview's) within what a server reads.
inline constexpr std::size_t kMostLineCharacters = 60;  // the title, the heading, an instruction

// The name of a section's field: section_field(2, "first") is "s2_first".
std::string section_field(int section, std::string_view name);

// The form's values out of the decoded parameters: the sheet's fields once each, the sections'
// numbered from 1 without a gap (a section's kind, s1_kind, may be left out: the four operations;
// sent, the section's other fields may be left out, as after a change of its kind, and take their
// defaults), at most practice::kMostSections, the ticks (operations, grid,
// trivial, compact keys) and the first seed present or not, the drill's fields all or none. The fields of the kind
// not chosen, or not sent, take their defaults: one section, the default drill. Any other field,
// or one twice, is malformed. The language and the decimal mark may be left out: English, the point.
std::variant<PracticeFormValues, MalformedForm> read_practice_values(
    const std::multimap<std::string, std::string>& parameters);
// The same for a post of the form, which also names its action ("preview", "add-section",
// "remove-N", "make"); the session's token is left to the server. Make with a kind whose fields
// were not sent (the kind changed and not yet shown), the sheet's or a section's, is a preview: the
// page shows that kind's fields before anything is made of them.
std::variant<PracticePost, MalformedForm> read_practice_post(const std::multimap<std::string, std::string>& parameters);

// The values as the fields are sent, in the form's order, those of the kind's alone: what a
// browser posts, and the query of the preview and of "Make another set".
std::vector<std::pair<std::string, std::string>> practice_fields(const PracticeFormValues& values);

// The sheet in `language`, with the language's own decimal mark.
void write_sheet_in(practice::Language language, PracticeFormValues& values);

// The values that show the order in the form: its description (sections or drill), sheets,
// heading, paper and keys; no first seed, so that the form's sheets are new ones.
PracticeFormValues practice_values_of(const PracticeOrder& order);

// The order asked for in the values: each value of its kind, the description without fault (each
// refusal names the field at fault: "s2_regroup"), sheets at most kMaxCopiesOnTheWeb, the texts
// valid UTF-8 on one line. The rules go only to the sections whose operations take them: regrouping to
// addition and subtraction, carrying to multiplication, remainders to division, squared paper to
// multiplication and division; the bonds' form to bonds. A drill's refusals name its fields
// ("drill_tables"). The first seed, when there is one, is the order's previewed seed. Whether the
// settings allow enough problems is the service's check.
std::variant<PracticeOrder, Refusal> read_practice_order(const PracticeFormValues& values);

}  // namespace sumforge
