// sumforge-print's reader on streams of every shape and of sizes a fuzzer's inputs never reach: the
// input is a piece of stream and how often it repeats (up to 4 MB in all), so that huge lines, a
// flood of pages and overprinting come up. Whatever comes, the pages stay within the reader's
// bounds, and the run within the memory limit that run.sh gives this target.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "printout/printer_stream.h"

using sumforge::PrinterStreamParser;
using sumforge::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  constexpr std::size_t kMostBytes = std::size_t{4} << 20;
  const std::size_t asked = (std::size_t{data[0]} | std::size_t{data[1]} << 8 | std::size_t{data[2]} << 16) + 1;
  const std::string piece(reinterpret_cast<const char*>(data) + 3, size - 3);
  const std::size_t repeats = std::min(asked, kMostBytes / piece.size());
  std::string stream;
  stream.reserve(repeats * piece.size());
  for (std::size_t index = 0; index < repeats; ++index) stream += piece;

  std::istringstream in(stream);
  std::string too_large;
  const std::optional<sumforge::PageModel> model = sumforge::read_printer_stream(in, too_large);
  check(model.has_value() != !too_large.empty(), "a stream is read whole or said to be too large");
  if (!model) return 0;
  check(model->pages.size() <= PrinterStreamParser::kPageLimit + 1, "pages within the bound");
  std::size_t characters = 0;
  std::size_t runs = 0;
  for (const auto& page : model->pages) {
    runs += page.runs.size();
    for (const auto& run : page.runs) characters += run.text.size();
  }
  check(runs <= PrinterStreamParser::kRunLimit, "runs within the bound");
  check(characters <= PrinterStreamParser::kCharacterLimit, "characters within the bound");
  if (stream.find_first_of("\n\f") == std::string::npos) {
    check(characters <= PrinterStreamParser::kLineLimit, "one line holds at most the line limit");
  }
  return 0;
}
