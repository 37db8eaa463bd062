// Who sees what the journal and the page keep: the one rule of every list, reprint and PDF.
#pragma once

#include <string_view>

#include "service/worksheet_service.h"

namespace sumforge {

// What a thing holds that is a teacher's to see.
enum class Holds {
  sheets,  // sheets and their keys, with no pupil's name
  pupils,  // a class's pupils: their names, their sheets, their scores
};

// With accounts (a viewer), a thing shows to the teacher whose it is alone. With none, the page is
// for this computer alone and shows every set, but a class's pupils only when the class is no
// teacher's: pupils' names stay with their teacher.
constexpr bool visible_to(const Viewer& viewer, std::string_view owner, Holds holds = Holds::sheets) {
  if (viewer) return owner == *viewer;
  return holds == Holds::sheets || owner.empty();
}

}  // namespace sumforge
