// The class pages: the class lists kept, one class's pupils, and the form that takes the scores of
// each pupil's newest sheet in one post. Every text from outside is escaped.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serve/pages.h"

namespace sumforge {

// The address of a class's page, its name encoded; the scores form and the charts lie under it.
std::string class_path(std::string_view name);

std::string classes_page(const std::vector<ListedClass>& classes, const SignedInOrNot& signed_in);
std::string class_page(const ClassList& list, const SignedInOrNot& signed_in);

// The scores form as it was filled in, with the refusal of one sheet's fields when there is one.
struct ScoresView {
  std::string class_name;
  std::vector<PupilNewestSheet> sheets;
  std::map<std::string, std::string> entered = {};  // by field name, as sent; the kept scores when empty
  std::optional<long> refused_set = {};
  std::string refusal = {};
  bool saved = false;
};
// The fields of a sheet's correct count and time: "correct-ID" and "time-ID".
std::string correct_field(long set_id);
std::string time_field(long set_id);
std::string scores_page(const ScoresView& view, const SignedInOrNot& signed_in);

}  // namespace sumforge
