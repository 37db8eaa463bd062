// The practice-sheet page: its form of sections, each with its own fields and a button that
// removes it, a button that adds one, the preview of the first page, the presets by curriculum and
// grade, and Make. One form that posts back to itself with every value: it works with no script;
// the presets' curriculum links show one curriculum alone by the style sheet's :target rule.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "serve/pages.h"
#include "serve/practice_form.h"
#include "service/practice_set.h"

namespace sumforge {

// A preset as the page lists it: one link fills the form with it.
struct PresetLink {
  std::string href;       // /practice?preset=NAME
  std::string title;      // its name when it has no title
  practice::Curriculum curriculum = practice::Curriculum::us;  // the group it is listed in
  std::string grade;      // the heading it is listed under in that group, such as "Grade 3" or "Year 3"
  std::string objective;  // the curriculum objective it serves
  bool own = false;       // the teacher's own, saved with sumforge make --save-preset
};

PresetLink preset_link(const ListedPreset& listed);

struct PracticeView {
  PracticeFormValues values;
  std::optional<Refusal> refusal;   // with its message at the top, and beside its field when it names one
  bool asked_to_make = false;       // the refusal is Make's; otherwise the preview's
  std::string preview;              // the address of the preview's picture; empty: none
  std::string no_preview;           // why there is none, when there is none
  std::vector<PresetLink> presets;  // by curriculum, then grade
  practice::Language language = practice::Language::en;  // the page's words, as the browser asks
};

std::string practice_page(const PracticeView& view, const SignedInOrNot& signed_in);

}  // namespace sumforge
