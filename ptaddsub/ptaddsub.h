// PTADDSUB: decimal worksheets on the shared frame.
#pragma once

#include "runtime/runtime.h"

namespace sumforge::ptaddsub {

void run_ptaddsub(Runtime& runtime);

}  // namespace sumforge::ptaddsub
