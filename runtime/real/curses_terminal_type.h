// What the terminal database says of a terminal type, asked before curses starts, so that a type
// the suite cannot use is refused before anything is written to the terminal.
#pragma once

namespace sumforge {

enum class TerminalTypeFit { unknown, cannot_place_cursor, usable };

TerminalTypeFit look_up_terminal_type(const char* type);

}  // namespace sumforge
