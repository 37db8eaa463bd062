#include "command/class_command.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>

#include "command/class_roster.h"
#include "command/command_support.h"
#include "command/file_reading.h"
#include "command/pupil_command.h"
#include "journal/names_on_sheets.h"
#include "journal/teacher_accounts.h"
#include "runtime/cp437.h"
#include "runtime/runtime.h"
#include "runtime/unique_fd.h"

namespace sumforge {
namespace {

struct ClassOptions {
  std::string name;
  std::string file;
  bool force = false;
  std::optional<std::string> teacher;
  RosterOptions roster;
  std::optional<std::string> names;  // how its sheets name its pupils: full, initials or number
};

// The journal's time column is this wide: "2026-12-22 09:38:00".
constexpr std::size_t kAddedWidth = 19;

std::string teacher_shown(const std::string& teacher) { return teacher.empty() ? "-" : teacher; }

// The login must be an account in teachers.sqlite beside the journal, so that a class is never
// given to a name that cannot sign in. Gives the account's own spelling of it, which the page's
// sessions hold.
std::string account_of_teacher(const std::string& login, CommandContext& context) {
  const std::optional<std::filesystem::path> journal = journal_file(context);
  const std::optional<std::filesystem::path> accounts =
      journal ? std::optional(teachers_file_beside(*journal)) : std::nullopt;
  std::optional<std::string> account;
  if (accounts && TeacherAccounts::present(*accounts)) {
    account = TeacherAccounts(*accounts, TeacherAccounts::Opening::existing).account_name(login);
  }
  if (!account) {
    throw UsageRefusal{"--teacher " + login + ": no such account; sumforge teacher list lists them", ""};
  }
  return *account;
}

// Whether the page has accounts to sign in with: then a class with no teacher shows to no one there.
bool page_has_accounts(CommandContext& context) {
  const std::optional<std::filesystem::path> journal = journal_file(context);
  if (!journal) return false;
  const std::filesystem::path accounts = teachers_file_beside(*journal);
  return TeacherAccounts::present(accounts) && TeacherAccounts(accounts, TeacherAccounts::Opening::existing).any();
}

// Counts code points rather than bytes: "Zoë Ng" is 7 bytes but 6 characters. A byte that does not
// decode counts as one character and is stepped over, so the loop moves on whatever the text
// holds.
std::size_t width_of(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    if (!next_utf8(text, at)) ++at;
  }
  return count;
}

// The set drops repeats and sorts as text: tiers 2, 3, 1 and 2 read "1, 2, 3", and a tier 10 would
// come before 2.
std::string tiers_of(const std::vector<Pupil>& pupils) {
  std::set<std::string> tiers;
  for (const Pupil& pupil : pupils) tiers.insert(pupil.tier);
  std::string text;
  for (const std::string& tier : tiers) text += (text.empty() ? "" : ", ") + tier;
  return text;
}

NamesOnSheets names_option(const std::string& word) {
  const std::optional<NamesOnSheets> names = names_of_word(word);
  if (!names) throw UsageRefusal{"--names " + word + ": full, initials or number", ""};
  return *names;
}

int add_class(const ClassOptions& options, CommandContext& context) {
  const NamesOnSheets names = options.names ? names_option(*options.names) : NamesOnSheets::full;
  if (std::string problem = class_name_problem(options.name); !problem.empty()) {
    throw UsageRefusal{"class add " + options.name + ": " + problem, ""};
  }
  const std::optional<std::string> teacher =
      options.teacher ? std::optional(account_of_teacher(*options.teacher, context)) : std::nullopt;
  ClassList list{options.name, {}};
  if (from_roster(options.roster) == !options.file.empty()) {
    throw UsageRefusal{"class add " + options.name + " takes a class list's FILE, or --from a roster", ""};
  }
  if (from_roster(options.roster)) {
    list.pupils = read_roster_pupils(options.roster);
  } else {
    try {
      list.pupils = read_class_list(read_regular_file(options.file, kLargestClassFile, "a class list"));
    } catch (const ClassListError& error) {
      throw UsageRefusal{options.file + ": " + error.what() + "; no class was kept", ""};
    }
  }
  Journal journal = open_journal(context);
  const bool kept_before = journal.class_list(options.name).has_value();
  if (!journal.add_class(list, options.force, std::time(nullptr), teacher)) {
    throw UsageRefusal{"class " + options.name +
                           " is kept already: --force replaces its list (its pupils keep their sheets and scores by name)",
                       ""};
  }
  if (options.names) journal.set_class_names(list.name, names);
  const auto large =
      std::count_if(list.pupils.begin(), list.pupils.end(), [](const Pupil& pupil) { return pupil.large_print; });
  context.out << "class " << printable(options.name) << (kept_before ? " replaced: " : " kept: ") << list.pupils.size()
              << (list.pupils.size() == 1 ? " pupil" : " pupils") << ", tiers " << printable(tiers_of(list.pupils))
              << ", " << large << " in large print";
  if (teacher) context.out << ", teacher " << printable(*teacher);
  context.out << "\n";
  if (!journal.class_teacher(options.name).value_or("").empty() || !page_has_accounts(context)) return kExitDone;
  context.errors << "sumforge: class " << printable(options.name)
                 << " has no teacher, so it shows to no one on the page: sumforge class owner "
                 << printable(options.name) << " LOGIN gives it to a teacher's account (or add it with --teacher)\n";
  return kExitDone;
}

int give_class(const ClassOptions& options, CommandContext& context) {
  const std::string teacher = account_of_teacher(*options.teacher, context);
  Journal journal = open_journal(context);
  if (!journal.set_class_teacher(options.name, teacher)) {
    throw UsageRefusal{"no class " + options.name + " in the journal (class list shows those kept)", ""};
  }
  context.out << "class " << printable(journal.class_list(options.name)->name) << ": teacher " << printable(teacher)
              << "\n";
  return kExitDone;
}

int list_classes(CommandContext& context) {
  Journal journal = open_journal(context);
  const std::vector<ClassSummary> classes = journal.classes();
  // The length of the heading CLASS, below which the column does not shrink. With no classes the
  // headings stand alone.
  std::size_t width = 5;
  for (const ClassSummary& summary : classes) width = std::max(width, width_of(printable(summary.name)));
  context.out << padded("CLASS", width) << "  PUPILS  " << padded("ADDED", kAddedWidth) << "  TEACHER\n";
  for (const ClassSummary& summary : classes) {
    std::string count = std::to_string(summary.pupils);
    context.out << padded(printable(summary.name), width) << "  " << padded(count, 6) << "  "
                << padded(local_date_time(summary.added_at), kAddedWidth) << "  "
                << printable(teacher_shown(summary.teacher)) << "\n";
  }
  return kExitDone;
}

int show_class(const ClassOptions& options, CommandContext& context) {
  Journal journal = open_journal(context);
  const std::optional<ClassList> list = journal.class_list(options.name);
  if (!list)
    throw UsageRefusal{"no class " + options.name + " in the journal (class list shows those kept)", ""};
  context.out << "class " << printable(list->name) << ", teacher "
              << printable(teacher_shown(journal.class_teacher(list->name).value_or(""))) << "\n";
  std::size_t name_width = 4;
  std::size_t tier_width = 4;
  for (const Pupil& pupil : list->pupils) {
    name_width = std::max(name_width, width_of(printable(pupil.name)));
    tier_width = std::max(tier_width, width_of(printable(pupil.tier)));
  }
  context.out << padded("NAME", name_width) << "  " << padded("TIER", tier_width) << "  PRINT   NOTES\n";
  for (const Pupil& pupil : list->pupils) {
    std::string line = padded(printable(pupil.name), name_width) + "  " + padded(printable(pupil.tier), tier_width) +
                       "  " + padded(pupil.large_print ? "large" : "normal", 6) + "  " + printable(pupil.notes);
    line.erase(line.find_last_not_of(' ') + 1);
    context.out << line << "\n";
  }
  return kExitDone;
}

int name_class_sheets(const ClassOptions& options, CommandContext& context) {
  const NamesOnSheets names = names_option(options.names.value_or(""));
  Journal journal = open_journal(context);
  if (!journal.set_class_names(options.name, names)) {
    throw UsageRefusal{"no class " + options.name + " in the journal (class list shows those kept)", ""};
  }
  context.out << "class " << printable(journal.class_list(options.name)->name) << ": sheets print each pupil's "
              << names_word(names) << "\n";
  return kExitDone;
}

int retire_class(const ClassOptions& options, CommandContext& context) {
  Journal journal = open_journal(context);
  const std::optional<ClassRetirement> retired = journal.retire_class(options.name);
  if (!retired) throw UsageRefusal{"no class " + options.name + " in the journal (class list shows those kept)", ""};
  for (const PupilErasure& pupil : retired->pupils) context.out << erasure_report(pupil, retired->name) << "\n";
  context.out << "class " << printable(retired->name) << " retired: " << retired->pupils.size()
              << (retired->pupils.size() == 1 ? " pupil" : " pupils") << " erased\n";
  return kExitDone;
}

}  // namespace

