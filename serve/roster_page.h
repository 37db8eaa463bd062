// The pages of a class imported from a school's roster: the form that sends its files (on the
// classes' page), and the page that lists the roster's classes to choose from and the chosen
// class's pupils, to add as a class or to replace the pupils of one. Every text from outside is
// escaped.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "journal/roster_list.h"
#include "serve/pages.h"
#include "serve/server.h"

namespace sumforge {

// The address every step of the import is posted to.
inline constexpr const char* kRosterImportPath = kUploadPath;

// The upload form as it was sent, with its refusal.
struct RosterUploadView {
  std::string class_id;
  std::string name;
  std::optional<Refusal> refusal = {};
};
std::string roster_upload_form(const RosterUploadView& view, const SignedInOrNot& signed_in);

// A roster held: its classes, the one chosen with its pupils once read, the class's name here.
struct RosterChoiceView {
  std::string upload;  // the token of the files held
  std::vector<RosterClass> classes;
  std::string class_id;
  std::vector<Pupil> pupils;  // none until the class is read
  std::string name;
  std::optional<Refusal> refusal = {};  // in "class_id" or "name"
};
std::string roster_choice_page(const RosterChoiceView& view, const SignedInOrNot& signed_in);

}  // namespace sumforge
