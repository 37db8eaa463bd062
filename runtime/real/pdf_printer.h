// The printer as PDF pages: each job's bytes are read as the ESC/P line printer would print them,
// and the pages it would have printed become one PDF.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "printout/page_renderer.h"
#include "printout/printer_stream.h"
#include "runtime/real/printer_destination.h"

namespace sumforge {

// A job is drawn into a temporary file beside its PDF, which is made at the job's first byte, so
// that a destination that cannot be written is a printer fault before the printing goes on; the
// PDF appears complete, by a rename, when the job ends. A job that prints no page makes no file.
//
// `paper` is the setting SUMFORGE_PAPER: "letter" (also when unset or empty) or "a4", in any case;
// any other value is a printer fault at the first byte.
class PdfPrinter : public PrinterDestination {
 public:
  using Clock = std::function<std::time_t()>;

  // Every job replaces the PDF at `path`.
  static std::unique_ptr<PdfPrinter> replacing(std::filesystem::path path, std::optional<std::string> paper);
  // Every job makes a new PDF in `folder` (empty: the current directory), named by the local time
  // of its first byte and the program that printed it: sumforge-20261222-093800-WHOLE.pdf, or
  // sumforge-20261222-093800-WHOLE-2.pdf and so on when that name is taken. Existing files are
  // never replaced.
  static std::unique_ptr<PdfPrinter> numbered(std::filesystem::path folder, std::optional<std::string> paper,
                                              Clock clock);

  PdfPrinter(const PdfPrinter&) = delete;
  PdfPrinter& operator=(const PdfPrinter&) = delete;
  ~PdfPrinter() override;

  void program_started(std::string_view program) override { program_ = program; }
  void send(std::string_view bytes) override;
  void end_job() override;
  std::string last_printout() const override { return last_printout_; }

 private:
  PdfPrinter(std::filesystem::path place, bool numbered, std::optional<std::string> paper, Clock clock);

  void start_job();
  std::filesystem::path reserve_new_name() const;
  // Takes back what a job made that is not to be kept: the temporary file, and a reserved name.
  void discard_files() const;

  std::filesystem::path place_;  // the PDF, or the folder of numbered ones
  bool numbered_;
  std::optional<std::string> paper_setting_;
  Clock clock_;
  std::string program_;

  bool in_job_ = false;
  Paper paper_ = Paper::letter;
  PrinterStreamParser parser_;
  std::filesystem::path destination_;
  std::filesystem::path temporary_;
  std::string last_printout_;
};

}  // namespace sumforge
