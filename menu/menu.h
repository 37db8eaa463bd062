// MENU: the suite's main menu, from which every worksheet program starts and the suite is left.
#pragma once

#include "runtime/runtime.h"

namespace sumforge::menu {

// Draws the menu and waits for a choice: 1, 2 and 3 start WHOLE, PTADDSUB and TITLEPG; Q, q or
// Escape ends the suite.
Next run_menu(Runtime& runtime);

}  // namespace sumforge::menu
