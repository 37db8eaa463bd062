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
      frame::program_entry(whole::description()),
      frame::program_entry(ptaddsub::description()),
      frame::program_entry(ptmuldiv::description()),
  }};
  return programs;
}

}  // namespace sumforge
