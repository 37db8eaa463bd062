// PTADDSUB: worksheets of decimal addition and subtraction; multiplication and division are handed
// on to PTMULDIV.
#pragma once

#include "frame/engine.h"
#include "runtime/runtime.h"

namespace sumforge::ptaddsub {

const frame::WorksheetProgram& description();

// One run: the operation, then either PTMULDIV with the operation in the shared block, or the
// parameters, the printed set and the main menu.
Next run_ptaddsub(Runtime& runtime);

}  // namespace sumforge::ptaddsub
