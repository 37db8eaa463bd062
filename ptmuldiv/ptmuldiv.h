// PTMULDIV: decimal worksheets on the shared frame.
#pragma once

#include "runtime/runtime.h"

namespace sumforge::ptmuldiv {

void run_ptmuldiv(Runtime& runtime);

}  // namespace sumforge::ptmuldiv
