#include "command/reprint_command.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "service/class_set.h"
#include "service/made_together.h"
#include "command/command_support.h"
#include "command/log_command.h"
#include "command/make_support.h"
#include "command/pupil_make.h"
#include "service/practice_set.h"
#include "service/printed_part.h"
#include "printout/printer_choice.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

struct ReprintOptions {
  std::string id;
  std::optional<int> sheet;
  std::string code;
  std::string on;  // a date, YYYY-MM-DD
  bool key = false;
  bool worksheet = false;
  std::string destination;
  std::string pupil;  // with --last: the pupil's latest sheet
  bool last = false;
  bool together = false;         // the whole set made together with the one asked for
  std::string keys_destination;  // with --together: its keys apart, there
};

std::string table_of(const std::vector<JournalEntry>& entries) {
  std::string table = journal_heading();
  for (const JournalEntry& entry : entries) table += journal_line(entry);
  return table;
}

}  // namespace

std::int64_t id_by_sheet(Journal& journal, int sheet, const std::string& on) {
  JournalFilter filter;
  filter.sheet = sheet;
  std::vector<JournalEntry> matches = journal.list(filter);
  const std::string sheet_text = "sheet # " + std::to_string(sheet);
  if (matches.empty()) throw UsageRefusal{"no set in the journal has " + sheet_text, ""};
  if (!on.empty()) {
    std::erase_if(matches, [&on](const JournalEntry& entry) { return !local_date_time(entry.set.time).starts_with(on); });
    if (matches.empty()) throw UsageRefusal{"no set with " + sheet_text + " was printed on " + on, ""};
  }
  if (matches.size() > 1) {
    throw UsageRefusal{std::to_string(matches.size()) + " sets have " + sheet_text +
                           (on.empty() ? "" : " on " + on) + ": reprint one by its ID" +
                           (on.empty() ? ", or choose the day with --on DATE" : ""),
                       table_of(matches)};
  }
  return matches.front().id;
}

