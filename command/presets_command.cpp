#include "command/presets_command.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command/command_support.h"
#include "practice/preset.h"
#include "runtime/runtime.h"
#include "service/practice_set.h"

namespace sumforge {
namespace {

int list_presets(CommandContext& context, const std::string& curriculum_asked) {
  const std::optional<practice::Curriculum> only =
      curriculum_asked.empty() ? std::nullopt : practice::named_curriculum(curriculum_asked);
  std::optional<Journal> journal;
  if (std::optional<std::filesystem::path> file = journal_file(context)) journal.emplace(*file);
  const std::vector<ListedPreset> listed = presets(journal ? &*journal : nullptr, "");
  std::optional<practice::Curriculum> curriculum;
  std::optional<int> grade;
  for (const ListedPreset& entry : listed) {
    const practice::Preset& preset = entry.preset;
    if (only && preset.curriculum != *only) continue;
    if (curriculum != preset.curriculum) {
      const std::string heading = practice::curriculum_heading(preset.curriculum);
      context.out << (curriculum ? "\n" : "") << heading << "\n" << std::string(heading.size(), '=') << "\n";
      curriculum = preset.curriculum;
      grade.reset();
    }
    if (grade != preset.grade) {
      context.out << "\n" << practice::grade_text(preset.curriculum, preset.grade) << "\n";
      grade = preset.grade;
    }
    char name[64];
    std::snprintf(name, sizeof name, "  %-34s ", preset.name.c_str());
    context.out << name << printable(preset.objective) << (entry.own ? " (your own)" : "") << "\n";
  }
  return kExitDone;
}

}  // namespace

void add_presets_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen) {
  CLI::App* presets_app = app.add_subcommand(
      "presets", "The practice-sheet presets, shipped and your own, by curriculum and grade, with the objective each "
                 "serves");
  auto curriculum = std::make_shared<std::string>();
  presets_app->add_option("--curriculum", *curriculum, "only the presets of one curriculum: US grades or England years")
      ->check(CLI::IsMember({"us", "england"}))
      ->type_name("us|england");
  presets_app->callback([&chosen, &context, curriculum] {
    chosen = [&context, curriculum] { return list_presets(context, *curriculum); };
  });
}

}  // namespace sumforge
