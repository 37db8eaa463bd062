// PTMULDIV: worksheets of decimal multiplication and division, started by PTADDSUB with the
// operation (3 or 4) in the shared block.
#pragma once

#include "frame/engine.h"

namespace sumforge::ptmuldiv {

// The program, as the engine runs it (frame::program_entry): the parameters, the printed set,
// then the main menu. Without 3 or 4 in the shared block it draws nothing and fails.
const frame::WorksheetProgram& description();

}  // namespace sumforge::ptmuldiv
