#include "command/commands.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "command/answers_command.h"
#include "command/backup_command.h"
#include "command/check_command.h"
#include "command/class_command.h"
#include "command/command_support.h"
#include "command/help_format.h"
#include "command/log_command.h"
#include "command/make_command.h"
#include "command/make_practice_command.h"
#include "command/mark_exec.h"
#include "command/presets_command.h"
#include "command/print_subcommand.h"
#include "command/progress_command.h"
#include "command/pupil_command.h"
#include "command/reprint_command.h"
#include "command/score_command.h"
#include "command/serve_command.h"
#include "command/setup_command.h"
#include "command/teacher_command.h"
#include "journal/journal.h"
#include "runtime/runtime.h"

namespace sumforge {

std::optional<std::filesystem::path> journal_file(const CommandContext& context) { return journal_file(context.setting); }

Journal open_journal(const CommandContext& context) {
  std::optional<std::filesystem::path> file = journal_file(context);
  if (!file) throw UsageRefusal{"the journal is off (SUMFORGE_JOURNAL=off)", ""};
  return Journal(*file);
}

namespace {

// The refusal of a word no command takes, named as an option of the command given or as a word
// too many, by the parser's record of what it left.
std::string unexpected_report(const CLI::App& app) {
  const CLI::App* given = &app;
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (const CLI::App* subcommand : given->get_subcommands()) {
      if (subcommand->parsed()) {
        given = subcommand;
        deeper = true;
        break;
      }
    }
  }
  std::string command;
  for (const CLI::App* at = given; at->get_parent(); at = at->get_parent()) {
    command.insert(0, (at->get_parent()->get_parent() ? " " : "") + at->get_name());
  }
  const std::vector<std::string> left = app.remaining(true);
  const std::string word = left.empty() ? std::string() : printable(left.front());
  const std::string see = " (see sumforge " + (command.empty() ? "" : command + " ") + "--help)";
  if (word.starts_with('-')) {
    const std::string option = word.substr(0, word.find('='));
    return (command.empty() ? "no command takes " + option : command + " has no option " + option) + see;
  }
  if (command.empty()) return word + ": no such command" + see;
  return command + ": " + word + " is one word too many" + see;
}

}  // namespace

int run_sumforge(std::span<const std::string> arguments, CommandContext& context) {
  if (arguments.empty()) return context.start_suite();

  CLI::App app(
      "Arithmetic worksheets and their answer keys, for an ESC/P line printer or as PDF.\n"
      "With no command, the suite starts at its title screen.",
      "sumforge");
  app.formatter(worded_help());
  app.set_version_flag("--version", "sumforge " SUMFORGE_VERSION);
  app.require_subcommand(0, 1);
  std::function<int()> chosen;

  add_make_command(app, context, chosen);
  add_serve_command(app, context, chosen);
  add_log_command(app, context, chosen);
  add_reprint_command(app, context, chosen);
  add_class_command(app, context, chosen);
  add_pupil_command(app, context, chosen);
  add_score_command(app, context, chosen);
  add_answers_command(app, context, chosen);
  add_mark_command(app, context, chosen);
  add_progress_command(app, context, chosen);
  add_presets_command(app, context, chosen);
  add_print_subcommand(app, context, chosen);
  add_teacher_command(app, context, chosen);
  add_setup_command(app, context, chosen);
  add_check_command(app, context, chosen);
  add_backup_commands(app, context, chosen);

  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ExtrasError&) {
    context.errors << "sumforge: " << unexpected_report(app) << "\n";
    return kExitUsage;
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error, context.out, context.errors);
    context.errors << "sumforge: " << printable(error.what()) << "\n";
    return kExitUsage;
  }
  if (!chosen) {
    context.errors << "sumforge: a command is needed: make, serve, log, reprint, print, setup or teacher (see --help)\n";
    return kExitUsage;
  }
  try {
    return chosen();
  } catch (const UsageRefusal& refusal) {
    context.errors << "sumforge: " << printable(refusal.report) << "\n" << refusal.listing;
    return kExitUsage;
  } catch (const CommandFault& fault) {
    context.errors << "sumforge: " << printable(fault.what()) << "\n";
  } catch (const JournalError& fault) {
    context.errors << "sumforge: " << printable(fault.what()) << "\n";
  } catch (const RuntimeFault& fault) {
    context.errors << "sumforge: " << printable(fault.what()) << "\n";
  }
  return kExitFault;
}

}  // namespace sumforge
