// PTMULDIV: worksheets of decimal multiplication and division, started by PTADDSUB with the
// operation (3 or 4) in the shared block.
#pragma once

#include "frame/engine.h"
#include "runtime/runtime.h"

namespace sumforge::ptmuldiv {

const frame::WorksheetProgram& description();

// One run: the parameters, the printed set, then the main menu. Without 3 or 4 in the shared
// block it draws nothing and fails.
Next run_ptmuldiv(Runtime& runtime);

}  // namespace sumforge::ptmuldiv
