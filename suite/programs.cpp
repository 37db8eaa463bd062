#include "suite/programs.h"

#include <array>

#include "menu/menu.h"
#include "ptaddsub/ptaddsub.h"
#include "ptmuldiv/ptmuldiv.h"
#include "title/title.h"
#include "whole/whole.h"

namespace sumforge {

std::span<const ProgramEntry> suite_programs() {
  static const std::array<ProgramEntry, 5> programs = {{
      {"TITLEPG", title::run_title},
      {"MENU", menu::run_menu},
      {"WHOLE", whole::run_whole},
      {"PTADDSUB", ptaddsub::run_ptaddsub},
      {"PTMULDIV", ptmuldiv::run_ptmuldiv},
  }};
  return programs;
}

}  // namespace sumforge
