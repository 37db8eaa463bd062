#include "printout/pdf_printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "runtime/runtime.h"

namespace sumforge {
namespace {

namespace fs = std::filesystem;

fs::path folder_of(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

// A hidden name beside `file` that is never longer than its name, so that a name the file system
// takes for the PDF it takes for this too. `attempt` makes each try a new name.
fs::path hidden_name_beside(const fs::path& file, int attempt) {
  std::string name = file.filename().string();
  std::string suffix = "~" + std::to_string(attempt);
  std::size_t kept = name.size() > suffix.size() + 1 ? name.size() - suffix.size() - 1 : 0;
  return file.parent_path() / ("." + name.substr(0, kept) + suffix);
}

// A PDF that is there must be one this user may write, as cp would see it; one that nobody may
// write was made read-only on purpose, and stays even for the superuser.
void refuse_unwritable(const fs::path& pdf) {
  struct stat status {};
  if (lstat(pdf.c_str(), &status) != 0) return;
  if (S_ISDIR(status.st_mode)) printer_fault(pdf.string(), std::strerror(EISDIR));
  if (!S_ISREG(status.st_mode)) return;
  bool writable =
      (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && faccessat(AT_FDCWD, pdf.c_str(), W_OK, AT_EACCESS) == 0;
  if (!writable) printer_fault(pdf.string(), std::strerror(EACCES));
}

std::string local_timestamp(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

Paper paper_from_setting(const std::optional<std::string>& setting) {
  if (!setting || setting->empty()) return Paper::letter;
  if (auto paper = paper_from_name(*setting)) return *paper;
  throw RuntimeFault("Printer fault: SUMFORGE_PAPER must be letter or a4, not \"" + *setting + "\"");
}

std::unique_ptr<PdfPrinter> PdfPrinter::replacing(fs::path path, std::optional<std::string> paper) {
  refuse_unwritable(path);
  return std::unique_ptr<PdfPrinter>(new PdfPrinter(std::move(path), false, paper_from_setting(paper), nullptr));
}

std::unique_ptr<PdfPrinter> PdfPrinter::numbered(fs::path folder, std::optional<std::string> paper, Clock clock) {
  return std::unique_ptr<PdfPrinter>(
      new PdfPrinter(std::move(folder), true, paper_from_setting(paper), std::move(clock)));
}

PdfPrinter::PdfPrinter(fs::path place, bool numbered, Paper paper, Clock clock)
    : place_(std::move(place)), numbered_(numbered), paper_(paper), clock_(std::move(clock)) {}

PdfPrinter::~PdfPrinter() { discard_file(); }

void PdfPrinter::send(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!in_job_) start_job();
  parser_.feed(bytes);
}

void PdfPrinter::start_job() {
  if (numbered_) {
    std::string name = "sumforge-" + local_timestamp(clock_());
    if (!program_.empty()) name += "-" + program_;
    destination_ = place_ / (name + ".pdf");
  } else {
    destination_ = place_;
    refuse_unwritable(destination_);
  }
  int fd = open(folder_of(destination_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  // A file system without nameless files gives EOPNOTSUPP; a kernel that predates them, EISDIR.
  for (int attempt = 1; fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EEXIST); ++attempt) {
    hidden_name_ = hidden_name_beside(destination_, attempt);
    fd = open(hidden_name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  }
  if (fd < 0) {
    int error = errno;
    hidden_name_.clear();
    printer_fault(destination_.string(), std::string("cannot write in its folder: ") + std::strerror(error));
  }
  file_ = UniqueFd(fd);
  in_job_ = true;
}

int PdfPrinter::link_as(const fs::path& name) const {
  // The descriptor's own entry in /proc names the file itself, whatever has since been put under
  // its hidden name.
  std::string self = "/proc/self/fd/" + std::to_string(file_.get());
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

fs::path PdfPrinter::publish_numbered() const {
  std::string stem = destination_.stem().string();
  for (int number = 1;; ++number) {
    fs::path candidate = number == 1 ? destination_ : place_ / (stem + "-" + std::to_string(number) + ".pdf");
    int error = link_as(candidate);
    if (error == 0) return candidate;
    if (error != EEXIST) printer_fault(candidate.string(), std::strerror(error));
  }
}

void PdfPrinter::publish_replacing() const {
  refuse_unwritable(destination_);
  for (int attempt = 1;; ++attempt) {
    fs::path staged = hidden_name_beside(destination_, attempt);
    int error = link_as(staged);
    if (error == EEXIST) continue;
    if (error != 0) printer_fault(destination_.string(), std::strerror(error));
    if (std::rename(staged.c_str(), destination_.c_str()) != 0) {
      error = errno;
      unlink(staged.c_str());
      printer_fault(destination_.string(), std::strerror(error));
    }
    return;
  }
}

void PdfPrinter::discard_file() {
  // Only a name this job made is taken back: with O_EXCL it cannot have been anyone else's file.
  if (!hidden_name_.empty()) unlink(hidden_name_.c_str());
  hidden_name_.clear();
  file_.close();
}

void PdfPrinter::end_job() {
  if (!in_job_) return;
  in_job_ = false;
  std::string error;
  RenderStatus status = render_pdf(parser_.finish(), paper_, file_.get(), error, {std::exchange(title_, {})});
  fs::path printed;
  try {
    if (status == RenderStatus::written && numbered_) printed = publish_numbered();
    if (status == RenderStatus::written && !numbered_) {
      publish_replacing();
      printed = destination_;
    }
  } catch (const RuntimeFault&) {
    discard_file();
    throw;
  }
  discard_file();
  if (status == RenderStatus::failed) printer_fault(destination_.string(), error);
  if (!printed.empty()) last_printout_ = printed.string();
}

}  // namespace sumforge
