// Apart from the rest of the terminal code: term.h defines macros named like capabilities
// (columns, lines, tab, ...).
#include "runtime/real/curses_terminal_type.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace sumforge {

TerminalTypeFit look_up_terminal_type(const char* type) {
  int error = 0;
  // A hardcopy type (error 1) is found but cannot place the cursor either.
  if (setupterm(type, STDOUT_FILENO, &error) != OK) {
    return error == 1 ? TerminalTypeFit::cannot_place_cursor : TerminalTypeFit::unknown;
  }
  const char* cursor_address_string = tigetstr("cup");
  bool places_cursor = cursor_address_string != nullptr && cursor_address_string != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  return places_cursor ? TerminalTypeFit::usable : TerminalTypeFit::cannot_place_cursor;
}

}  // namespace sumforge
