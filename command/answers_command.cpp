#include "command/answers_command.h"

#include <ctime>
#include <memory>
#include <string>

#include "command/command_support.h"
#include "command/reprint_command.h"
#include "runtime/runtime.h"
#include "service/answers.h"

namespace sumforge {
namespace {

struct AnswersOptions {
  std::string set;
  std::string class_name;
  std::string until;  // HH:MM today
  std::string marks = "now";
  bool second_try = false;
};

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// The set or class the options name, one of them.
AnswerOpeningRequest named(const AnswersOptions& options) {
  if (options.set.empty() == options.class_name.empty()) {
    throw UsageRefusal{"give the set's ID (--set ID) or the class's name (--class NAME), one of them", ""};
  }
  AnswerOpeningRequest request;
  if (!options.set.empty()) {
    request.set_id = parse_set_id(options.set);
    if (!request.set_id) throw UsageRefusal{"--set " + printable(options.set) + " is not a set's ID as log shows it", ""};
  }
  request.class_name = options.class_name;
  return request;
}

std::string what_is_named(const AnswersOptions& options) {
  return options.set.empty() ? "class " + printable(options.class_name) : "set " + options.set;
}

AnswerDesk desk(const CommandContext& context) {
  if (!journal_file(context)) throw CommandFault("the journal is off (SUMFORGE_JOURNAL=off), and it keeps the answers");
  return AnswerDesk(context.setting, AnswerDesk::Seeing::whole_journal);
}

std::string hours_minutes(std::int64_t time) { return local_date_time(time).substr(11, 5); }

int open_answers(const AnswersOptions& options, CommandContext& context) {
  AnswerOpeningRequest request = named(options);
  const std::int64_t time = now();
  request.until = end_of_day(time);
  if (!options.until.empty()) {
    const std::optional<std::int64_t> until = time_today(options.until, time);
    if (!until) throw UsageRefusal{"--until " + printable(options.until) + ": a time later today, as HH:MM", ""};
    request.until = *until;
  }
  if (options.marks != "now" && options.marks != "later") {
    throw UsageRefusal{"--show-marks " + printable(options.marks) + ": now or later", ""};
  }
  request.marks = options.marks == "later" ? MarksShown::later : MarksShown::now;
  request.second_try = options.second_try;
  std::variant<AnswerOpening, std::string> opened = desk(context).open(request, std::nullopt, time);
  if (const std::string* refusal = std::get_if<std::string>(&opened)) throw UsageRefusal{printable(*refusal), ""};
  const AnswerOpening& opening = std::get<AnswerOpening>(opened);
  context.out << what_is_named(options) << ": " << opening.set_ids.size() << " sheet"
              << (opening.set_ids.size() == 1 ? "" : "s") << " open for answers until "
              << local_date_time(opening.until).substr(0, 16) << ", marks shown "
              << (opening.marks == MarksShown::now ? "at once" : "once released (sumforge answers release)")
              << (opening.second_try ? ", a second try allowed" : "") << "; pupils type their sheet's code at /answer\n";
  return kExitDone;
}

int close_answers(const AnswersOptions& options, CommandContext& context) {
  const int closed = desk(context).close(named(options), std::nullopt, now());
  if (closed == 0) throw UsageRefusal{what_is_named(options) + " is not open for answers", ""};
  context.out << what_is_named(options) << ": closed for answers\n";
  return kExitDone;
}

int release_marks(const AnswersOptions& options, CommandContext& context) {
  const int released = desk(context).release(named(options), std::nullopt, now());
  if (released == 0) throw UsageRefusal{what_is_named(options) + " is open with no marks held back", ""};
  context.out << what_is_named(options) << ": marks released to its pupils\n";
  return kExitDone;
}

int list_answers(CommandContext& context) {
  AnswerDesk answers = desk(context);
  const std::int64_t time = now();
  const std::vector<AnswerOpening> open = answers.openings(std::nullopt, time);
  if (open.empty()) context.out << "No sheets are open for answers.\n";
  for (const AnswerOpening& opening : open) {
    const std::optional<OpeningState> state = answers.state(opening.id, std::nullopt);
    std::size_t submitted = 0;
    if (state) {
      for (const OpeningSheetState& sheet : state->sheets) submitted += sheet.submission ? 1 : 0;
    }
    context.out << (opening.first_set != 0 ? "set " + std::to_string(opening.first_set) : "class")
                << (opening.class_name.empty() ? "" : opening.first_set != 0 ? " (class " + printable(opening.class_name) + ")" : " " + printable(opening.class_name)) << ": until "
                << hours_minutes(opening.until) << ", " << submitted << " of " << opening.set_ids.size()
                << " submitted, marks " << (opening.marks_shown() ? "shown" : "held back")
                << (opening.second_try ? ", second try" : "") << "\n";
  }
  return kExitDone;
}

void add_which(CLI::App& command, AnswersOptions& options) {
  command.add_option("--set", options.set, "a set made together, by an ID of one of its sheets as log shows it")
      ->type_name("ID");
  command.add_option("--class", options.class_name, "a class: the newest sheet of each of its pupils")
      ->type_name("NAME");
}

}  // namespace

void add_answers_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen) {
  auto options = std::make_shared<AnswersOptions>();
  CLI::App* answers = app.add_subcommand("answers", "Sheets that pupils answer on the page, at /answer, by their code");
  answers->require_subcommand(1);

  CLI::App* open = answers->add_subcommand("open", "Opens a set's or a class's sheets for answers");
  add_which(*open, *options);
  open->add_option("--until", options->until, "the time today they close (default: the end of the day)")
      ->type_name("HH:MM");
  open->add_option("--show-marks", options->marks,
                   "now: each pupil sees their marks as they submit; later: once released")
      ->type_name("now|later");
  open->add_flag("--second-try", options->second_try, "each sheet may be submitted a second time");
  open->callback(
      [&chosen, &context, options] { chosen = [&context, options] { return open_answers(*options, context); }; });

  CLI::App* close = answers->add_subcommand("close", "Closes a set's or a class's sheets for answers");
  add_which(*close, *options);
  close->callback(
      [&chosen, &context, options] { chosen = [&context, options] { return close_answers(*options, context); }; });

  CLI::App* release = answers->add_subcommand("release", "Shows pupils the marks held back (--show-marks later)");
  add_which(*release, *options);
  release->callback(
      [&chosen, &context, options] { chosen = [&context, options] { return release_marks(*options, context); }; });

  CLI::App* list = answers->add_subcommand("list", "The sheets open for answers, with how many are submitted");
  list->callback([&chosen, &context] { chosen = [&context] { return list_answers(context); }; });
}

}  // namespace sumforge
