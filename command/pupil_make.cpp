#include "command/pupil_make.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "command/command_support.h"
#include "command/file_reading.h"
#include "command/make_support.h"
#include "command/owner_file.h"
#include "practice/preset.h"
#include "printout/practice_paper.h"
#include "runtime/cp437.h"
#include "runtime/file_writer.h"
#include "runtime/runtime.h"
#include "service/class_set.h"
#include "service/practice_set.h"
#include "service/journal_fallback.h"
#include "service/pupil_sheets.h"

namespace sumforge {
namespace {

// A sheet file is small: larger is no sheet file.
constexpr std::size_t kLargestSheetFile = std::size_t{1} << 20;

// The whole file, which must be a regular file; a FIFO or a device is refused without waiting on it.
std::string read_sheet_file(const std::string& file) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) throw UsageRefusal{"--sheet " + file + ": " + std::strerror(errno), ""};
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uint64_t>(status.st_size) > kLargestSheetFile) {
    throw UsageRefusal{"--sheet " + file + ": not a sheet file (a regular file of up to 1 MB)", ""};
  }
  std::optional<std::string> bytes = read_to_end(fd.get(), file, kLargestSheetFile);
  if (!bytes) throw UsageRefusal{"--sheet " + file + ": larger than 1 MB", ""};
  return std::move(*bytes);
}

// The description of each tier, from --preset (the same for every tier of the class) or --sheet.
TierDescriptions tier_descriptions(const PupilMakeOptions& options, const ClassList& list, Journal* journal) {
  if (options.preset) {
    std::optional<TierDescriptions> tiers = preset_tiers(journal, "", *options.preset, list);
    if (!tiers) {
      throw UsageRefusal{"--preset " + *options.preset + ": no such preset; sumforge presets lists them", ""};
    }
    return std::move(*tiers);
  }
  std::variant<TierDescriptions, std::string> tiers =
      sheet_tiers(journal, "", read_sheet_file(*options.sheet_file), *options.sheet_file);
  if (const std::string* error = std::get_if<std::string>(&tiers)) {
    throw UsageRefusal{"--sheet " + *error, ""};
  }
  return std::move(std::get<TierDescriptions>(tiers));
}

std::filesystem::path keys_beside(const std::filesystem::path& sheets) {
  std::filesystem::path keys = sheets;
  // "out/week3.pdf" gives "out/week3-keys.pdf", and "week3" without an extension gives
  // "week3-keys".
  keys.replace_filename(sheets.stem().string() + "-keys" + sheets.extension().string());
  return keys;
}

// Both files named together, with the break signals held off: a signal leaves both or neither.
// Names both files and keeps them in the journal by `journal` with the break signals held off, so
// that a signal ends make with both named and journaled, or with neither. A JournalError comes
// with both files named.
void write_both(const std::filesystem::path& sheets, const std::string& sheets_pdf, const std::filesystem::path& keys,
                const std::string& keys_pdf, const std::function<void()>& journal) {
  const WriteFolder sheets_folder(sheets.parent_path(), sheets.string());
  const WriteFolder keys_folder(keys.parent_path(), keys.string());
  FileWriter sheets_file(sheets_folder, sheets.filename().string(), ExistingFile::replaced);
  FileWriter keys_file(keys_folder, keys.filename().string(), ExistingFile::replaced);
  sheets_file.write(sheets_pdf);
  keys_file.write(keys_pdf);
  sheets_file.flush();
  keys_file.flush();
  with_breaks_held([&] {
    sheets_file.commit();
    keys_file.commit();
    journal();
  });
}

std::string sheet_table(const PupilSheets& made) {
  std::string table = "SHEET  TIER  PRINT   PUPIL\n";
  for (const PupilSheet& sheet : made.sheets) {
    char line[64];
    std::snprintf(line, sizeof line, "%-6d %-5s %-7s ", sheet.sheet.sheet_number, sheet.pupil.tier.c_str(),
                  std::string(practice::print_size_name(sheet.sheet.size)).c_str());
    table += line + printable(sheet.pupil.name) + "\n";
  }
  return table;
}

}  // namespace

std::vector<const CLI::Option*> add_pupil_make_options(CLI::App& make, PupilMakeOptions& options) {
  CLI::Option* class_option =
      make.add_option("--class", options.class_name,
                      "a sheet for each pupil of this class (sumforge class list), by tier and print, named on it; "
                      "with --preset or --sheet, and -o")
          ->type_name("NAME");
  CLI::Option* preset = make.add_option("--preset", options.preset, "with --class: every tier's sheet, a preset")
                            ->type_name("P")
                            ->needs(class_option);
  CLI::Option* sheet =
      make.add_option("--sheet", options.sheet_file, "with --class: a TOML file of a [tier.NAME] sheet for each tier")
          ->type_name("FILE.toml")
          ->needs(class_option)
          ->excludes(preset);
  CLI::Option* dump = make.add_option("--dump", options.dump, "with --class: also what was drawn, as JSON")
                          ->type_name("FILE.json")
                          ->needs(class_option);
  return {class_option, preset, sheet, dump};
}