namespace {

// An unfinished set is not reprinted as though it were whole: the report says what exists of it.
void check_finished(const JournalEntry& entry, SetPart part) {
  const PrintedSet& set = entry.set;
  if (set.finished || part_printed_whole(set, part)) return;
  const bool worksheet_whole = part_printed_whole(set, SetPart::worksheet);
  const std::string why = set.fault.empty() ? "" : " (" + printable(set.fault) + ")";
  const std::string id = std::to_string(entry.id);
  throw CommandFault("set " + id + " is unfinished" + why +
                     (worksheet_whole ? ": its worksheet was printed whole, its answer key only in part; "
                                        "reprint " + id + " --worksheet gives the worksheet"
                                      : ": only part of its worksheet was printed, and no answer key"));
}

// A practice sheet is drawn again from its description and typeset: a PDF, which a raw printer
// file or device cannot take.
int reprint_practice_sheet(const JournaledSheet& sheet, SetPart part, const std::optional<std::string>& destination,
                           CommandContext& context) {
  std::unique_ptr<PrinterDestination> printer = choose_printer(destination, context.setting("SUMFORGE_PAPER"));
  if (!printer->takes_documents()) {
    throw UsageRefusal{"-o " + *destination +
                           ": a practice sheet is typeset pages, as PDF; a raw printer file or device takes the "
                           "printer's bytes only: give FILE.pdf or |COMMAND",
                       ""};
  }
  const std::string pdf = practice_part_pdf(sheet, part);
  printer->program_started("reprint");
  printer->send_document(pdf);
  printer->end_job();
  if (!printer->last_printout().empty()) context.out << printable(printer->last_printout()) << "\n";
  return kExitDone;
}

// Where each part goes: a printer as SUMFORGE_PRINTER names one, that takes PDF documents when the
// set is typeset pages.
std::unique_ptr<PrinterDestination> printer_for(std::string_view option, const std::string& name, bool documents,
                                                CommandContext& context) {
  std::optional<std::string> destination;
  if (!name.empty()) destination = name;
  std::unique_ptr<PrinterDestination> printer = choose_printer(destination, context.setting("SUMFORGE_PAPER"));
  if (documents && !printer->takes_documents()) {
    throw UsageRefusal{std::string(option) + " " + name +
                           ": practice sheets are typeset pages, as PDF; a raw printer file or device takes the "
                           "printer's bytes only: give FILE.pdf or |COMMAND",
                       ""};
  }
  printer->program_started("reprint");
  return printer;
}

void send_and_name(PrinterDestination& printer, const std::string& title, const std::string& bytes, bool document,
                   CommandContext& context) {
  if (document) {
    printer.send_document(bytes);
  } else {
    if (!title.empty()) printer.set_title(title);
    printer.send(bytes);
  }
  printer.end_job();
  if (!printer.last_printout().empty()) context.out << printable(printer.last_printout()) << "\n";
}

// The whole set made together with set `id`, as make gave it: its sheets, then their keys behind
// them or apart; or one of the two parts alone.
int reprint_together(Journal& journal, std::int64_t id, const ReprintOptions& options, SetPart part,
                     CommandContext& context) {
  const bool keys_apart = !options.keys_destination.empty();
  if (keys_apart && part != SetPart::whole_set) {
    throw UsageRefusal{"reprint: --keys DEST takes the keys of the whole set; leave out --key and --worksheet", ""};
  }
  if (keys_apart && same_destination(options.destination, options.keys_destination)) {
    throw UsageRefusal{"--keys " + options.keys_destination + ": the keys go apart from the sheets, not to -o's " +
                           options.destination,
                       ""};
  }
  const MadeTogether set = journal.made_together_with(id).value();
  const bool practice = set.entries.front().set.practice.has_value();
  std::unique_ptr<PrinterDestination> sheets_printer = printer_for("-o", options.destination, practice, context);
  std::unique_ptr<PrinterDestination> keys_printer;
  if (keys_apart) keys_printer = printer_for("--keys", options.keys_destination, practice, context);
  if (practice) {
    const Paper unused = Paper::letter;  // a practice sheet keeps its own paper
    send_and_name(*sheets_printer, "", *made_together_pdf(journal, set, keys_apart ? SetPart::worksheet : part, unused),
                  true, context);
    if (keys_printer) send_and_name(*keys_printer, "", *made_together_pdf(journal, set, SetPart::key, unused), true, context);
    return kExitDone;
  }
  const std::vector<JournalEntry> printed = printed_entries(journal, set);
  for (const JournalEntry& entry : printed) check_finished(entry, part);
  const ClassSetStreams streams = class_set_streams_again(printed, keys_apart || part != SetPart::whole_set);
  const bool keys_alone = part == SetPart::key;
  send_and_name(*sheets_printer, class_set_again_title(set, keys_alone ? "ANSWER KEY" : ""),
                keys_alone ? streams.keys : streams.worksheets, false, context);
  if (keys_printer) send_and_name(*keys_printer, class_set_again_title(set, "ANSWER KEY"), streams.keys, false, context);
  return kExitDone;
}

int reprint_command(const ReprintOptions& options, CommandContext& context) {
  if (!options.pupil.empty()) {
    if (!options.last) throw UsageRefusal{"reprint: --pupil NAME goes with --last", ""};
    return reprint_pupil_command(options.pupil, options.key, options.worksheet, options.destination, context);
  }
  if (options.id.empty() && !options.sheet && options.code.empty()) {
    throw UsageRefusal{"reprint: an ID, --code CODE or --sheet N is needed", ""};
  }
  if (!options.on.empty() && !options.sheet) throw UsageRefusal{"reprint: --on DATE goes with --sheet N", ""};
  std::optional<std::int64_t> id;
  if (!options.id.empty()) {
    id = parse_set_id(options.id);
    if (!id) throw UsageRefusal{"reprint: the ID " + options.id + " is not a set's ID as log shows it", ""};
  }
  const std::optional<std::string> code =
      options.code.empty() ? std::nullopt : std::optional(code_asked(options.code, "reprint --code"));
  Journal journal = open_journal(context);
  if (options.sheet) id = id_by_sheet(journal, *options.sheet, options.on);
  if (code) {
    const std::vector<JournalEntry> found = journal.list({.code = *code});
    if (found.empty()) throw UsageRefusal{"no set in the journal has code " + *code, ""};
    id = found.front().id;
  }
  std::optional<JournalEntry> entry = journal.get(*id);
  if (!entry) throw UsageRefusal{"no set in the journal has ID " + std::to_string(*id), ""};
  const SetPart part = options.key ? SetPart::key : options.worksheet ? SetPart::worksheet : SetPart::whole_set;
  if (options.together) return reprint_together(journal, *id, options, part, context);
  std::optional<std::string> destination;
  if (!options.destination.empty()) destination = options.destination;
  if (std::optional<JournaledSheet> sheet = journaled_sheet(entry->set)) {
    // A sheet made for a pupil prints their name and class again.
    if (std::optional<PupilLink> pupil = journal.pupil_of_set(entry->id)) {
      sheet->sheet.pupil = pupil->on_sheet;
      sheet->sheet.pupil_class = pupil->class_name;
    }
    return reprint_practice_sheet(*sheet, part, destination, context);
  }
  check_finished(*entry, part);
  // A reprint goes to a printer as it is at power-on, at pica.
  std::string bytes = printed_part(entry->set.printed, entry->set.key_offset, part, Pitch::pica);
  // The printer is left at pica for what comes next, as the set printed whole leaves it.
  bytes += back_to_pica(pitch_after(bytes, Pitch::pica));
  std::unique_ptr<PrinterDestination> printer = choose_printer(destination, context.setting("SUMFORGE_PAPER"));
  printer->program_started("reprint");
  const std::string title = reprinted_title(entry->set, part == SetPart::key);
  if (!title.empty()) printer->set_title(title);
  printer->send(bytes);
  printer->end_job();
  if (!printer->last_printout().empty()) context.out << printable(printer->last_printout()) << "\n";
  return kExitDone;
}

}  // namespace

