// WHOLE: worksheets of whole-number addition, subtraction, multiplication and division.
#pragma once

#include "frame/engine.h"
#include "runtime/runtime.h"

namespace sumforge::whole {

const frame::WorksheetProgram& description();

// One run: the operation, the parameters, the printed set, then the main menu.
Next run_whole(Runtime& runtime);

}  // namespace sumforge::whole
