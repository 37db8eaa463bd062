/*
 * Joins the title page and the menu with the catalogue's programs in one table, built on the first
 * call and kept, so the returned span stays valid.
 */
#include "suite/programs.h"

#include <vector>

#include "catalogue/catalogue.h"
#include "menu/menu.h"
#include "title/title.h"

namespace sumforge {

std::span<const ProgramEntry> suite_programs() {
  static const std::vector<ProgramEntry> programs = [] {
    std::vector<ProgramEntry> table = {{"TITLEPG", title::run_title}, {"MENU", menu::run_menu}};
    for (ProgramEntry& entry : catalogue::suite_programs()) table.push_back(std::move(entry));
    return table;
  }();
  return programs;
}

}  // namespace sumforge
