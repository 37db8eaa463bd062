#include "command/pupil_command.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "command/command_support.h"
#include "runtime/file_writer.h"
#include "runtime/runtime.h"
#include "service/pupil_export.h"

namespace sumforge {
namespace {

struct PupilOptions {
  std::string name;
  std::string class_name;
  std::optional<std::string> output;
  bool keep_scores = false;
};

std::string counted(std::size_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

UsageRefusal no_such_pupil(const PupilOptions& options) {
  return {"no pupil " + options.name + " in class " + options.class_name + " (class show lists them)", ""};
}

int export_pupil(const PupilOptions& options, CommandContext& context) {
  Journal journal = open_journal(context);
  const std::optional<PupilRecord> record = journal.pupil_record(options.class_name, options.name);
  if (!record) throw no_such_pupil(options);
  const std::string json = pupil_export_json(*record);
  if (!options.output || *options.output == "-") {
    context.out << json;
    return kExitDone;
  }
  const std::filesystem::path file(*options.output);
  const WriteFolder folder(file.parent_path(), file.string());
  FileWriter writer(folder, file.filename().string(), ExistingFile::replaced);
  // A child's data: readable by the one who exported it only.
  if (::fchmod(writer.fd(), S_IRUSR | S_IWUSR) != 0) throw FileFault(file.string(), "cannot make it private");
  writer.write(json);
  writer.flush();
  writer.commit();
  context.out << printable(record->pupil.name) << " of class " << printable(record->class_name) << ": "
              << counted(record->sets.size(), "sheet", "sheets") << " written to " << printable(file.string()) << "\n";
  return kExitDone;
}

int erase_pupil(const PupilOptions& options, CommandContext& context) {
  Journal journal = open_journal(context);
  const std::optional<ClassList> list = journal.class_list(options.class_name);
  if (!list) throw UsageRefusal{"no class " + options.class_name + " in the journal (class list shows those kept)", ""};
  const std::optional<PupilErasure> erased = journal.erase_pupil(list->name, options.name, options.keep_scores);
  if (!erased) throw no_such_pupil(options);
  context.out << erasure_report(*erased, list->name) << "\n";
  return kExitDone;
}

}  // namespace

std::string erasure_report(const PupilErasure& erased, const std::string& class_name) {
  std::string report = printable(erased.name) + " erased from class " + printable(class_name) + ": name and notes, " +
                       counted(erased.sets_unnamed, "sheet", "sheets") + " kept with no name, " +
                       counted(erased.scores_deleted, "score", "scores") + " deleted";
  if (erased.scores_kept > 0) report += ", " + counted(erased.scores_kept, "score", "scores") + " kept with no name";
  return report;
}

void add_pupil_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen) {
  auto options = std::make_shared<PupilOptions>();
  CLI::App* pupil_app = app.add_subcommand("pupil", "One pupil's data: exported for their family, or erased");
  pupil_app->require_subcommand(1);

  CLI::App* exporting = pupil_app->add_subcommand(
      "export", "Everything kept of a pupil (name, tier, sheets, scores, dates) as JSON");
  exporting->add_option("NAME", options->name, "the pupil's name, in any case")->required();
  exporting->add_option("--class", options->class_name, "the pupil's class")->type_name("C")->required();
  exporting->add_option("-o", options->output, "the file to write (mode 0600); - or none: the standard output")
      ->type_name("FILE.json");
  exporting->callback(
      [&chosen, &context, options] { chosen = [&context, options] { return export_pupil(*options, context); }; });

  CLI::App* erasing = pupil_app->add_subcommand(
      "erase", "Erases a pupil: name, notes and scores; the sheets made for them stay with no name");
  erasing->add_option("NAME", options->name, "the pupil's name, in any case")->required();
  erasing->add_option("--class", options->class_name, "the pupil's class")->type_name("C")->required();
  erasing->add_flag("--keep-scores", options->keep_scores, "keeps their scores with no name, for the class's figures");
  erasing->callback(
      [&chosen, &context, options] { chosen = [&context, options] { return erase_pupil(*options, context); }; });
}

}  // namespace sumforge
