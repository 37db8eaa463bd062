#include "menu/menu.h"

namespace sumforge::menu {
namespace {

constexpr std::string_view kTitle = " MAIN MENU ";
constexpr std::string_view kOptionBar =
    "         1. Whole Numbers     2. Decimals     3. Title Page     Q. Quit         ";

// The colours of the worksheet programs' screens, so that the suite looks like one program.
void normal_colours(Runtime& runtime) { runtime.screen_colours(14, 1, 1); }

}  // namespace

void run_menu(Runtime& runtime) {
  normal_colours(runtime);
  runtime.screen_clear();
  runtime.screen_colours(4, 7, 1);
  runtime.screen_locate(1, 1, false);
  runtime.screen_write(kTitle);
  runtime.screen_colours(0, 3);
  runtime.screen_locate(2, 1);
  runtime.screen_write(kOptionBar);
  normal_colours(runtime);
  for (;;) {
    const std::string key = runtime.key_poll();
    if (key == "1") runtime.chain_program("WHOLE");
    if (key == "2") runtime.chain_program("PTADDSUB");
    if (key == "3") runtime.chain_program("TITLEPG");
    if (key == "q" || key == "Q" || key == "\x1b") return;
  }
}

}  // namespace sumforge::menu
