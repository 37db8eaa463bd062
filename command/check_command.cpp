#include "command/check_command.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "command/command_support.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

// The most problems listed: one damaged page alone can give dozens.
constexpr std::size_t kProblemsListed = 100;

// What of the sets can be read: each listed set read whole, its bytes unpacked.
struct SetsRead {
  std::size_t listed = 0;
  std::vector<std::int64_t> unreadable;
  std::optional<std::int64_t> list_ends_after;  // the last set listed, when the list breaks off
};

SetsRead read_every_set(Journal& journal) {
  SetsRead read;
  std::vector<std::int64_t> ids;
  try {
    journal.for_each({}, [&ids](const JournalEntry& entry) { ids.push_back(entry.id); });
  } catch (const JournalError&) {
    read.list_ends_after = ids.empty() ? 0 : ids.back();
  }
  read.listed = ids.size();
  for (std::int64_t id : ids) {
    try {
      journal.get(id);
    } catch (const JournalError&) {
      read.unreadable.push_back(id);
    }
  }
  return read;
}

std::string id_list(const std::vector<std::int64_t>& ids) {
  std::string text;
  for (std::int64_t id : ids) text += (text.empty() ? "" : ", ") + std::to_string(id);
  return text;
}

// Each line of SQLite's report, indented under the heading.
std::string indented(std::string_view problem) {
  std::string text;
  for (std::size_t start = 0; start <= problem.size();) {
    const std::size_t end = std::min(problem.find('\n', start), problem.size());
    text += "  " + printable(problem.substr(start, end - start)) + "\n";
    start = end + 1;
  }
  return text;
}

int check_command(CommandContext& context) {
  const std::optional<std::filesystem::path> file = journal_file(context);
  if (!file) throw CommandFault("the journal is off (SUMFORGE_JOURNAL=off)");
  if (!std::filesystem::exists(*file)) throw CommandFault("journal " + printable(file->string()) + ": there is none yet");
  Journal journal(*file, {}, Journal::Checking::none);
  const std::string shown = "journal " + printable(file->string());
  const std::vector<std::string> problems = journal.integrity_problems(kProblemsListed);
  const SetsRead sets = read_every_set(journal);
  const bool whole = problems.empty() && sets.unreadable.empty() && !sets.list_ends_after;
  if (whole) {
    context.out << shown << ": whole (SQLite's integrity check finds no problem); " << sets.listed
                << (sets.listed == 1 ? " set, which" : " sets, each of which") << " can be reprinted\n";
    return kExitDone;
  }
  if (problems.empty()) {
    context.out << shown << ": SQLite's integrity check finds no problem, but some sets are damaged\n";
  } else {
    context.out << shown << ": damaged: SQLite's integrity check finds "
                << (problems.size() >= kProblemsListed ? "at least " : "") << problems.size()
                << (problems.size() == 1 ? " problem" : " problems") << ":\n";
    for (const std::string& problem : problems) context.out << indented(problem);
  }
  context.out << "Sets: " << sets.listed - sets.unreadable.size() << " of the " << sets.listed
              << " listed can be read and reprinted";
  if (!sets.unreadable.empty()) context.out << "; these cannot: " << id_list(sets.unreadable);
  context.out << "\n";
  if (sets.list_ends_after) {
    context.out << "The list of sets breaks off after set " << *sets.list_ends_after
                << ": sets after it cannot be listed.\n";
  }
  if (!problems.empty()) {
    context.out << "Nothing more is written to it. Reprint what is needed now (sumforge reprint ID), then keep it aside\n"
                   "and start a new journal; SQLite's own recovery may save more: sqlite3 FILE .recover | sqlite3 NEW\n";
  }
  context.errors << "sumforge: " << shown << " is damaged (see above)\n";
  return kExitFault;
}

}  // namespace

void add_check_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen) {
  CLI::App* check = app.add_subcommand("check", "SQLite's full check of the journal, and which sets can still be read");
  check->callback([&chosen, &context] { chosen = [&context] { return check_command(context); }; });
}

}  // namespace sumforge
