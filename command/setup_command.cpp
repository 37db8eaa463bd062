#include "command/setup_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "command/command_support.h"
#include "command/owner_file.h"
#include "runtime/file_writer.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

struct SetupOptions {
  std::string name;
  bool force = false;
};

// What the title screen has for the name beside the site code, and the sheets for the name alone.
constexpr std::size_t kTitleRoom = 72;
constexpr std::size_t kSheetRoom = 80;

bool same_ignoring_case(std::string_view left, std::string_view right) {
  auto lower = [](char character) {
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
  };
  return std::ranges::equal(left, right, [&](char a, char b) { return lower(a) == lower(b); });
}

// The files here that the programs could take for CDE.DAT: the exact name, whatever it is, and the
// others of its name in another case but folders, which the programs pass over.
std::vector<std::string> owner_files_here() {
  std::vector<std::string> found;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(".", error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!same_ignoring_case(name, kOwnerFileName)) continue;
    struct stat status {};
    if (lstat(name.c_str(), &status) != 0) continue;
    if (name == kOwnerFileName || !S_ISDIR(status.st_mode)) found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

int setup_command(const SetupOptions& options, CommandContext& context) {
  const std::string name = plain_owner_name(options.name);
  const std::vector<std::string> present = owner_files_here();
  if (!present.empty() && !options.force) {
    throw UsageRefusal{present.front() + " is already here; --force replaces it", ""};
  }
  if (present.size() > 1) {
    std::string names;
    for (const std::string& one : present) names += (names.empty() ? "" : ", ") + one;
    throw CommandFault("several files match " + std::string(kOwnerFileName) + ": " + names +
                       "; remove all but the one to replace");
  }
  // A file of the name in another case is the one the programs read: it is replaced under its name.
  const std::string file = present.empty() ? kOwnerFileName : present.front();
  const std::string text = owner_file_text(name);
  try {
    write_file_whole(file, text, present.empty() ? ExistingFile::kept : ExistingFile::replaced);
  } catch (const FileFault& fault) {
    throw CommandFault("cannot write " + std::string(fault.what()));
  }
  const std::string code = site_code(name);
  context.out << file << ": " << printable(text.substr(0, text.size() - 2)) << "\n"
              << "The first eight characters, " << code
              << ", are the site code: the title screen shows them before the name; the sheets print the name alone.\n";
  for (const std::string& note : {missing_characters_note(name), cut_note(name, kTitleRoom, "The title screen will"),
                                  cut_note(name, kSheetRoom, "The sheets will")}) {
    if (!note.empty()) context.out << printable(note) << "\n";
  }
  return kExitDone;
}

// A value CLI11 takes for a name the programs would read back whole.
CLI::Validator owner_name_check() {
  return CLI::Validator(
      [](const std::string& name) {
        std::string problem = owner_name_problem(name);
        if (problem.empty()) return problem;
        return "\"" + name + "\" refused: " + problem;
      },
      "NAME");
}

}  // namespace

void add_setup_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen) {
  auto options = std::make_shared<SetupOptions>();
  CLI::App* setup = app.add_subcommand("setup", "Writes CDE.DAT here: a site code and the school's name");
  setup->add_option("NAME", options->name, "the school's name, as the sheets print it")
      ->required()
      ->check(owner_name_check());
  setup->add_flag("--force", options->force, "replace the CDE.DAT already here (or cde.dat, in any case)");
  setup->callback([&chosen, &context, options] { chosen = [&context, options] { return setup_command(*options, context); }; });
}

}  // namespace sumforge
