#include "printout/pdf_printer.h"

#include <ctime>
#include <utility>

#include "runtime/runtime.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;

// Bytes of a job read at a time: a piece ends few pages, which are drawn before the next is read.
constexpr std::size_t kBytesAtATime = 16 * 1024;
// The PDF's bytes held before they are written: cairo hands them over a few at a time.
constexpr std::size_t kBytesWrittenAtOnce = 64 * 1024;

std::string local_timestamp(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// The folder, opened once for the job; a printer fault when it cannot be.
std::unique_ptr<WriteFolder> open_folder(const fs::path& folder, const std::string& report_as) {
  try {
    return std::make_unique<WriteFolder>(folder, report_as);
  } catch (const FileFault& fault) {
    // Nothing is returned after this, so the function relies on printer_fault throwing.
    printer_fault(fault.file(), fault.reason());
  }
}

// The PDF at `pdf` can be replaced now, or the printer fault that says why not.
void check_replaceable(const fs::path& pdf) {
  // The folder is closed again on return: this tells only how things stand now, and start_job
  // opens it anew for each job.
  std::unique_ptr<WriteFolder> folder = open_folder(pdf.parent_path(), pdf.string());
  std::string problem = destination_problem(*folder, pdf.filename().string(), ExistingFile::replaced);
  if (!problem.empty()) printer_fault(pdf.string(), problem);
}

}  // namespace

Paper paper_from_setting(const std::optional<std::string>& setting) {
  if (!setting || setting->empty()) return Paper::letter;
  if (auto paper = paper_from_name(*setting)) return *paper;
  throw RuntimeFault("Printer fault: SUMFORGE_PAPER must be letter or a4, not \"" + *setting + "\"");
}

std::unique_ptr<PdfPrinter> PdfPrinter::replacing(fs::path path, std::optional<std::string> paper) {
  Paper chosen = paper_from_setting(paper);
  check_replaceable(path);
  // The constructor is private, so make_unique cannot reach it. The clock may be null because only
  // numbered jobs ask the time.
  return std::unique_ptr<PdfPrinter>(new PdfPrinter(std::move(path), false, chosen, nullptr));
}

std::unique_ptr<PdfPrinter> PdfPrinter::numbered(fs::path folder, std::optional<std::string> paper, Clock clock) {
  Paper chosen = paper_from_setting(paper);
  // Opened only to see that it can be; the handle is dropped at once.
  open_folder(folder, folder.empty() ? "." : folder.string());
  return std::unique_ptr<PdfPrinter>(new PdfPrinter(std::move(folder), true, chosen, std::move(clock)));
}

PdfPrinter::PdfPrinter(fs::path place, bool numbered, Paper paper, Clock clock)
    : place_(std::move(place)), numbered_(numbered), paper_(paper), clock_(std::move(clock)) {}

// A job not ended, or held and not published, goes with the printer.
PdfPrinter::~PdfPrinter() { discard_file(); }

void PdfPrinter::send(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!in_job_) start_job();
  for (std::size_t at = 0; at < bytes.size(); at += kBytesAtATime) {
    parser_.feed(bytes.substr(at, kBytesAtATime));
    if (const std::string too_large = parser_.too_large(); !too_large.empty()) {
      const std::string destination = file_->path().string();
      in_job_ = false;
      parser_.finish();
      discard_file();
      printer_fault(destination, "the printout is too large: " + too_large);
    }
    draw_ejected_pages();
  }
}

void PdfPrinter::draw_ejected_pages() {
  for (const Page& page : parser_.take_ejected_pages()) {
    if (!pages_->add(page)) return;  // end_job reports why
  }
}

void PdfPrinter::write_pdf(std::string_view bytes) {
  unwritten_.append(bytes);
  if (unwritten_.size() < kBytesWrittenAtOnce) return;
  file_->write(unwritten_);
  unwritten_.clear();
}

void PdfPrinter::send_document(std::string_view pdf) {
  // The document is the job: pages drawn from bytes before it in the same job, perhaps partly in
  // the file already, go with a file of their own.
  if (in_job_ && document_ == std::nullopt) {
    in_job_ = false;
    parser_.finish();
    discard_file();
  }
  if (!in_job_) start_job();
  document_ = std::string(pdf);
}

void PdfPrinter::start_job() {
  // A job held from before is named first: its file is done.
  if (held_) publish();
  fs::path folder = place_;
  if (numbered_) {
    name_ = "sumforge-" + local_timestamp(clock_());
    if (!program_.empty()) name_ += "-" + program_;
    name_ += ".pdf";
  } else {
    folder = place_.parent_path();
    name_ = place_.filename().string();
  }
  folder_ = open_folder(folder, (folder / name_).string());
  try {
    file_ = std::make_unique<FileWriter>(*folder_, name_, numbered_ ? ExistingFile::kept : ExistingFile::replaced);
  } catch (const FileFault& fault) {
    folder_.reset();
    printer_fault(fault.file(), fault.reason());
  }
  pages_ = std::make_unique<PdfPageWriter>(paper_, [this](std::string_view bytes) { write_pdf(bytes); });
  in_job_ = true;
}

void PdfPrinter::name_file() {
  if (!numbered_) {
    file_->commit();
    last_printout_ = place_.string();
    return;
  }
  // Cuts off the 4 characters of ".pdf": when a.pdf is taken, a-2.pdf is offered, then a-3.pdf,
  // until commit_as takes one.
  const std::string stem = name_.substr(0, name_.size() - 4);
  for (int number = 1;; ++number) {
    const std::string candidate = number == 1 ? name_ : stem + "-" + std::to_string(number) + ".pdf";
    if (file_->commit_as(candidate)) {
      last_printout_ = folder_->path_of(candidate).string();
      return;
    }
  }
}

void PdfPrinter::discard_file() {
  pages_.reset();
  unwritten_.clear();
  file_.reset();
  folder_.reset();
  held_ = false;
}

void PdfPrinter::end_job() {
  if (!in_job_) return;
  in_job_ = false;
  const std::string destination = file_->path().string();
  try {
    if (document_) {
      parser_.finish();
      title_.clear();
      file_->write(*std::exchange(document_, std::nullopt));
    } else {
      for (const Page& page : parser_.finish().pages) {
        if (!pages_->add(page)) break;
      }
      std::string error;
      const RenderStatus status = pages_->finish({std::exchange(title_, {})}, error);
      if (status != RenderStatus::written) discard_file();
      if (status == RenderStatus::failed) printer_fault(destination, error);
      if (status != RenderStatus::written) return;
      file_->write(std::exchange(unwritten_, {}));
    }
    if (holding_) {
      // Only flushed: a hidden name now would outlive a kill before publish.
      file_->flush();
      held_ = true;
      return;
    }
    name_file();
  } catch (const FileFault& fault) {
    discard_file();
    printer_fault(fault.file(), fault.reason());
  }
  discard_file();
}

void PdfPrinter::publish() {
  holding_ = false;
  if (!held_) return;
  try {
    name_file();
  } catch (const FileFault& fault) {
    discard_file();
    printer_fault(fault.file(), fault.reason());
  }
  discard_file();
}

}  // namespace sumforge
