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
#include "runtime/printer_destination.h"
#include "runtime/unique_fd.h"

namespace sumforge {

// A job is drawn into a nameless file in the PDF's folder, made at the job's first byte, so that a
// destination that cannot be written is a printer fault before the printing goes on. When the job
// ends the PDF is written through that file's descriptor, never opened again by name, and only
// then gets its name, complete: an unfinished job, even one ended by SIGKILL, shows no PDF. A job
// that prints no page makes no file. Where the file system has no nameless files, the file has a
// hidden name until then, no longer than the PDF's.
//
// `paper` is the setting SUMFORGE_PAPER: "letter" (also when unset or empty) or "a4", in any case;
// the factories throw a printer fault for any other value.
class PdfPrinter : public PrinterDestination {
 public:
  using Clock = std::function<std::time_t()>;

  // Every job replaces the PDF at `path`. A read-only PDF there, or a folder, is a printer fault
  // (here and at each job's first byte), and stays as it is.
  static std::unique_ptr<PdfPrinter> replacing(std::filesystem::path path, std::optional<std::string> paper);
  // Every job makes a new PDF in `folder` (empty: the current directory), named by the local time
  // of its first byte and the program that printed it: sumforge-20261222-093800-WHOLE.pdf, or
  // sumforge-20261222-093800-WHOLE-2.pdf and so on when that name is taken when the job ends.
  // Existing files are never replaced.
  static std::unique_ptr<PdfPrinter> numbered(std::filesystem::path folder, std::optional<std::string> paper,
                                              Clock clock);

  PdfPrinter(const PdfPrinter&) = delete;
  PdfPrinter& operator=(const PdfPrinter&) = delete;
  ~PdfPrinter() override;

  void program_started(std::string_view program) override { program_ = program; }
  void set_title(std::string_view title) override { title_ = title; }
  void send(std::string_view bytes) override;
  void end_job() override;
  std::string last_printout() const override { return last_printout_; }

 private:
  PdfPrinter(std::filesystem::path place, bool numbered, Paper paper, Clock clock);

  void start_job();
  // The job's file, by its descriptor, under `name`, which must be free.
  int link_as(const std::filesystem::path& name) const;
  std::filesystem::path publish_numbered() const;
  void publish_replacing() const;
  // Takes back what a job made: its file, and the hidden name it may have.
  void discard_file();

  std::filesystem::path place_;  // the PDF, or the folder of numbered ones
  bool numbered_;
  Paper paper_;
  Clock clock_;
  std::string program_;
  std::string title_;

  bool in_job_ = false;
  PrinterStreamParser parser_;
  std::filesystem::path destination_;  // the PDF, or the first name a numbered one is offered
  UniqueFd file_;
  std::filesystem::path hidden_name_;  // empty for a nameless file
  std::string last_printout_;
};

// The paper the setting SUMFORGE_PAPER names; a printer fault for anything but letter or a4.
Paper paper_from_setting(const std::optional<std::string>& setting);

}  // namespace sumforge
