// The class pages: the teacher's class lists with a form that imports one, one class's pupils
// with the form that makes a sheet for each, the page of the sheets made, and the form that takes
// the scores of each pupil's newest sheet in one post. Every text from outside is escaped.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "serve/class_forms.h"
#include "serve/pages.h"
#include "serve/roster_page.h"

namespace sumforge {

// The address of a class's page, its name encoded; the forms and the charts lie under it.
std::string class_path(std::string_view name);

// The import form as it was sent, with its refusal.
struct ClassImportView {
  std::string name;
  std::string csv;
  bool replace = false;
  std::optional<Refusal> refusal = {};
  RosterUploadView roster = {};  // the roster's form below it
};
std::string classes_page(const std::vector<ListedClass>& classes, const ClassImportView& import,
                         const SignedInOrNot& signed_in);

// The form that makes the class's sheets, as it was sent, with its refusal.
struct ClassSheetsView {
  std::vector<ListedPreset> presets;  // to choose each tier's sheet from
  ClassSheetsChoice choice = {};
  std::optional<Refusal> refusal = {};
};
// `more`: sections of other parts of the page (answers on a screen), before the link back.
std::string class_page(const ClassList& list, const ClassSheetsView& make, const SignedInOrNot& signed_in,
                       std::string_view more = {});

// The links to the pupils' sheets and their keys, under `set_path` (pupils.pdf, keys.pdf), named
// for the class.
std::string class_made_page(std::string_view set_path, std::string_view class_name, std::size_t sheets,
                            const SignedInOrNot& signed_in, bool journaled);

// The scores form as it was filled in, with every value refused, each by its field.
struct ScoresView {
  std::string class_name;
  std::vector<PupilNewestSheet> sheets;
  std::map<std::string, std::string> entered = {};  // by field name, as sent; the kept scores when empty
  std::vector<Refusal> refusals = {};
  bool saved = false;
  std::string today = {};    // YYYY-MM-DD, the latest day a sheet may be done
  std::string done_on = {};  // YYYY-MM-DD, as sent or today
  // The form that scores a sheet by its code, as sent, and its refusal.
  std::map<std::string, std::string> sheet_entered = {};
  std::optional<Refusal> sheet_refusal = {};
};
std::string scores_page(const ScoresView& view, const SignedInOrNot& signed_in);

}  // namespace sumforge
