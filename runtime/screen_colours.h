// The suite's screen colours, named once: the colour numbers of the screen and the roles the
// programs' screens give them, so that the title screen, the menu and the worksheet programs look
// like one program.
#pragma once

#include "runtime/runtime.h"

namespace sumforge {

namespace colour {
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kWhite = 7;
inline constexpr int kYellow = 14;
inline constexpr int kBrightWhite = 15;
inline constexpr int kBlinking = 16;  // added to a foreground
inline constexpr int kBorder = kBlue;
}  // namespace colour

enum class ColourRole {
  normal,            // yellow on blue: clearing, prompts
  title,             // red on white: a screen title
  option_bar,        // black on cyan: leaves the border as it is
  highlight,         // bright white on red: the operation line, input fields
  box,               // yellow on red: the work box and printer prompt
  working,           // blinking yellow on red: " WORKING... "
  worksheet_status,  // blinking yellow on magenta
  key_status,        // blinking bright white on green
  return_status,     // yellow on red
};
void set_colours(Runtime& runtime, ColourRole role);

}  // namespace sumforge
