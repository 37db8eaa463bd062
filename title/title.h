// TITLEPG: the title screen that opens the suite.
#pragma once

#include "runtime/runtime.h"

namespace sumforge::title {

void run_title(Runtime& runtime);

}  // namespace sumforge::title
