/*
 * Runs the command line inside the test process, with settings from a map and string streams for
 * output, so that a test can compare status and text exactly.
 */
#include "command/testing/command_run.h"

#include <optional>
#include <sstream>

namespace sumforge {

CommandRun run_command(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& settings,
                       std::function<int()> start_suite, std::function<int(const ServeOptions&)> start_server) {
  std::ostringstream out;
  std::ostringstream errors;
  CommandContext context{
      [&settings](std::string_view name) -> std::optional<std::string> {
        // A name missing from the map reads as unset; the lookup does not fall back to the real
        // environment.
        auto found = settings.find(std::string(name));
        return found == settings.end() ? std::nullopt : std::optional<std::string>(found->second);
      },
      std::move(start_suite),
      std::move(start_server),
      out,
      errors,
  };
  const int status = run_sumforge(arguments, context);
  return {status, out.str(), errors.str()};
}

}  // namespace sumforge
