// A kind of practice problem as one part: its settings (named, labelled, with their allowed
// values, so that the TOML, the command's options and the page's fields are made from them), the
// count of the problems they allow and the draw by index, each problem's line as printed and its
// answer, the checker's rules and the dump's entry. A kind lives in a folder of its own,
// practice/kinds/<kind>/, and is one row of the list in practice/kinds/kinds.cpp, which the
// catalogue reads (catalogue/section_kinds.h); nothing else names it.
//
// A section of a kind is a Section whose `kind` is the kind's name: its settings are the kind's,
// held as canonical texts by name; the common settings (problems, instruction, layout, squared
// paper) are the section's own. How a problem is set on the page is the kind's form; printout/
// draws each form.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "practice/drawn_sheet.h"

namespace sumforge::practice {

class Draws;

// How a setting's value is written: in TOML, on the command line and in the page's field.
enum class SettingType {
  choice,   // one of `choices`: a TOML string, an option's word, a select
  whole,    // a whole number: a TOML integer
  flag,     // yes or no: a TOML boolean, an option's yes|no, a tick
  operand,  // D digits or a range MIN-MAX: a TOML integer (digits) or string
  text,     // a line of text: a TOML string
};

// One setting of a kind. Its name is the TOML key, the option (--name) and the page's field of
// the section (s1_name).
struct Setting {
  std::string_view name;
  std::string_view label;  // the page's label: "Where the box goes"
  std::string_view help;   // the option's help: "the box's place: first, second, result or mixed"
  SettingType type = SettingType::text;
  std::vector<std::string_view> choices = {};  // a choice's values, in the order shown
  std::string_view fallback = {};               // the value when not given, as written canonically
  // A setting the command takes as its word after the kind's ("missing add"), not as an option.
  bool positional = false;
};

// A section's settings of its kind: each setting's value as written canonically ("yes", "2",
// "100-999", "mixed"), by name. Every setting of the kind has a value once read.
using KindSettings = std::map<std::string, std::string, std::less<>>;

// What is wrong with a kind's settings: the setting at fault and why.
struct SettingFault {
  std::string setting;
  std::string message;
};

// The problems one section of a kind allows, numbered 0 to size() - 1 without listing them.
class KindProblems {
 public:
  virtual ~KindProblems() = default;
  virtual std::uint64_t size() const = 0;
  // The problem numbered `index` (below size()), with its kind, text, answer text and identity
  // filled in; `draws` chooses what may be printed either way round.
  virtual Problem at(std::uint64_t index, Draws& draws) const = 0;
  // The number of a problem of the kind (as at() gives it); none if the section does not allow it.
  virtual std::optional<std::uint64_t> index_of(const Problem& problem) const = 0;
};

class ProblemKind {
 public:
  virtual ~ProblemKind() = default;
  // The kind's name in TOML (kind = "missing") and on the command line (make practice missing).
  virtual std::string_view name() const = 0;
  // The catalogue's and the page's label: "Missing numbers".
  virtual std::string_view label() const = 0;
  // Its settings, in the order the page and the help show them.
  virtual std::span<const Setting> settings() const = 0;
  // Whether the setting applies under the others ("regroup" not to a multiplication): one that
  // does not is not written, not shown, and refused when given otherwise than at its fallback.
  virtual bool applies(const Setting&, const KindSettings&) const { return true; }
  // The first fault of the settings (every one given), or none.
  virtual std::optional<SettingFault> fault(const KindSettings& settings) const = 0;
  // The problems the settings allow (they have no fault).
  virtual std::unique_ptr<KindProblems> problems(const KindSettings& settings) const = 0;
  // What to widen, for a refusal, when the settings allow `allowed` problems, too few:
  // "the first number (now 1-9)", ...; "ask for fewer problems" is added after them.
  virtual std::vector<std::string> widenings(const KindSettings& settings, std::uint64_t allowed) const = 0;
  // How its problems are set on the sheet.
  virtual ProblemForm form(const KindSettings& settings) const = 0;
  // The title of a sheet made of one section of it when none is given: "Missing numbers".
  virtual std::string default_title(const KindSettings& settings) const = 0;
  // The checker's rules: what is wrong with a drawn problem under the settings, worked out again
  // from its text and answer alone, without the kind's own counting; empty when it keeps them all.
  virtual std::vector<std::string> check(const KindSettings& settings, const Problem& problem) const = 0;
  // Whether `typed`, as a pupil typed it on a screen, is the answer of the kind's problem: by
  // default the number its answer text writes, however it is typed (practice/typed_number.h). A
  // kind whose answers are no decimal number ("3/4", "2 1/3") reads them its own way.
  virtual bool answer_right(std::string_view typed, const Problem& problem) const;
  // Whether its answers are typed with the digits and decimal mark alone, as a tablet's number pad
  // has them; a fraction's bar is not there.
  virtual bool answers_on_number_pad() const { return true; }
  // The dump's fields of a problem beyond its section, kind, "text" and "answer", as JSON values
  // by name: {"operation", "\"add\""}; none by default.
  virtual std::vector<std::pair<std::string, std::string>> dump_fields(const Problem&) const { return {}; }
};

// The settings with each one not given set to its fallback.
KindSettings with_fallbacks(const ProblemKind& kind, KindSettings given);

}  // namespace sumforge::practice
