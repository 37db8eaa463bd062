#include "command/commands.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <vector>

#include "command/class_command.h"
#include "command/class_set.h"
#include "command/command_support.h"
#include "command/log_command.h"
#include "command/make_command.h"
#include "command/printed_part.h"
#include "command/progress_command.h"
#include "command/reprint_command.h"
#include "command/score_command.h"
#include "command/serve_options.h"
#include "command/setup_command.h"
#include "command/teacher_command.h"
#include "journal/journal.h"
#include "printout/print_command.h"
#include "printout/printer_choice.h"
#include "runtime/runtime.h"
#include "serve/server.h"

namespace sumforge {

int exec_server(const ServeOptions& options, std::ostream& errors) {
  std::error_code failure;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
  const std::filesystem::path places[] = {self.parent_path() / "sumforge-serve",
                                          self.parent_path() / ".." / "libexec" / "sumforge" / "sumforge-serve"};
  for (const std::filesystem::path& server : places) {
    if (failure || ::access(server.c_str(), X_OK) != 0) continue;
    const std::string name = server.string();
    std::vector<std::string> given = serve_arguments(options);
    std::vector<char*> arguments = {const_cast<char*>(name.c_str())};
    for (std::string& argument : given) arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    ::execv(name.c_str(), arguments.data());
    errors << "sumforge: cannot start " << name << ": " << std::strerror(errno) << "\n";
    return kExitFault;
  }
  errors << "sumforge: sumforge-serve is not installed beside sumforge\n";
  return kExitFault;
}

std::optional<std::filesystem::path> journal_file(const CommandContext& context) {
  return journal_path(context.setting("SUMFORGE_JOURNAL"), context.setting("XDG_STATE_HOME"), context.setting("HOME"));
}

Journal open_journal(const CommandContext& context) {
  std::optional<std::filesystem::path> file = journal_file(context);
  if (!file) throw CommandFault("the journal is off (SUMFORGE_JOURNAL=off)");
  return Journal(*file);
}

std::string local_date_time(std::int64_t seconds) {
  auto time = static_cast<std::time_t>(seconds);
  std::tm local{};
  char text[32] = "0000-00-00 00:00:00";  // for a time out of the calendar's range
  if (localtime_r(&time, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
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

  ServeCommandLine serve_line;
  CLI::App* serve_app = app.add_subcommand("serve", "The make form and the journal's recent sets in a browser");
  add_serve_options(*serve_app, serve_line);
  serve_app->callback([&] { chosen = [&] { return context.start_server(serve_line.options()); }; });

  add_log_command(app, context, chosen);
  add_reprint_command(app, context, chosen);
  add_class_command(app, context, chosen);
  add_score_command(app, context, chosen);
  add_progress_command(app, context, chosen);

  CLI::App* print_app =
      app.add_subcommand("print", "A file of printer bytes as PDF pages (as sumforge-print; see print --help)");
  // Every argument, --help too, is sumforge-print's.
  print_app->set_help_flag();
  print_app->prefix_command();
  print_app->callback([&] {
    chosen = [&, print_app] {
      std::vector<std::string> rest = print_app->remaining();
      std::optional<std::string> paper = context.setting("SUMFORGE_PAPER");
      std::optional<std::string_view> paper_setting;
      if (paper) paper_setting = *paper;
      return run_print_command(rest, paper_setting, context.out, context.errors);
    };
  });

  add_teacher_command(app, context, chosen);

  add_setup_command(app, context, chosen);

  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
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
