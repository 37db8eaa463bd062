// Any typed line, read as each kind line_input asks for.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "runtime/input_conversion.h"
#include "runtime/number_format.h"

using sumforge::convert_input;
using sumforge::InputKind;
using sumforge::fuzz::check;

// Converts the same bytes three times, as text, real and integer, and holds the results against
// each other. Text must come back byte for byte; an accepted number must survive number_text and a
// second conversion of its own kind. A line refused as a number passes, since the checks on it are
// skipped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view typed(reinterpret_cast<const char*>(data), size);

  auto text = convert_input(typed, InputKind::text);
  check(text && text->text == typed, "the text kind keeps the line as typed");

  auto real = convert_input(typed, InputKind::real);
  if (real) {
    check(std::isfinite(real->number), "an accepted real is finite");
    auto again = convert_input(sumforge::number_text(real->number), InputKind::real);
    check(again && again->number == real->number, "a real's number text converts back to it");
  }

  if (auto integer = convert_input(typed, InputKind::integer)) {
    double value = integer->number;
    check(value >= -32768 && value <= 32767, "an accepted integer is in the 16-bit range");
    check(value == std::trunc(value), "an accepted integer is whole");
    auto again = convert_input(sumforge::number_text(value), InputKind::integer);
    check(again && again->number == value, "an integer's number text converts back to it");
    // `real` may be empty here, so this also demands that no line is taken as an integer yet
    // refused as a real.
    check(real && real->number == value, "an accepted integer is the same number as a real");
  }
  return 0;
}