CLI::Validator date_check() {
  return CLI::Validator(
      [](const std::string& text) -> std::string {
        // Only the shape is checked: ten digits or hyphens, with hyphens at positions 4 and 7
        // counted from 0. A month of 13 passes here and later matches no set.
        const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-' &&
                            std::all_of(text.begin(), text.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
        return shaped ? "" : printable(text) + " is not a date as YYYY-MM-DD";
      },
      "DATE");
}

std::optional<std::int64_t> parse_set_id(std::string_view text) {
  // from_chars accepts a leading minus for a signed number, so digits alone are required first.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number above 9223372036854775807 sets `failure`; "0" parses but is below the lowest ID;
  // "007" gives 7.
  if (failure != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

void add_reprint_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen) {
  auto options = std::make_shared<ReprintOptions>();
  CLI::App* reprint = app.add_subcommand("reprint", "A set from the journal again, byte for byte");
  CLI::Option* id_option = reprint->add_option("ID", options->id, "the set's ID, as log shows it");
  CLI::Option* sheet_option = reprint->add_option("--sheet", options->sheet, "the set with this sheet number")
                                  ->check(CLI::Range(0, 999))
                                  ->type_name("SHEET")
                                  ->excludes(id_option);
  CLI::Option* code_option = reprint->add_option("--code", options->code, "the set with this sheet code")
      ->type_name("CODE")
      ->excludes(id_option)
      ->excludes(sheet_option);
  reprint->add_option("--on", options->on, "with --sheet: the set printed on this day (YYYY-MM-DD)")
      ->check(date_check())
      ->type_name("DATE")
      ->needs(sheet_option);
  CLI::Option* key_option = reprint->add_flag("--key", options->key, "only the answer key");
  reprint->add_flag("--worksheet", options->worksheet, "only the worksheet")->excludes(key_option);
  CLI::Option* pupil_option =
      reprint->add_option("--pupil", options->pupil, "with --last: the pupil's latest sheet, by their name in any case")
          ->type_name("NAME")
          ->excludes(id_option)
          ->excludes(sheet_option)
          ->excludes(code_option);
  reprint->add_flag("--last", options->last, "with --pupil: the latest sheet made for the pupil")->needs(pupil_option);
  CLI::Option* together_option =
      reprint
          ->add_flag("--together", options->together,
                     "the whole set made with it, as make gave it: a class set, a practice set or a class's sheets")
          ->excludes(pupil_option);
  reprint
      ->add_option("--keys", options->keys_destination,
                   "with --together: the keys apart from the sheets, to this destination (as -o takes it)")
      ->type_name("DEST")
      ->needs(together_option);
  reprint
      ->add_option("-o", options->destination,
                   "where it goes, as SUMFORGE_PRINTER takes it: FILE.pdf, |COMMAND, a raw file or "
                   "device (default: a new sumforge-DATE-TIME-reprint.pdf here)")
      ->type_name("DEST");
  reprint->callback(
      [&chosen, &context, options] { chosen = [&context, options] { return reprint_command(*options, context); }; });
}

}  // namespace sumforge
