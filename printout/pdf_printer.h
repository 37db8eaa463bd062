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
#include "runtime/file_writer.h"
#include "runtime/printer_destination.h"

namespace sumforge {

// A job is drawn into a new file in the PDF's folder (see FileWriter), made at the job's first byte,
// so that a destination that cannot be written is a printer fault before the printing goes on.
// Each page is drawn as its bytes end, and the PDF written into the file as it is made, so that a
// job of many pages holds about one page at a time, whatever its length.
// When the job ends the PDF is written through that file's descriptor and only then gets its name,
// complete: an unfinished job, even one ended by SIGKILL, shows no PDF. A job that prints no page
// makes no file.
//
// `paper` is the setting SUMFORGE_PAPER: "letter" (also when unset or empty) or "a4", in any case;
// the factories throw a printer fault for any other value.
class PdfPrinter : public PrinterDestination {
 public:
  using Clock = std::function<std::time_t()>;

  // Every job replaces the PDF at `path`. A folder that is missing, or a destination that may not
  // be replaced (a read-only PDF, a directory, a FIFO: see FileWriter), is a printer fault here
  // and at each job's first byte, and stays as it is; a link there is replaced, not followed.
  static std::unique_ptr<PdfPrinter> replacing(std::filesystem::path path, std::optional<std::string> paper);
  // Every job makes a new PDF in `folder` (empty: the current directory), named by the local time
  // of its first byte and the program that printed it: sumforge-20261222-093800-WHOLE.pdf, or
  // sumforge-20261222-093800-WHOLE-2.pdf and so on when that name is taken when the job ends.
  // Existing files are never replaced. A folder that is missing is a printer fault here.
  static std::unique_ptr<PdfPrinter> numbered(std::filesystem::path folder, std::optional<std::string> paper,
                                              Clock clock);

  PdfPrinter(const PdfPrinter&) = delete;
  PdfPrinter& operator=(const PdfPrinter&) = delete;
  ~PdfPrinter() override;

  void program_started(std::string_view program) override { program_ = program; }
  void set_title(std::string_view title) override { title_ = title; }
  void send(std::string_view bytes) override;
  // A job that is a typeset PDF already is written as it is, in place of pages drawn from printer
  // bytes, and named as any job.
  bool takes_documents() const override { return true; }
  void send_document(std::string_view pdf) override;
  void end_job() override;
  std::string last_printout() const override { return last_printout_; }
  void hold_output() override { holding_ = true; }
  void publish() override;

 private:
  PdfPrinter(std::filesystem::path place, bool numbered, Paper paper, Clock clock);

  void start_job();
  // Draws the pages the bytes so far have ended.
  void draw_ejected_pages();
  // The PDF's bytes, written to the file a large piece at a time.
  void write_pdf(std::string_view bytes);
  // Names the job's file: the PDF it replaces, or the first free numbered name.
  void name_file();
  // Takes back what a job made.
  void discard_file();

  std::filesystem::path place_;  // the PDF, or the folder of numbered ones
  bool numbered_;
  Paper paper_;
  Clock clock_;
  std::string program_;
  std::string title_;

  bool in_job_ = false;
  PrinterStreamParser parser_;
  std::unique_ptr<PdfPageWriter> pages_;
  std::string unwritten_;  // the PDF's bytes not yet in the file
  std::optional<std::string> document_;  // the job's PDF, when it was sent one
  std::string name_;  // the PDF's name in its folder, or the first name a numbered one is offered
  std::unique_ptr<WriteFolder> folder_;
  std::unique_ptr<FileWriter> file_;
  bool holding_ = false;
  bool held_ = false;  // a job's file waits for publish
  std::string last_printout_;
};

// The paper the setting SUMFORGE_PAPER names; a printer fault for anything but letter or a4.
Paper paper_from_setting(const std::optional<std::string>& setting);

}  // namespace sumforge
