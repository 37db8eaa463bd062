#include "command/score_command.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <limits>
#include <memory>

#include "command/command_support.h"
#include "command/log_command.h"
#include "command/reprint_command.h"
#include "journal/sheet_code.h"
#include "runtime/calendar_day.h"
#include "runtime/minutes_seconds.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

struct ScoreOptions {
  std::string sheet;  // its code, or its sheet number
  int correct = 0;
  std::string time;
  std::string set;
  std::string on;  // YYYY-MM-DD
};

// The set with the code; none when SHEET is no code.
std::optional<JournalEntry> coded_set(Journal& journal, const ScoreOptions& options) {
  const std::optional<std::string> code = sheet_code_of(options.sheet);
  if (!code) return std::nullopt;
  if (!options.set.empty()) throw UsageRefusal{"--set goes with a sheet number, not a code", ""};
  const std::vector<JournalEntry> found = journal.list({.code = *code});
  if (found.empty()) throw UsageRefusal{"no set in the journal has code " + *code, ""};
  return journal.get(found.front().id);
}

int sheet_number_of(const std::string& text) {
  int number = -1;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || failure != std::errc() || end != text.data() + text.size() || number < 0 || number > 999) {
    throw UsageRefusal{"SHEET " + printable(text) + ": a sheet's code (" + std::to_string(kSheetCodeLength) +
                           " of " + std::string(kSheetCodeSymbols) + ") or its number, 0 to 999",
                       ""};
  }
  return number;
}

// The set with the code, or the one with the sheet number printed by the day it was done, the
// newest of them; or the one --set names among them.
JournalEntry sheet_set(Journal& journal, const ScoreOptions& options, const std::string& done_on) {
  if (std::optional<JournalEntry> coded = coded_set(journal, options)) return *coded;
  const int sheet = sheet_number_of(options.sheet);
  JournalFilter filter;
  filter.sheet = sheet;
  filter.newest_first = true;
  std::vector<JournalEntry> matches = journal.list(filter);
  const std::string sheet_text = "sheet # " + std::to_string(sheet);
  if (matches.empty()) throw UsageRefusal{"no set in the journal has " + sheet_text, ""};
  // A sheet is done after it is printed: the sets printed after that day are not it.
  std::erase_if(matches, [&](const JournalEntry& entry) { return local_date_time(entry.set.time).substr(0, 10) > done_on; });
  if (matches.empty()) {
    throw UsageRefusal{"no set with " + sheet_text + " was printed on or before " + done_on, ""};
  }
  std::int64_t id = matches.front().id;
  if (!options.set.empty()) {
    const std::optional<std::int64_t> chosen = parse_set_id(options.set);
    if (!chosen) throw UsageRefusal{"--set " + options.set + " is not a set's ID as log shows it", ""};
    if (std::none_of(matches.begin(), matches.end(), [&](const JournalEntry& entry) { return entry.id == *chosen; })) {
      throw UsageRefusal{"set " + std::to_string(*chosen) + " does not have " + sheet_text, ""};
    }
    id = *chosen;
  } else if (matches.size() > 1) {
    std::string table = journal_heading();
    for (const JournalEntry& entry : matches) table += journal_line(entry);
    throw UsageRefusal{std::to_string(matches.size()) + " sets printed on or before " + done_on + " have " +
                           sheet_text + ": give its code, or choose one with --set ID",
                       table};
  }
  std::optional<JournalEntry> entry = journal.get(id);
  if (!entry) throw UsageRefusal{"no set in the journal has ID " + std::to_string(id), ""};
  return *entry;
}

int score_command(const ScoreOptions& options, CommandContext& context) {
  std::optional<int> seconds;
  if (!options.time.empty()) {
    seconds = parse_minutes_seconds(options.time);
    if (!seconds) throw UsageRefusal{"--time " + options.time + ": " + kTimeAsMinutesSeconds, ""};
  }
  const std::string done_on = options.on.empty() ? local_today() : options.on;
  if (!calendar_day(done_on)) throw UsageRefusal{"--on " + done_on + ": a day as YYYY-MM-DD", ""};
  if (done_on > local_today()) throw UsageRefusal{"--on " + done_on + ": that day is still to come", ""};

  Journal journal = open_journal(context);
  const JournalEntry entry = sheet_set(journal, options, done_on);
  const PrintedSet& set = entry.set;
  const std::string sheet_text = "sheet # " + std::to_string(set.sheet);
  if (!set.finished && set.key_offset >= set.printed.size()) {
    throw CommandFault("set " + std::to_string(entry.id) + " is unfinished: only part of its worksheet was printed");
  }
  if (options.correct > set.parameters.problem_count) {
    throw UsageRefusal{std::to_string(options.correct) + " correct: " + sheet_text + " has " +
                           std::to_string(set.parameters.problem_count) + " problems",
                       ""};
  }
  const std::string printed_on = local_date_time(set.time).substr(0, 10);
  if (done_on < printed_on) {
    throw UsageRefusal{"--on " + done_on + ": " + sheet_text + " was printed on " + printed_on, ""};
  }
  const std::optional<Score> before =
      journal.set_score({entry.id, options.correct, seconds, done_on, static_cast<std::int64_t>(std::time(nullptr))});
  const std::optional<PupilLink> pupil = journal.pupil_of_set(entry.id);
  context.out << sheet_text << ", set " << entry.id;
  if (pupil) context.out << " (" << printable(pupil->pupil) << ", " << printable(pupil->class_name) << ")";
  context.out << ": " << options.correct << "/" << set.parameters.problem_count;
  if (seconds) context.out << " in " << minutes_seconds(*seconds);
  context.out << " on " << done_on;
  if (before) {
    context.out << ", in place of " << before->correct << "/" << set.parameters.problem_count
                << (before->seconds ? " in " + minutes_seconds(*before->seconds) : "") << " on " << before->done_on;
  }
  context.out << "\n";
  return kExitDone;
}

}  // namespace

void add_score_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen) {
  auto options = std::make_shared<ScoreOptions>();
  CLI::App* score = app.add_subcommand("score", "Enters a sheet's result: how many of its problems were right");
  score->add_option("SHEET", options->sheet, "the sheet's code, or the sheet number printed on it")->required();
  score->add_option("CORRECT", options->correct, "how many problems were right, 0 to the sheet's N")
      ->required()
      ->check(CLI::Range(0, std::numeric_limits<int>::max()));
  score->add_option("--time", options->time, "the time it took, as M:SS")->type_name("M:SS");
  score->add_option("--set", options->set, "the set's ID, when several sets printed by that day have the sheet number")
      ->type_name("ID");
  score->add_option("--on", options->on, "the day the sheet was done, YYYY-MM-DD (default: today)")->type_name("DATE");
  score->callback(
      [&chosen, &context, options] { chosen = [&context, options] { return score_command(*options, context); }; });
}

}  // namespace sumforge
