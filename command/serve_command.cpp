/*
 * Registers `serve` and can replace the running process with the server program: the parsed line
 * becomes ServeOptions for context.start_server, and exec_server turns such options back into
 * arguments for execv.
 */
#include "command/serve_command.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "command/serve_options.h"

namespace sumforge {

void add_serve_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen) {
  auto line = std::make_shared<ServeCommandLine>();
  CLI::App* serve = app.add_subcommand("serve", "The make form and the journal's recent sets in a browser");
  add_serve_options(*serve, *line);
  serve->callback(
      [&chosen, &context, line] { chosen = [&context, line] { return context.start_server(line->options()); }; });
}

int exec_server(const ServeOptions& options, std::ostream& errors) {
  std::error_code failure;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
  const std::filesystem::path places[] = {self.parent_path() / "sumforge-serve",
                                          self.parent_path() / ".." / "libexec" / "sumforge" / "sumforge-serve"};
  for (const std::filesystem::path& server : places) {
    // A failed read of the link skips both places and so ends in the last report below.
    if (failure || ::access(server.c_str(), X_OK) != 0) continue;
    const std::string name = server.string();
    std::vector<std::string> given = serve_arguments(options);
    // The pointers refer into `name` and `given`, which must stay alive and unchanged until execv;
    // the list ends with a null pointer, as execv requires.
    std::vector<char*> arguments = {const_cast<char*>(name.c_str())};
    for (std::string& argument : given) arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    ::execv(name.c_str(), arguments.data());
    // execv returns only on failure, which is reported at once; a later place is not tried.
    errors << "sumforge: cannot start " << name << ": " << std::strerror(errno) << "\n";
    return kExitFault;
  }
  errors << "sumforge: sumforge-serve is not installed beside sumforge\n";
  return kExitFault;
}

}  // namespace sumforge
