// The practice pages as a library of their own, loaded by the sumforge command only when it draws
// practice sheets: pango and GLib then load with them, and not at every start of the command.
// The library hands its drawing functions over in one table; the command checks that the table is
// of its own version before it uses it.
#pragma once

#include "printout/practice_boxes.h"
#include "printout/practice_pages.h"

namespace sumforge {

struct PracticePagesEntry {
  const char* build;  // kPracticePagesBuild of the version that made the library
  decltype(&practice_font_family) font_family;
  decltype(&practice_type_measure) type_measure;
  decltype(&practice_pdf) pdf;
  decltype(&practice_set_pdf) set_pdf;
  decltype(&compact_key_pdf) compact_key;
  decltype(&practice_png) png;
  decltype(&practice_page_count) page_count;
  practice::SheetBoxes (*answer_boxes)(const practice::DrawnSheet&, const PracticePageOptions&);
};

// The project's version: a library of another version is refused, not called.
inline constexpr char kPracticePagesBuild[] = SUMFORGE_VERSION;

// The library's one exported name: its table.
inline constexpr char kPracticePagesEntryName[] = "sumforge_practice_pages_entry";

}  // namespace sumforge

extern "C" const sumforge::PracticePagesEntry* sumforge_practice_pages_entry();
