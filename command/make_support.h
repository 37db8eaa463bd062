// What `make` and `make practice` share: their destinations as SUMFORGE_PRINTER names them, checked
// before anything is made, held until every file of a run is done, then named together; and the
// listing of the sheets made.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/printer_destination.h"
#include "service/set_size.h"

namespace sumforge {

// A destination as SUMFORGE_PRINTER names one; empty, a new PDF here, named after `make`. One that
// cannot work is refused before anything is made (UsageRefusal), naming its option. Its files wait
// for publish_together.
std::unique_ptr<PrinterDestination> open_destination(std::string_view option, const std::string& name,
                                                     const std::optional<std::string>& paper);

// Sends one job of printer bytes under the title; gives where it went.
std::string print_stream(PrinterDestination& destination, const std::string& title, const std::string& bytes);

// Runs `step` with the break signals (INT, TERM, HUP, QUIT) held off, so that a signal takes effect
// only once it is done.
void with_breaks_held(const std::function<void()>& step);

// Names the held files of both destinations with the break signals held off, so that a signal
// ends make with both files there or, before this, with neither.
void publish_together(PrinterDestination& sheets, PrinterDestination* keys);

// Whether the two destinations are one file, by any of its names: the keys would then replace or
// follow the sheets there.
bool same_destination(const std::string& first, const std::string& second);

// Warns on `errors` of a set past the size the page makes ("sumforge: warning: a large set: ..."),
// which is made all the same.
void warn_of_large_set(const SetSize& size, std::ostream& errors);

// Each sheet made, by set: "SET    SHEET  SEED" and a line a sheet.
struct MadeSheet {
  int sheet = 0;
  std::int64_t seed = 0;
};
std::string sheet_table(const std::vector<MadeSheet>& sheets);

}  // namespace sumforge
