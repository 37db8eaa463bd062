// Line editing on the screen model: any keys typed at a prompt placed anywhere on a full screen,
// for whole numbers, decimal numbers and text, until the keys run out.
//
// Input: the first byte picks the row (1-25), the second the column (1-80) and the third the kind
// of input; every further byte is one key (a NUL byte and the next byte make a special key).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "runtime/runtime.h"
#include "runtime/testing/fake_platform.h"

namespace {

using sumforge::InputKind;
using sumforge::kScreenColumns;
using sumforge::kScreenRows;
using sumforge::Runtime;
using sumforge::fuzz::check;

constexpr char kPrompt[] = "? ";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  int row = data[0] % kScreenRows + 1;
  int column = data[1] % kScreenColumns + 1;
  const InputKind kinds[] = {InputKind::integer, InputKind::real, InputKind::text};
  InputKind kind = kinds[data[2] % 3];
  sumforge::testing::FakePlatform platform;
  for (std::size_t at = 3; at < size; ++at) {
    if (data[at] == 0 && at + 1 < size) {
      platform.press(std::string{'\0', static_cast<char>(data[++at])});
    } else {
      platform.type(std::string(1, static_cast<char>(data[at])));
    }
  }
  Runtime runtime(platform, "FUZZ");
  for (int filled = 1; filled <= kScreenRows; ++filled) {
    runtime.screen_locate(filled, 1);
    runtime.screen_write(std::string(kScreenColumns, '#'), sumforge::LineEnd::stay);
  }
  runtime.screen_locate(row, column);
  // What stood left of the prompt is never edited away.
  try {
    for (;;) {
      int asked_at = runtime.screen().cursor_row();
      int asked_from = runtime.screen().cursor_column();
      runtime.line_input(kPrompt, kind);
      const sumforge::ScreenModel& screen = runtime.screen();
      check(screen.cursor_column() == 1, "an entered line ends the line");
      check(screen.cursor_row() >= 1 && screen.cursor_row() <= kScreenRows, "the cursor stays on the screen");
      // Unless the prompt itself wrapped onto the next row, or ending the line scrolled the screen.
      bool stays_in_place = asked_at < kScreenRows && column + static_cast<int>(sizeof kPrompt - 1) <= kScreenColumns;
      if (stays_in_place && asked_from == column && asked_at == row) {
        for (int left = 1; left < column; ++left) {
          check(screen.cell(row, left).character == '#', "editing never reaches left of the prompt");
        }
      }
    }
  } catch (const sumforge::RuntimeFault&) {
    // The keys ran out.
  }
  const sumforge::ScreenModel& screen = runtime.screen();
  check(screen.cursor_row() >= 1 && screen.cursor_row() <= kScreenRows, "the cursor stays on the screen");
  check(screen.cursor_column() >= 1 && screen.cursor_column() <= kScreenColumns + 1, "the cursor stays on the screen");
  return 0;
}
