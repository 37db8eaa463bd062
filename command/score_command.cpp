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
#include "runtime/calendar_day.h"
#include "runtime/minutes_seconds.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

struct ScoreOptions {
  int sheet = 0;
  int correct = 0;
  std::string time;
  std::string set;
  std::string on;  // YYYY-MM-DD
};

// The one set with the sheet number, or the one --set names among them.
JournalEntry sheet_set(Journal& journal, const ScoreOptions& options) {
  JournalFilter filter;
  filter.sheet = options.sheet;
  const std::vector<JournalEntry> matches = journal.list(filter);
  const std::string sheet_text = "sheet # " + std::to_string(options.sheet);
  if (matches.empty()) throw UsageRefusal{"no set in the journal has " + sheet_text, ""};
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
    throw UsageRefusal{std::to_string(matches.size()) + " sets have " + sheet_text + ": choose one with --set ID",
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
  const JournalEntry entry = sheet_set(journal, options);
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
  score->add_option("SHEET", options->sheet, "the sheet number printed on it")->required()->check(CLI::Range(0, 999));
  score->add_option("CORRECT", options->correct, "how many problems were right, 0 to the sheet's N")
      ->required()
      ->check(CLI::Range(0, std::numeric_limits<int>::max()));
  score->add_option("--time", options->time, "the time it took, as M:SS")->type_name("M:SS");
  score->add_option("--set", options->set, "the set's ID, when several sets have the sheet number")->type_name("ID");
  score->add_option("--on", options->on, "the day the sheet was done, YYYY-MM-DD (default: today)")->type_name("DATE");
  score->callback(
      [&chosen, &context, options] { chosen = [&context, options] { return score_command(*options, context); }; });
}

}  // namespace sumforge