int make_pupil_sheets_command(const PupilMakeOptions& options, const PupilMakeRun& run, CommandContext& context) {
  if (!options.preset && !options.sheet_file) throw UsageRefusal{"--class needs --preset P or --sheet FILE.toml", ""};
  if (run.destination.empty() || run.destination.starts_with('|')) {
    throw UsageRefusal{"--class needs -o FILE.pdf: the pupils' sheets go to a PDF", ""};
  }
  const std::filesystem::path sheets_path = run.destination;
  const std::filesystem::path keys_path = run.keys ? std::filesystem::path(*run.keys) : keys_beside(sheets_path);
  if (run.keys && run.keys->empty()) throw UsageRefusal{"--keys needs a destination", ""};
  if (std::filesystem::absolute(keys_path).lexically_normal() ==
      std::filesystem::absolute(sheets_path).lexically_normal()) {
    throw UsageRefusal{"--keys " + keys_path.string() + ": the keys go apart from the sheets", ""};
  }
  const std::string dump_path = options.dump.value_or("");
  for (const std::filesystem::path& other : {sheets_path, keys_path}) {
    if (same_destination(other.string(), dump_path)) {
      throw UsageRefusal{"--dump " + dump_path + ": the dump goes apart, not to " + other.string(), ""};
    }
  }
  PupilSheetOrder order;
  order.class_name = *options.class_name;
  Paper paper = Paper::letter;
  try {
    paper = practice_paper(run.paper ? run.paper : context.setting("SUMFORGE_PAPER"));
  } catch (const RuntimeFault& fault) {
    throw UsageRefusal{std::string(fault.what()), ""};
  }
  order.paper = paper;
  if (run.seed) {
    const ParsedSeed parsed = parse_seed(*run.seed);
    if (!parsed.seed) throw UsageRefusal{"--seed " + *run.seed + " " + parsed.problem, ""};
    order.seed = *parsed.seed;
  }
  order.owner_heading = run.owner ? plain_owner_name(*run.owner) : cp437_to_utf8(owner_heading_here());
  Journal journal = open_journal(context);
  std::optional<ClassList> list = journal.class_list(order.class_name);
  if (!list) throw UsageRefusal{"--class " + order.class_name + ": no such class; sumforge class list lists them", ""};
  order.class_name = list->name;
  order.names = journal.class_names(list->name).value_or(NamesOnSheets::full);
  order.tiers = tier_descriptions(options, *list, &journal);
  if (std::optional<std::string> refused = pupil_sheets_refusal(order, *list)) {
    throw UsageRefusal{"--class " + list->name + ": " + *refused, ""};
  }
  warn_of_large_set(pupil_sheets_size(order, *list), context.errors);
  DumpFile dump = open_dump(dump_path);
  const PupilSheets made = make_pupil_sheets(order, *list, &journal);
  if (dump.writer) {
    std::vector<practice::DrawnSheet> drawn;
    for (const PupilSheet& sheet : made.sheets) drawn.push_back(sheet.sheet);
    dump.writer->write(practice_dump(drawn, order.paper));
  }
  std::optional<std::string> journal_fault;
  write_both(sheets_path, made.pupils_pdf, keys_path, made.keys_pdf, [&] {
    try {
      journal_pupil_sheets(journal, order, made, sheets_path.string() + " (keys: " + keys_path.string() + ")");
    } catch (const JournalError& fault) {
      journal_fault = fault.what();
    }
  });
  context.out << sheet_table(made);
  context.out << "Worksheets: " << printable(sheets_path.string()) << "\n";
  context.out << "Answer keys: " << printable(keys_path.string()) << "\n";
  if (dump.writer) {
    dump.writer->commit();
    context.out << "Dump: " << printable(dump_path) << "\n";
  }
  if (journal_fault) {
    context.errors << "sumforge: " << not_journaled_notice("sheets are made", printable(*journal_fault)) << "\n";
    return kExitFault;
  }
  return kExitDone;
}

int reprint_pupil_command(const std::string& pupil, bool key, bool worksheet, const std::string& destination,
                          CommandContext& context) {
  Journal journal = open_journal(context);
  const SetPart part = key ? SetPart::key : worksheet ? SetPart::worksheet : SetPart::whole_set;
  std::optional<ReprintedPupilSheet> reprinted = reprint_latest_of_pupil(journal, pupil, part);
  if (!reprinted) throw UsageRefusal{"no sheet in the journal was made for " + pupil, ""};
  std::filesystem::path file = destination;
  if (destination.empty()) {
    file = "sumforge-sheet-" + std::to_string(reprinted->sheet_number) + (key ? "-key" : "") + ".pdf";
  }
  write_file_whole(file, reprinted->pdf, destination.empty() ? ExistingFile::kept : ExistingFile::replaced);
  context.out << printable(file.string()) << "\n";
  return kExitDone;
}

}  // namespace sumforge
