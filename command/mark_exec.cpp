#include "command/mark_exec.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "service/marking_desk.h"

namespace sumforge {
namespace {

int exec_marker(const std::vector<std::string>& given, std::ostream& errors) {
  const std::optional<std::filesystem::path> marker = marker_program();
  if (!marker) {
    errors << "sumforge: sumforge-mark is not installed beside sumforge\n";
    return kExitFault;
  }
  const std::string name = marker->string();
  std::vector<std::string> words = given;
  std::vector<char*> arguments = {const_cast<char*>(name.c_str())};
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  ::execv(name.c_str(), arguments.data());
  errors << "sumforge: cannot start " << name << ": " << std::strerror(errno) << "\n";
  return kExitFault;
}

}  // namespace

void add_mark_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen) {
  CLI::App* mark = app.add_subcommand("mark", "Marks scans of the class's practice sheets, for the teacher to confirm");
  // Every word after `mark`, --help too, is sumforge-mark's to read.
  mark->prefix_command();
  mark->set_help_flag();
  mark->allow_extras();
  mark->callback([&chosen, &context, mark] {
    chosen = [&context, words = mark->remaining()] { return exec_marker(words, context.errors); };
  });
}

}  // namespace sumforge
