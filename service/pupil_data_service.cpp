// The page's side of a pupil's data: their export for the class's teacher, and the classes the
// server retires once idle.
#include <chrono>

#include "service/engine_service.h"
#include "service/pupil_export.h"

namespace sumforge {

std::optional<std::string> EngineWorksheetService::pupil_export(const std::string& class_name,
                                                                const std::string& pupil, const Viewer& viewer) {
  std::optional<Journal> journal = own_journal();
  if (!journal) return std::nullopt;
  const std::optional<ClassList> list = visible_class(*journal, class_name, viewer);
  if (!list) return std::nullopt;
  const std::optional<PupilRecord> record = journal->pupil_record(list->name, pupil);
  if (!record) return std::nullopt;
  return pupil_export_json(*record);
}

std::vector<std::pair<std::string, std::size_t>> EngineWorksheetService::retire_idle_classes(int days) {
  std::vector<std::pair<std::string, std::size_t>> retired;
  std::optional<Journal> journal = own_journal();
  if (!journal) return retired;
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  for (const std::string& name : journal->classes_idle_before(now - std::int64_t{days} * 86400)) {
    if (std::optional<ClassRetirement> retirement = journal->retire_class(name)) {
      retired.emplace_back(retirement->name, retirement->pupils.size());
    }
  }
  return retired;
}

}  // namespace sumforge
