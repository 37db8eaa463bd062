#include "command/make_support.h"

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "command/command_support.h"
#include "journal/sqlite_handle.h"
#include "practice/dump.h"
#include "printout/practice_boxes.h"
#include "printout/printer_choice.h"

namespace sumforge {

DumpFile open_dump(const std::string& path) {
  DumpFile dump;
  if (path.empty()) return dump;
  const std::filesystem::path file(path);
  try {
    dump.folder = std::make_unique<WriteFolder>(file.parent_path(), path);
    dump.writer = std::make_unique<FileWriter>(*dump.folder, file.filename().string(), ExistingFile::replaced);
  } catch (const FileFault& fault) {
    throw UsageRefusal{"--dump " + fault.file() + ": " + fault.reason(), ""};
  }
  return dump;
}

std::unique_ptr<PrinterDestination> open_destination(std::string_view option, const std::string& name,
                                                     const std::optional<std::string>& paper) {
  std::optional<std::string> printer;
  if (!name.empty()) printer = name;
  try {
    std::unique_ptr<PrinterDestination> destination = choose_printer(printer, paper);
    destination->program_started("make");
    destination->hold_output();
    return destination;
  } catch (const PrinterFault& fault) {
    throw UsageRefusal{std::string(option) + " " + fault.destination() + ": " + fault.reason(), ""};
  }
}

std::string print_stream(PrinterDestination& destination, const std::string& title, const std::string& bytes) {
  destination.set_title(title);
  destination.send(bytes);
  destination.end_job();
  return destination.last_printout();
}

void with_breaks_held(const std::function<void()>& step) {
  sigset_t breaks;
  sigemptyset(&breaks);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&breaks, signal);
  sigset_t before;
  // The caller's mask is kept in before and put back whole, so a signal the caller had already
  // blocked stays blocked. One that arrives during the step stays pending until then.
  sigprocmask(SIG_BLOCK, &breaks, &before);
  try {
    step();
  } catch (...) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

Published publish_and_journal(PrinterDestination& sheets, PrinterDestination* keys,
                              const std::function<void(const std::string& destination)>& journal) {
  Published published;
  with_breaks_held([&] {
    sheets.publish();
    if (keys) keys->publish();
    published.sheets = sheets.last_printout();
    if (keys) published.keys = keys->last_printout();
    try {
      journal(keys ? published.sheets + " (keys: " + published.keys + ")" : published.sheets);
    } catch (const JournalError& fault) {
      published.journal_fault = fault.what();
    }
  });
  return published;
}

bool same_destination(const std::string& first, const std::string& second) {
  if (first.empty() || second.empty()) return false;  // a new PDF of its own
  if (first.starts_with('|') || second.starts_with('|')) return first == second;
  struct stat first_status {};
  struct stat second_status {};
  // stat follows symbolic links, and device plus inode also match hard links, but both files must
  // exist. Otherwise the resolved paths are compared, so that "out.pdf" and "./out.pdf" still
  // match.
  if (stat(first.c_str(), &first_status) == 0 && stat(second.c_str(), &second_status) == 0) {
    return first_status.st_dev == second_status.st_dev && first_status.st_ino == second_status.st_ino;
  }
  std::error_code failure;
  return std::filesystem::weakly_canonical(std::filesystem::absolute(first), failure) ==
         std::filesystem::weakly_canonical(std::filesystem::absolute(second), failure);
}

void warn_of_large_set(const SetSize& size, std::ostream& errors) {
  if (std::optional<std::string> warning = large_set_warning(size)) errors << "sumforge: warning: " << *warning << "\n";
}

std::string sheet_table(const std::vector<MadeSheet>& sheets) {
  std::string table = "SET    SHEET  SEED\n";
  for (std::size_t index = 0; index < sheets.size(); ++index) {
    // The longest line is 20 digits, 11 characters and 20 characters with two blanks and a
    // newline: 54, which fits.
    char line[64];
    std::snprintf(line, sizeof line, "%-6zu %-6d %lld\n", index + 1, sheets[index].sheet,
                  static_cast<long long>(sheets[index].seed));
    table += line;
  }
  return table;
}

std::string practice_dump(const std::vector<practice::DrawnSheet>& sheets, Paper paper) {
  std::vector<practice::SheetBoxes> boxes;
  for (const practice::DrawnSheet& sheet : sheets) boxes.push_back(answer_boxes(sheet, {.paper = paper}));
  return practice::dump_json(sheets, boxes);
}

}  // namespace sumforge
