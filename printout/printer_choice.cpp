/*
 * Turns the two settings into one destination object, or throws the fault of a setting that cannot
 * work. The tests run in a fixed order and the first match wins, so "|cat > x.pdf" is a pipe
 * although it ends in ".pdf". A plain path is the last case, and its folder is checked before the
 * raw printer is made.
 */
#include "printout/printer_choice.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "printout/pdf_printer.h"
#include "runtime/ascii_case.h"
#include "runtime/real/pipe_printer.h"
#include "runtime/real/raw_printer.h"

namespace sumforge {
namespace {

bool ends_with_pdf(std::string_view path) {
  return ascii_lowered(path).ends_with(".pdf");
}

// A file path whose folder is there, and that is no folder itself.
void require_file_place(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) printer_fault(path, std::strerror(EISDIR));
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) return;
  // errno counts only when stat failed; a parent that exists as a plain file gives ENOTDIR
  // instead.
  int error = stat(folder.c_str(), &status) != 0 ? errno : S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
  if (error != 0) printer_fault(path, std::string("cannot write in its folder: ") + std::strerror(error));
}

}  // namespace

std::unique_ptr<PrinterDestination> choose_printer(std::optional<std::string> printer,
                                                   std::optional<std::string> paper) {
  if (!printer || printer->empty()) {
    return PdfPrinter::numbered("", std::move(paper), [] { return std::time(nullptr); });
  }
  // The result is dropped: the call is there so that "legal" is a fault for pipes and raw files
  // too.
  paper_from_setting(paper);
  if (printer->front() == '|') return std::make_unique<PipePrinter>(printer->substr(1));
  if (ends_with_pdf(*printer)) return PdfPrinter::replacing(*printer, std::move(paper));
  require_file_place(*printer);
  return std::make_unique<RawPrinter>(*printer);
}

}  // namespace sumforge
