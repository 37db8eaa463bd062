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

#include "command/class_set.h"
#include "command/command_support.h"
#include "command/make_command.h"
#include "command/printed_part.h"
#include "command/setup_command.h"
#include "command/teacher_command.h"
#include "journal/journal.h"
#include "printout/print_command.h"
#include "printout/printer_choice.h"
#include "runtime/runtime.h"
#include "serve/server.h"

namespace sumforge {

int exec_server(const std::string& listen, std::ostream& errors) {
  std::error_code failure;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
  const std::filesystem::path places[] = {self.parent_path() / "sumforge-serve",
                                          self.parent_path() / ".." / "libexec" / "sumforge" / "sumforge-serve"};
  for (const std::filesystem::path& server : places) {
    if (failure || ::access(server.c_str(), X_OK) != 0) continue;
    const std::string name = server.string();
    char listen_option[] = "--listen";
    std::string address = listen;
    char* const arguments[] = {const_cast<char*>(name.c_str()), listen_option, address.data(), nullptr};
    ::execv(name.c_str(), arguments);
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

namespace {

// One row a line in fixed columns, so that grep and awk find every field in its place; the
// destination comes last, as it may hold blanks.
std::string journal_table(const std::vector<JournalEntry>& entries) {
  auto row = [](const std::array<std::string, 10>& fields, const std::string& destination) {
    char line[256];
    std::snprintf(line, sizeof line, "%-6s %-10s %-8s %-8s %-9s %-6s %-6s %-8s %-6s %-11s ", fields[0].c_str(),
                  fields[1].c_str(), fields[2].c_str(), fields[3].c_str(), fields[4].c_str(), fields[5].c_str(),
                  fields[6].c_str(), fields[7].c_str(), fields[8].c_str(), fields[9].c_str());
    return line + destination + "\n";
  };
  std::string table = row(
      {"ID", "DATE", "TIME", "PROGRAM", "OPERATION", "DIGITS", "PLACES", "PROBLEMS", "SHEET", "SEED"}, "DESTINATION");
  for (const JournalEntry& entry : entries) {
    const PrintedSet& set = entry.set;
    std::string when = local_date_time(set.time);
    table +=
        row({std::to_string(entry.id), when.substr(0, 10), when.substr(11), set.program, set.operation,
             std::to_string(set.first_digits) + "," + std::to_string(set.second_digits), std::to_string(set.places),
             std::to_string(set.problems), std::to_string(set.sheet), std::to_string(set.seed)},
            set.finished ? set.destination : set.destination + " (unfinished)");
  }
  return table;
}

struct LogOptions {
  std::optional<int> sheet;
  std::optional<int> last;
};

int log_command(const LogOptions& options, CommandContext& context) {
  Journal journal = open_journal(context);
  context.out << journal_table(
      journal.list({options.sheet, options.last ? std::optional<std::size_t>(*options.last) : std::nullopt}));
  return kExitDone;
}

struct ReprintOptions {
  std::optional<std::int64_t> id;
  std::optional<int> sheet;
  bool key = false;
  bool worksheet = false;
  std::string destination;
};

int reprint_command(const ReprintOptions& options, CommandContext& context) {
  if (!options.id && !options.sheet) throw UsageRefusal{"reprint: an ID or --sheet N is needed", ""};
  Journal journal = open_journal(context);
  std::int64_t id = options.id.value_or(0);
  if (options.sheet) {
    std::vector<JournalEntry> matches = journal.list({options.sheet, std::nullopt});
    if (matches.empty()) throw CommandFault("no set in the journal has sheet # " + std::to_string(*options.sheet));
    if (matches.size() > 1) {
      throw UsageRefusal{std::to_string(matches.size()) + " sets have sheet # " + std::to_string(*options.sheet) +
                             ": reprint one by its ID",
                         journal_table(matches)};
    }
    id = matches.front().id;
  }
  std::optional<JournalEntry> entry = journal.get(id);
  if (!entry) throw CommandFault("no set in the journal has ID " + std::to_string(id));
  SetPart part = options.key ? SetPart::key : options.worksheet ? SetPart::worksheet : SetPart::whole_set;
  // A reprint goes to a printer as it is at power-on, at pica.
  std::string bytes = printed_part(entry->set.printed, entry->set.key_offset, part, Pitch::pica);
  // The printer is left at pica for what comes next, as the set printed whole leaves it.
  bytes += back_to_pica(pitch_after(bytes, Pitch::pica));
  std::optional<std::string> destination;
  if (!options.destination.empty()) destination = options.destination;
  std::unique_ptr<PrinterDestination> printer = choose_printer(destination, context.setting("SUMFORGE_PAPER"));
  printer->program_started("reprint");
  const frame::WorksheetProgram* program = worksheet_program_named(entry->set.program);
  const std::optional<frame::Operation> operation = frame::named_operation(entry->set.operation);
  if (program && operation) {
    const int sheet[] = {entry->set.sheet};
    printer->set_title(frame::document_title(*program, *operation, sheet, part == SetPart::key ? "ANSWER KEY" : ""));
  }
  printer->send(bytes);
  printer->end_job();
  if (!printer->last_printout().empty()) context.out << printer->last_printout() << "\n";
  return kExitDone;
}

}  // namespace

int run_sumforge(std::span<const std::string> arguments, CommandContext& context) {
  if (arguments.empty()) return context.start_suite();
  // The programs number their sheets from 0 to 999.
  const CLI::Range sheet_numbers(0, 999);
  constexpr int kMostInt = std::numeric_limits<int>::max();

  CLI::App app(
      "Arithmetic worksheets and their answer keys, for an ESC/P line printer or as PDF.\n"
      "With no command, the suite starts at its title screen.",
      "sumforge");
  app.set_version_flag("--version", "sumforge " SUMFORGE_VERSION);
  app.require_subcommand(0, 1);
  std::function<int()> chosen;

  add_make_command(app, context, chosen);

  std::string listen(kDefaultListen);
  CLI::App* serve_app = app.add_subcommand("serve", "The make form and the journal's recent sets in a browser");
  serve_app
      ->add_option("--listen", listen,
                   "where to listen (default " + std::string(kDefaultListen) +
                       ", this computer only; 0.0.0.0:PORT serves the school network)")
      ->type_name("ADDR:PORT")
      ->check(CLI::Validator(
          [](const std::string& address) {
            // Refused here, where the report shows it escaped on one line.
            const bool control = std::any_of(address.begin(), address.end(), [](char character) {
              return static_cast<unsigned char>(character) < 32 || character == 127;
            });
            return control ? "\"" + address + "\" is no ADDR:PORT" : std::string();
          },
          ""));
  serve_app->callback([&] { chosen = [&] { return context.start_server(listen); }; });

  LogOptions log;
  CLI::App* log_app = app.add_subcommand("log", "The journal of printed sets, one a line, oldest first");
  log_app->add_option("--sheet", log.sheet, "only the sets with this sheet number")->check(sheet_numbers);
  log_app->add_option("--last", log.last, "only the last K sets")->check(CLI::Range(1, kMostInt));
  log_app->callback([&] { chosen = [&] { return log_command(log, context); }; });

  ReprintOptions reprint;
  CLI::App* reprint_app = app.add_subcommand("reprint", "A set from the journal again, byte for byte");
  CLI::Option* id_option = reprint_app->add_option("ID", reprint.id, "the set's ID, as log shows it")
                               ->check(CLI::Range(std::int64_t{1}, std::numeric_limits<std::int64_t>::max()));
  reprint_app->add_option("--sheet", reprint.sheet, "the set with this sheet number")
      ->check(sheet_numbers)
      ->excludes(id_option);
  CLI::Option* key_option = reprint_app->add_flag("--key", reprint.key, "only the answer key");
  reprint_app->add_flag("--worksheet", reprint.worksheet, "only the worksheet")->excludes(key_option);
  reprint_app
      ->add_option("-o", reprint.destination,
                   "where it goes, as SUMFORGE_PRINTER takes it: FILE.pdf, |COMMAND, a raw file or "
                   "device (default: a new sumforge-DATE-TIME-reprint.pdf here)")
      ->type_name("DEST");
  reprint_app->callback([&] { chosen = [&] { return reprint_command(reprint, context); }; });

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
