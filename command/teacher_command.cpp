#include "command/teacher_command.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/command_support.h"
#include "journal/teacher_accounts.h"

namespace sumforge {
namespace {

// The terminal as it was before echo went off, for the signal handlers to put back.
int echo_terminal = -1;
// EchoOff writes these two globals and the handler reads them, as a handler is given only the
// signal's number. One EchoOff may therefore live at a time.
termios echo_settings{};
constexpr std::array kBreakSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void restore_echo_and_end(int number) {
  // TCSAFLUSH also drops input not yet read, so a half-typed password does not reach the shell
  // afterwards.
  tcsetattr(echo_terminal, TCSAFLUSH, &echo_settings);
  // With the default action back, the raised signal ends the process, and its parent sees which
  // signal it was. The signal is blocked while its handler runs, so it takes effect on return.
  signal(number, SIG_DFL);
  raise(number);
}

// Echo off on the terminal for as long as the object lives, and back on however the program ends:
// by return, exception or a break signal.
class EchoOff {
 public:
  explicit EchoOff(int terminal) {
    // The order matters: the settings are saved before the handler that restores them is
    // installed, and the handler stands before echo goes off. A throw here leaves nothing to undo.
    if (tcgetattr(terminal, &echo_settings) != 0) throw CommandFault("cannot read the terminal's settings");
    echo_terminal = terminal;
    struct sigaction restoring {};
    restoring.sa_handler = restore_echo_and_end;
    sigemptyset(&restoring.sa_mask);
    for (std::size_t i = 0; i < kBreakSignals.size(); ++i) sigaction(kBreakSignals[i], &restoring, &previous_[i]);
    termios quiet = echo_settings;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still shows the newline, so what is written next starts on a fresh line.
    quiet.c_lflag |= ECHONL;
    tcsetattr(terminal, TCSAFLUSH, &quiet);
  }
  ~EchoOff() {
    // Echo returns while the restoring handler is still in place; only then do the earlier
    // handlers come back.
    tcsetattr(echo_terminal, TCSAFLUSH, &echo_settings);
    for (std::size_t i = 0; i < kBreakSignals.size(); ++i) sigaction(kBreakSignals[i], &previous_[i], nullptr);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  // Filled in the order of kBreakSignals, so one index serves both arrays.
  std::array<struct sigaction, kBreakSignals.size()> previous_{};
};

// A password's line is read no further than the longest password and a carriage return: past that
// it is refused, and what follows is never read.
constexpr std::size_t kLongestPasswordLine = kLongestPassword + 1;

void add_typed(std::string& line, char typed) {
  if (line.size() == kLongestPasswordLine) {
    throw UsageRefusal{"password refused: at most " + std::to_string(kLongestPassword) + " bytes; nothing changed", ""};
  }
  line += typed;
}

// One line from the terminal, typed unseen; nullopt at its end.
std::optional<std::string> read_unseen(const std::string& prompt) {
  const int terminal = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (terminal < 0) throw CommandFault(std::string("cannot open the terminal: ") + std::strerror(errno));
  std::optional<std::string> line;
  try {
    EchoOff quiet(terminal);
    if (::write(terminal, prompt.data(), prompt.size()) < 0) throw CommandFault("cannot write to the terminal");
    std::string typed;
    char c = 0;
    ssize_t got = 0;
    while ((got = ::read(terminal, &c, 1)) == 1 && c != '\n') add_typed(typed, c);
    if (got == 1) line = std::move(typed);
  } catch (...) {
    ::close(terminal);
    throw;
  }
  ::close(terminal);
  return line;
}

// The next password: from the terminal, or a line of standard input when it is none.
std::string next_password(const std::string& prompt) {
  std::optional<std::string> line;
  if (::isatty(STDIN_FILENO)) {
    line = read_unseen(prompt);
  } else {
    // A last line with no line end is a password too.
    std::string read;
    char c = 0;
    bool ended = false;
    while (!ended && std::cin.get(c)) {
      ended = c == '\n';
      if (!ended) add_typed(read, c);
    }
    if (ended || !read.empty()) {
      if (!read.empty() && read.back() == '\r') read.pop_back();
      line = std::move(read);
    }
  }
  if (!line) throw UsageRefusal{"no password given", ""};
  return *line;
}

// A new password, given twice the same.
std::string new_password(const std::string& name) {
  const std::string password = next_password("Password for " + name + ": ");
  if (std::string problem = password_problem(password); !problem.empty()) {
    throw UsageRefusal{"password refused: " + problem + "; nothing changed", ""};
  }
  if (next_password("The same again: ") != password) {
    throw UsageRefusal{"the two passwords differ; nothing changed", ""};
  }
  return password;
}

struct TeacherOptions {
  std::string name;
  std::string journal;
};

std::filesystem::path accounts_file(const TeacherOptions& options, const CommandContext& context) {
  if (!options.journal.empty()) return teachers_file_beside(options.journal);
  std::optional<std::filesystem::path> journal = journal_file(context);
  if (!journal) {
    throw UsageRefusal{"the journal is off (SUMFORGE_JOURNAL=off), and the accounts live beside it: --journal FILE "
                       "names one",
                       ""};
  }
  return teachers_file_beside(*journal);
}

void check_name(const std::string& name) {
  if (std::string problem = teacher_name_problem(name); !problem.empty()) {
    throw UsageRefusal{"teacher: the name is refused: " + problem, ""};
  }
}

int add_teacher(const TeacherOptions& options, CommandContext& context) {
  check_name(options.name);
  const std::filesystem::path file = accounts_file(options, context);
  if (TeacherAccounts::present(file) &&
      TeacherAccounts(file, TeacherAccounts::Opening::existing).stamp(options.name)) {
    throw UsageRefusal{"there is already a teacher " + options.name + " (passwd changes the password)", ""};
  }
  const std::string password = new_password(options.name);
  TeacherAccounts accounts(file, TeacherAccounts::Opening::make_missing);
  if (!accounts.add(options.name, password)) throw UsageRefusal{"there is already a teacher " + options.name, ""};
  context.out << "Teacher " << options.name << " added, in " << printable(file.string()) << "\n";
  return kExitDone;
}

int change_password(const TeacherOptions& options, CommandContext& context) {
  check_name(options.name);
  const std::filesystem::path file = accounts_file(options, context);
  auto unknown = [&] { return UsageRefusal{"there is no teacher " + options.name, ""}; };
  if (!TeacherAccounts::present(file) || !TeacherAccounts(file, TeacherAccounts::Opening::existing).stamp(options.name)) {
    throw unknown();
  }
  const std::string password = new_password(options.name);
  if (!TeacherAccounts(file, TeacherAccounts::Opening::existing).set_password(options.name, password)) throw unknown();
  context.out << "Password of " << options.name << " changed; the sessions it had are ended\n";
  return kExitDone;
}

int remove_teacher(const TeacherOptions& options, CommandContext& context) {
  const std::filesystem::path file = accounts_file(options, context);
  if (!TeacherAccounts::present(file) || !TeacherAccounts(file, TeacherAccounts::Opening::existing).remove(options.name)) {
    throw UsageRefusal{"there is no teacher " + options.name, ""};
  }
  context.out << "Teacher " << options.name << " removed; the sets they made stay in the journal\n";
  return kExitDone;
}

int list_teachers(const TeacherOptions& options, CommandContext& context) {
  const std::filesystem::path file = accounts_file(options, context);
  if (!TeacherAccounts::present(file)) return kExitDone;
  const std::vector<TeacherAccount> accounts = TeacherAccounts(file, TeacherAccounts::Opening::existing).list();
  // Names are ASCII (teacher_name_problem): their bytes are their columns.
  std::size_t width = std::string_view("NAME").size();
  for (const TeacherAccount& account : accounts) width = std::max(width, account.name.size());
  const auto padded = [](const std::string& text, std::size_t columns) {
    return text + std::string(columns - std::min(columns, text.size()), ' ');
  };
  const auto row = [&](const std::string& name, const std::string& added, const std::string& password_set) {
    return padded(name, width) + " " + padded(added, 19) + " " + password_set + "\n";
  };
  std::string table = row("NAME", "ADDED", "PASSWORD SET");
  for (const TeacherAccount& account : accounts) {
    table += row(account.name, local_date_time(account.added),
                 account.has_password ? local_date_time(account.password_set)
                                      : "none: signs in through the school's sign-in only");
  }
  context.out << table;
  return kExitDone;
}

}  // namespace

void add_teacher_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen) {
  // One options object serves all the actions; they cannot mix, because require_subcommand lets
  // exactly one be given.
  auto options = std::make_shared<TeacherOptions>();
  CLI::App* teacher = app.add_subcommand("teacher", "The teachers who sign in to the page of sumforge serve");
  teacher->require_subcommand(1);
  struct Action {
    const char* name;
    const char* description;
    int (*run)(const TeacherOptions&, CommandContext&);
    bool takes_name;
  };
  const Action actions[] = {
      {"add", "Adds a teacher; asks for the password twice", add_teacher, true},
      {"passwd", "Gives a teacher a new password, and ends their sessions", change_password, true},
      {"remove", "Removes a teacher's account (their sets stay in the journal)", remove_teacher, true},
      {"list", "The teachers, one a line", list_teachers, false},
  };
  for (const Action& action : actions) {
    CLI::App* sub = teacher->add_subcommand(action.name, action.description);
    if (action.takes_name) sub->add_option("NAME", options->name, "the teacher's name, as they sign in")->required();
    sub->add_option("--journal", options->journal,
                    "the journal beside which the accounts are kept (default: the settings' journal)")
        ->type_name("FILE");
    // `run` is copied into the capture, since `action` refers to a local table that is gone by the
    // time `chosen` is called.
    sub->callback([&context, &chosen, options, run = action.run] {
      chosen = [&context, options, run] { return run(*options, context); };
    });
  }
}

}  // namespace sumforge
