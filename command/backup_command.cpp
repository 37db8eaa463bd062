#include "command/backup_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <regex>

#include "command/command_support.h"
#include "command/file_reading.h"
#include "journal/backup.h"
#include "journal/teacher_accounts.h"
#include "runtime/cp437.h"
#include "runtime/file_writer.h"

namespace sumforge {
namespace {

struct BackupOptions {
  std::string file;
  std::string folder;
  std::optional<std::size_t> keep;
  std::string journal;
  bool force = false;
};

// A backup holds the journal whole: as large as a journal may grow, within reason.
constexpr std::uint64_t kLargestBackup = std::uint64_t{16} << 30;
// The names `--folder` gives, which sort as their times do: sumforge-2027-01-04T021500Z.zip.
// Made when first asked for: compiling it at the start of the command cost every command 0.4 ms.
const std::regex& timed_name_pattern() {
  static const std::regex pattern(R"(sumforge-\d{4}-\d{2}-\d{2}T\d{6}Z\.zip)");
  return pattern;
}

std::filesystem::path journal_of(const BackupOptions& options, const CommandContext& context) {
  if (!options.journal.empty()) return options.journal;
  std::optional<std::filesystem::path> journal = journal_file(context);
  if (!journal) {
    throw UsageRefusal{"the journal is off (SUMFORGE_JOURNAL=off): --journal FILE names the one to back up", ""};
  }
  return *journal;
}

std::string timed_name() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char name[64];
  std::strftime(name, sizeof name, "sumforge-%Y-%m-%dT%H%M%SZ.zip", &utc);
  return name;
}

// Removes the oldest backups named by their times in the folder, beyond the newest `keep`; gives
// how many went.
std::size_t prune(const WriteFolder& folder, std::size_t keep) {
  std::vector<std::string> timed;
  std::error_code failure;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path_of(""), failure)) {
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, timed_name_pattern()) && entry.is_regular_file(failure)) timed.push_back(name);
  }
  if (failure) throw CommandFault(folder.path_of("").string() + ": " + failure.message());
  std::sort(timed.begin(), timed.end());
  std::size_t removed = 0;
  for (std::size_t index = 0; index + keep < timed.size(); ++index) {
    if (unlinkat(folder.fd(), timed[index].c_str(), 0) != 0) {
      throw CommandFault(folder.path_of(timed[index]).string() + ": cannot remove it: " + std::strerror(errno));
    }
    ++removed;
  }
  return removed;
}

int take(const BackupOptions& options, CommandContext& context) {
  if (options.file.empty() == options.folder.empty()) {
    throw UsageRefusal{"backup takes a FILE to write, or --folder DIR to name one there by its time", ""};
  }
  if (options.keep && options.folder.empty()) throw UsageRefusal{"--keep counts the backups of a --folder", ""};
  if (options.keep && *options.keep == 0) throw UsageRefusal{"--keep 0 would keep no backup: 1 or more", ""};
  const std::filesystem::path journal = journal_of(options, context);
  const std::filesystem::path destination =
      options.folder.empty() ? std::filesystem::path(options.file) : std::filesystem::path(options.folder) / timed_name();
  const WriteFolder folder(destination.parent_path(), destination.string());
  const std::string name = destination.filename().string();
  // A backup never replaces a file: an older backup is worth more than a mistyped name.
  if (std::string problem = destination_problem(folder, name, ExistingFile::kept); !problem.empty()) {
    throw UsageRefusal{destination.string() + ": " + problem + "; no backup was made", ""};
  }
  if (!std::filesystem::exists(journal)) {
    throw UsageRefusal{"journal " + journal.string() + ": there is none to back up", ""};
  }
  const BackupContents backup = take_backup(journal);
  FileWriter writer(folder, name, ExistingFile::kept);
  // The pupils' names and scores and the teachers' password hashes: its owner's alone.
  if (fchmod(writer.fd(), S_IRUSR | S_IWUSR) != 0) {
    throw FileFault(destination.string(), std::string("cannot make it private: ") + std::strerror(errno));
  }
  writer.write(backup.zip);
  writer.commit();
  context.out << "backup " << printable(destination.string()) << ": the journal"
              << (backup.accounts ? " and the teachers' accounts" : " (there are no teachers' accounts)") << ", "
              << backup.zip.size() << " bytes\n";
  if (options.keep) {
    const std::size_t removed = prune(folder, *options.keep);
    if (removed > 0) context.out << removed << (removed == 1 ? " older backup" : " older backups") << " removed\n";
  }
  return kExitDone;
}

int restore(const BackupOptions& options, CommandContext& context) {
  const std::filesystem::path journal = journal_of(options, context);
  const std::string zip = read_regular_file(options.file, kLargestBackup, "a backup");
  for (const std::filesystem::path& kept : {journal, teachers_file_beside(journal)}) {
    std::error_code failure;
    if (!options.force && std::filesystem::symlink_status(kept, failure).type() != std::filesystem::file_type::not_found) {
      throw UsageRefusal{kept.string() + " is there already: --force puts the backup in place of the journal and the "
                                         "accounts beside it",
                         ""};
    }
  }
  RestoredBackup restored;
  try {
    restored = restore_backup(zip, journal);
  } catch (const BackupRefusal& refusal) {
    throw UsageRefusal{options.file + ": " + refusal.what(), ""};
  }
  context.out << "restored " << printable(options.file) << ": the journal " << printable(journal.string())
              << (restored.accounts ? " and the teachers' accounts beside it"
                                    : "; the backup holds no teachers' accounts, and those there were left as they are")
              << "\n";
  return kExitDone;
}

}  // namespace

void add_backup_commands(CLI::App& app, CommandContext& context, std::function<int()>& chosen) {
  auto options = std::make_shared<BackupOptions>();
  const std::string journal_help = "the journal to back up, with the accounts beside it (default: the settings' journal)";

  CLI::App* backup = app.add_subcommand(
      "backup", "Copies the journal and the teachers' accounts into one file, while programs and the server use them");
  backup->add_option("FILE", options->file, "the backup to write (a ZIP file, readable by you alone); never replaced");
  backup->add_option("--folder", options->folder, "writes the backup in DIR, named by its time (UTC)")
      ->type_name("DIR");
  backup->add_option("--keep", options->keep, "with --folder: keeps the newest N backups there, removing older ones")
      ->type_name("N");
  backup->add_option("--journal", options->journal, journal_help)->type_name("FILE");
  backup->callback([&chosen, &context, options] { chosen = [&context, options] { return take(*options, context); }; });

  CLI::App* restore_app = app.add_subcommand(
      "restore", "Puts a backup's journal and accounts back, once they are checked whole and readable");
  restore_app->add_option("FILE", options->file, "the backup, as sumforge backup wrote it")->required();
  restore_app->add_option("--journal", options->journal, "the journal to restore (default: the settings' journal)")
      ->type_name("FILE");
  restore_app->add_flag("--force", options->force, "replaces a journal and accounts that are there");
  restore_app->callback(
      [&chosen, &context, options] { chosen = [&context, options] { return restore(*options, context); }; });
}

}  // namespace sumforge
