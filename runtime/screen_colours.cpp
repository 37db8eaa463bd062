/*
 * Maps each screen role to one fixed colour call on the runtime, so a caller names a purpose
 * instead of colour numbers.
 */
#include "runtime/screen_colours.h"

namespace sumforge {

void set_colours(Runtime& runtime, ColourRole role) {
  using namespace colour;
  switch (role) {
    case ColourRole::normal:
      return runtime.screen_colours(kYellow, kBlue, kBorder);
    case ColourRole::title:
      return runtime.screen_colours(kRed, kWhite, kBorder);
    case ColourRole::option_bar:
      return runtime.screen_colours(kBlack, kCyan);
    case ColourRole::highlight:
      return runtime.screen_colours(kBrightWhite, kRed, kBorder);
    case ColourRole::box:
      return runtime.screen_colours(kYellow, kRed, kBorder);
    case ColourRole::working:
      // 16 + 14 gives 30, which lies in the 0-31 range of ScreenModel::set_colours and is split
      // there into colour 14 with blink on.
      return runtime.screen_colours(kBlinking + kYellow, kRed, kBorder);
    case ColourRole::worksheet_status:
      return runtime.screen_colours(kBlinking + kYellow, kMagenta, kBorder);
    case ColourRole::key_status:
      return runtime.screen_colours(kBlinking + kBrightWhite, kGreen, kBorder);
    case ColourRole::return_status:
      return runtime.screen_colours(kYellow, kRed, kBorder);
  }
}

}  // namespace sumforge
