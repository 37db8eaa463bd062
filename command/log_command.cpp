#include "command/log_command.h"

#include <array>
#include <cstdio>
#include <limits>
#include <optional>

#include "command/command_support.h"
#include "journal/sheet_code.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

std::string line_of(const std::array<std::string, 11>& fields, const std::string& destination) {
  char line[256];
  std::snprintf(line, sizeof line, "%-6s %-10s %-8s %-8s %-9s %-6s %-6s %-8s %-6s %-11s %-6s ", fields[0].c_str(),
                fields[1].c_str(), fields[2].c_str(), fields[3].c_str(), fields[4].c_str(), fields[5].c_str(),
                fields[6].c_str(), fields[7].c_str(), fields[8].c_str(), fields[9].c_str(), fields[10].c_str());
  return line + destination + "\n";
}

// Where the set went; for an unfinished one, where it was going (its fault names it) and why.
std::string destination_of(const PrintedSet& set) {
  if (set.finished) return set.destination;
  // With neither a destination nor a fault recorded, this gives "- (unfinished)".
  std::string shown = set.destination.empty() ? "-" : set.destination;
  return shown + (set.fault.empty() ? " (unfinished)" : " (unfinished: " + set.fault + ")");
}

struct LogOptions {
  std::optional<int> sheet;
  std::optional<int> last;
  std::string code;
};

int log_command(const LogOptions& options, CommandContext& context) {
  Journal journal = open_journal(context);
  JournalFilter filter;
  filter.sheet = options.sheet;
  if (!options.code.empty()) filter.code = code_asked(options.code, "log --code");
  if (options.last) filter.last = static_cast<std::size_t>(*options.last);
  // One row at a time, however long the journal.
  context.out << journal_heading();
  journal.for_each(filter, [&context](const JournalEntry& entry) { context.out << journal_line(entry); });
  return kExitDone;
}

}  // namespace

std::string code_asked(std::string_view text, std::string_view option) {
  const std::optional<std::string> code = sheet_code_of(text);
  if (!code) {
    throw UsageRefusal{std::string(option) + " " + printable(std::string(text)) + ": a sheet code is " +
                           std::to_string(kSheetCodeLength) + " of " + std::string(kSheetCodeSymbols),
                       ""};
  }
  return *code;
}

std::string journal_heading() {
  return line_of({"ID", "DATE", "TIME", "PROGRAM", "OPERATION", "DIGITS", "PLACES", "PROBLEMS", "SHEET", "SEED", "CODE"},
                 "DESTINATION");
}

std::string journal_line(const JournalEntry& entry) {
  const PrintedSet& set = entry.set;
  const std::string when = local_date_time(set.time);
  const WorksheetParameters& parameters = set.parameters;
  return line_of({std::to_string(entry.id), when.substr(0, 10), when.substr(11), printable(set.program),
                  std::string(operation_name(parameters.operation)),
                  std::to_string(parameters.first_digits) + "," + std::to_string(parameters.second_digits),
                  std::to_string(parameters.decimal_places), std::to_string(parameters.problem_count),
                  std::to_string(set.sheet), std::to_string(set.seed), set.code},
                 printable(destination_of(set)));
}

void add_log_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen) {
  auto options = std::make_shared<LogOptions>();
  CLI::App* log = app.add_subcommand("log", "The journal of printed sets, one a line, oldest first");
  log->add_option("--sheet", options->sheet, "only the sets with this sheet number")
      ->check(CLI::Range(0, 999))
      ->type_name("SHEET");
  log->add_option("--last", options->last, "only the last K sets")
      ->check(CLI::Range(1, std::numeric_limits<int>::max()))
      ->type_name("K");
  log->add_option("--code", options->code, "only the set with this sheet code")->type_name("CODE");
  log->callback([&chosen, &context, options] { chosen = [&context, options] { return log_command(*options, context); }; });
}

}  // namespace sumforge
