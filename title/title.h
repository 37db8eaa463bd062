// TITLEPG: the title screen that opens the suite.
#pragma once

#include "runtime/runtime.h"

namespace sumforge::title {

// Draws the title screen, waits for RETURN on an empty line, then starts MENU.
Next run_title(Runtime& runtime);

}  // namespace sumforge::title
