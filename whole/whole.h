// WHOLE: worksheets of whole-number addition, subtraction, multiplication and division.
#pragma once

#include "frame/engine.h"

namespace sumforge::whole {

// The program, as the engine runs it (frame::program_entry): the operation, the parameters, the
// printed set, then the main menu.
const frame::WorksheetProgram& description();

}  // namespace sumforge::whole
