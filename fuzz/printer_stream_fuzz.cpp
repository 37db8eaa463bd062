// Any byte stream sent to the printer, fed in pieces of any size. The first byte picks the piece
// size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "printout/printer_stream.h"

using sumforge::fuzz::check;

// Parses one stream twice, whole and in pieces, and demands equal page models. The whole parse is
// first checked run by run for place, width and content, so the comparison carries those checks
// over to the pieces.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Pieces are 1 to 256 bytes long; the added 1 keeps the feeding loop moving when the byte is 0.
  std::size_t piece = std::size_t{data[0]} + 1;
  std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

  sumforge::PageModel model = sumforge::parse_printer_stream(stream);
  for (const auto& page : model.pages) {
    for (const auto& run : page.runs) {
      check(run.line >= 0 && run.line < sumforge::kLinesPerPage, "a run's line is on the page");
      check(!run.text.empty() && run.text.front() != ' ' && run.text.back() != ' ',
            "a run starts and ends with ink");
      check(std::all_of(run.text.begin(), run.text.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 32; }),
            "a run holds characters only");
      double right = run.x + static_cast<double>(run.text.size()) * sumforge::column_width(run.pitch);
      check(run.x >= 0 && right <= sumforge::kLineWidth + 1e-9, "a run lies within the 8-inch line");
    }
  }

  sumforge::PrinterStreamParser parser;
  for (std::size_t at = 0; at < stream.size(); at += piece) parser.feed(stream.substr(at, piece));
  check(parser.finish() == model, "pieces of any size give the same pages");
  // Nothing was fed since the finish() above, so any page seen here would be left over from it.
  check(parser.finish() == sumforge::PageModel{}, "a finished parser starts afresh");
  return 0;
}
