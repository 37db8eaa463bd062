/*
 * Registers print as a command that parses nothing itself and hands its arguments to
 * run_print_command.
 */
#include "command/print_subcommand.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printout/print_command.h"

namespace sumforge {

void add_print_subcommand(CLI::App& app, CommandContext& context, std::function<int()>& chosen) {
  CLI::App* print =
      app.add_subcommand("print", "A file of printer bytes as PDF pages (as sumforge-print; see print --help)");
  // Every argument, --help too, is sumforge-print's.
  print->set_help_flag();
  print->prefix_command();
  print->callback([&chosen, &context, print] {
    chosen = [&context, print] {
      std::vector<std::string> rest = print->remaining();
      std::optional<std::string> paper = context.setting("SUMFORGE_PAPER");
      std::optional<std::string_view> paper_setting;
      // The view points into paper, which must therefore live until run_print_command returns.
      if (paper) paper_setting = *paper;
      return run_print_command(rest, paper_setting, context.out, context.errors);
    };
  });
}

}  // namespace sumforge
