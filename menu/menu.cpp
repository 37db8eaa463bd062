#include "menu/menu.h"

#include "runtime/cp437.h"
#include "runtime/screen_colours.h"

namespace sumforge::menu {
namespace {

constexpr std::string_view kTitle = " MAIN MENU ";
constexpr std::string_view kOptionBar =
    "         1. Whole Numbers     2. Decimals     3. Title Page     Q. Quit         ";

// Row 23, where the worksheet programs show their status lines, says where their printout went.
void show_last_printout(Runtime& runtime) {
  const std::string place = runtime.last_printout();
  if (place.empty()) return;
  constexpr int kColumn = 2;
  constexpr std::size_t kWidth = kScreenColumns - kColumn + 1;
  constexpr std::string_view kLabel = "Last printout: ";
  constexpr std::string_view kCut = "...";
  // The printout is whole even when its journal row is missing, but then it cannot be reprinted.
  const std::string_view note = runtime.last_printout_missed_journal() ? " (not in the journal)" : "";
  const std::size_t room = kWidth - kLabel.size() - note.size();
  // A file name may hold any byte: the screen shows each as a glyph of code page 437.
  std::string shown = text_to_cp437(place);
  // A path too long for the row keeps its end, where the file's own name is.
  if (shown.size() > room) shown = std::string(kCut) + shown.substr(shown.size() - (room - kCut.size()));
  const std::string line = std::string(kLabel) + shown + std::string(note);
  runtime.screen_locate(23, kColumn);
  runtime.screen_write(line, LineEnd::stay);
}

}  // namespace

Next run_menu(Runtime& runtime) {
  set_colours(runtime, ColourRole::normal);
  runtime.screen_clear();
  set_colours(runtime, ColourRole::title);
  runtime.screen_locate(1, 1, false);
  runtime.screen_write(kTitle);
  set_colours(runtime, ColourRole::option_bar);
  runtime.screen_locate(2, 1);
  runtime.screen_write(kOptionBar);
  set_colours(runtime, ColourRole::normal);
  show_last_printout(runtime);
  for (;;) {
    const std::string key = runtime.key_poll();
    if (key == "1") return runtime.chain_program("WHOLE");
    if (key == "2") return runtime.chain_program("PTADDSUB");
    if (key == "3") return runtime.chain_program("TITLEPG");
    if (key == "q" || key == "Q" || key == "\x1b") return Next::done();
  }
}

}  // namespace sumforge::menu
