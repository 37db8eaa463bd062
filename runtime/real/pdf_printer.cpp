/*
 * Collects a print job's bytes and turns them into one PDF. The first non-empty send settles the
 * paper, the destination and a temporary file, and that send and later ones feed the parser.
 * end_job renders what was parsed into the temporary file and renames it over the destination.
 * in_job_ marks the span between, and the destructor uses it to discard the files of a job that
 * was never ended.
 */
#include "runtime/real/pdf_printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "runtime/runtime.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const fs::path& path, std::string_view reason) {
  throw RuntimeFault("Printer fault: " + path.string() + ": " + std::string(reason));
}

// Makes `path` as a new empty file: 0, or the error, EEXIST when the name is taken. O_EXCL makes
// taking a name and making the file one step, so two printing programs never take the same name.
int create_new_file(const fs::path& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

// A hidden file beside `destination`, on its file system, so that the rename is atomic.
fs::path create_temporary_beside(const fs::path& destination) {
  // For a.pdf and process 42 the first try is .a.pdf.42-1.tmp; the process number keeps running
  // programs apart, and the counter steps past names that are taken.
  std::string stem = "." + destination.filename().string() + "." + std::to_string(getpid()) + "-";
  for (int attempt = 1;; ++attempt) {
    fs::path candidate = destination.parent_path() / (stem + std::to_string(attempt) + ".tmp");
    int error = create_new_file(candidate);
    if (error == 0) return candidate;
    if (error != EEXIST) fail(destination, std::string("cannot write in its folder: ") + std::strerror(error));
  }
}

Paper paper_of(const std::optional<std::string>& setting) {
  if (!setting || setting->empty()) return Paper::letter;
  if (auto paper = paper_from_name(*setting)) return *paper;
  throw RuntimeFault("Printer fault: SUMFORGE_PAPER must be letter or a4, not \"" + *setting + "\"");
}

std::string local_timestamp(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

void remove_quietly(const fs::path& path) {
  if (path.empty()) return;
  // Cleanup runs in the destructor and on the way to reporting a fault, so its own error must
  // neither throw nor replace that fault.
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

std::unique_ptr<PdfPrinter> PdfPrinter::replacing(fs::path path, std::optional<std::string> paper) {
  // The clock may be null here because only reserve_new_name calls it, and start_job goes there
  // only for numbered printers.
  return std::unique_ptr<PdfPrinter>(new PdfPrinter(std::move(path), false, std::move(paper), nullptr));
}

std::unique_ptr<PdfPrinter> PdfPrinter::numbered(fs::path folder, std::optional<std::string> paper, Clock clock) {
  return std::unique_ptr<PdfPrinter>(new PdfPrinter(std::move(folder), true, std::move(paper), std::move(clock)));
}

PdfPrinter::PdfPrinter(fs::path place, bool numbered, std::optional<std::string> paper, Clock clock)
    : place_(std::move(place)), numbered_(numbered), paper_setting_(std::move(paper)), clock_(std::move(clock)) {}

PdfPrinter::~PdfPrinter() {
  if (in_job_) discard_files();
}

void PdfPrinter::send(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!in_job_) start_job();
  parser_.feed(bytes);
}

void PdfPrinter::start_job() {
  // Settled before a file is made, so that a bad setting leaves nothing behind.
  paper_ = paper_of(paper_setting_);
  destination_ = numbered_ ? reserve_new_name() : place_;
  try {
    temporary_ = create_temporary_beside(destination_);
  } catch (const RuntimeFault&) {
    // in_job_ is not set yet, so the destructor would not remove the reserved name. Without
    // numbering the destination may be an earlier PDF and has to stay.
    if (numbered_) remove_quietly(destination_);
    throw;
  }
  in_job_ = true;
}

// The name is held by an empty file until the job's PDF is renamed over it.
fs::path PdfPrinter::reserve_new_name() const {
  std::string stem = "sumforge-" + local_timestamp(clock_());
  if (!program_.empty()) stem += "-" + program_;
  for (int number = 1;; ++number) {
    fs::path candidate = place_ / (stem + (number == 1 ? "" : "-" + std::to_string(number)) + ".pdf");
    int error = create_new_file(candidate);
    if (error == 0) return candidate;
    if (error != EEXIST) fail(candidate, std::strerror(error));
  }
}

void PdfPrinter::discard_files() const {
  remove_quietly(temporary_);
  if (numbered_) remove_quietly(destination_);
}

void PdfPrinter::end_job() {
  if (!in_job_) return;
  // Cleared first, so that after a fault below the next send starts a new job and the destructor
  // does not discard again.
  in_job_ = false;
  std::string error;
  RenderStatus status = render_pdf(parser_.finish(), paper_, temporary_, error);
  if (status != RenderStatus::written) {
    discard_files();
    if (status == RenderStatus::failed) fail(destination_, error);
    return;
  }
  if (std::rename(temporary_.c_str(), destination_.c_str()) != 0) {
    // Saved before the cleanup, whose own file calls may change errno.
    int reason = errno;
    discard_files();
    fail(destination_, std::strerror(reason));
  }
  last_printout_ = destination_.string();
}

}  // namespace sumforge