// Text as wide as `width` or wider comes back whole, never cut, so a caller that wants straight
// columns must first find the widest value.
std::string padded(const std::string& text, std::size_t width) {
  const std::size_t shown = width_of(text);
  return shown >= width ? text : text + std::string(width - shown, ' ');
}

void add_class_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen) {
  auto options = std::make_shared<ClassOptions>();
  CLI::App* class_app = app.add_subcommand("class", "Class lists: the pupils, their tiers and print sizes");
  class_app->require_subcommand(1);

  CLI::App* add = class_app->add_subcommand("add", "Keeps a class list read from a CSV file (name,tier,print,notes)");
  add->add_option("NAME", options->name, "the class's name, as 4B")->required();
  add->add_option("FILE", options->file, "the CSV file: UTF-8, its first line name,tier,print,notes");
  add_roster_options(*add, options->roster);
  add->add_flag("--force", options->force, "replaces the class's list when it is kept already");
  add->add_option("--teacher", options->teacher,
                  "the account (sumforge teacher list) whose class it is: only they see it on the page")
      ->type_name("LOGIN");
  add->add_option("--names", options->names, "how its sheets name each pupil: full (the default), initials or number")
      ->type_name("full|initials|number");
  add->callback(
      [&chosen, &context, options] { chosen = [&context, options] { return add_class(*options, context); }; });

  CLI::App* owner = class_app->add_subcommand("owner", "Gives a class to a teacher's account, for the page");
  owner->add_option("NAME", options->name, "the class's name")->required();
  owner->add_option("LOGIN", options->teacher, "the account (sumforge teacher list)")->required();
  owner->callback(
      [&chosen, &context, options] { chosen = [&context, options] { return give_class(*options, context); }; });

  CLI::App* names = class_app->add_subcommand("names", "How a class's sheets name each pupil, for schools that keep "
                                                      "names off paper");
  names->add_option("NAME", options->name, "the class's name")->required();
  names->add_option("HOW", options->names, "full, initials or number (on the class's list, from 1)")->required();
  names->callback([&chosen, &context, options] {
    chosen = [&context, options] { return name_class_sheets(*options, context); };
  });

  CLI::App* retire = class_app->add_subcommand(
      "retire", "Erases a class and its pupils (names, notes, scores); their sheets stay with no name");
  retire->add_option("NAME", options->name, "the class's name")->required();
  retire->callback(
      [&chosen, &context, options] { chosen = [&context, options] { return retire_class(*options, context); }; });

  CLI::App* list = class_app->add_subcommand("list", "The classes kept, by name");
  list->callback([&chosen, &context] { chosen = [&context] { return list_classes(context); }; });

  CLI::App* show = class_app->add_subcommand("show", "A class's pupils, in the order of its file");
  show->add_option("NAME", options->name, "the class's name")->required();
  show->callback(
      [&chosen, &context, options] { chosen = [&context, options] { return show_class(*options, context); }; });
}

}  // namespace sumforge
