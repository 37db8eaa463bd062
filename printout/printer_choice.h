// Which printer destination the settings name.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "runtime/printer_destination.h"

namespace sumforge {

// The destination the setting SUMFORGE_PRINTER names: a path ending in ".pdf" (any case) takes
// each printed set as a PDF that replaces the one before; "|COMMAND" pipes the raw bytes to the
// command; any other path has the raw bytes appended. Unset or empty, each printed set becomes a
// new PDF in the current directory. `paper` is the setting SUMFORGE_PAPER, for the PDFs.
// Throws the printer fault of a setting that cannot work, before anything is printed: a paper
// other than letter or a4, a path whose folder is missing or no folder, a PDF that cannot be
// replaced.
std::unique_ptr<PrinterDestination> choose_printer(std::optional<std::string> printer,
                                                   std::optional<std::string> paper);

}  // namespace sumforge
