#include "command/commands.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "command/class_command.h"
#include "command/command_support.h"
#include "command/log_command.h"
#include "command/make_command.h"
#include "command/make_practice_command.h"
#include "command/presets_command.h"
#include "command/print_subcommand.h"
#include "command/progress_command.h"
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
  if (!file) throw CommandFault("the journal is off (SUMFORGE_JOURNAL=off)");
  return Journal(*file);
}

int run_sumforge(std::span<const std::string> arguments, CommandContext& context) {
  if (arguments.empty()) return context.start_suite();

  CLI::App app(
      "Arithmetic worksheets and their answer keys, for an ESC/P line printer or as PDF.\n"
      "With no command, the suite starts at its title screen.",
      "sumforge");
  app.set_version_flag("--version", "sumforge " SUMFORGE_VERSION);
  app.require_subcommand(0, 1);
  std::function<int()> chosen;

  add_make_command(app, context, chosen);
  add_serve_command(app, context, chosen);
  add_log_command(app, context, chosen);
  add_reprint_command(app, context, chosen);
  add_class_command(app, context, chosen);
  add_score_command(app, context, chosen);
  add_progress_command(app, context, chosen);
  add_presets_command(app, context, chosen);
  add_print_subcommand(app, context, chosen);
  add_teacher_command(app, context, chosen);
  add_setup_command(app, context, chosen);

  // `make practice` takes the options of its descriptions, not those of the programs' parameters.
  std::unique_ptr<CLI::App> practice_app;
  std::span<const std::string> parsed = arguments;
  if (arguments.size() >= 2 && arguments[0] == "make" && makes_described_sheets(arguments[1])) {
    practice_app = make_practice_app(context, chosen);
    parsed = arguments.subspan(2);
  }
  CLI::App& parser = practice_app ? *practice_app : app;
  std::vector<std::string> reversed(parsed.rbegin(), parsed.rend());
  try {
    parser.parse(reversed);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return parser.exit(error, context.out, context.errors);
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
