// PTADDSUB: worksheets of decimal addition and subtraction; multiplication and division are handed
// on to PTMULDIV.
#pragma once

#include "frame/engine.h"

namespace sumforge::ptaddsub {

// The program, as the engine runs it (frame::program_entry): the operation, then either PTMULDIV
// with the operation in the shared block, or the parameters, the printed set and the main menu.
const frame::WorksheetProgram& description();

}  // namespace sumforge::ptaddsub
