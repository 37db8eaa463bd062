#include "catalogue/section_kinds.h"

#include "practice/kinds/kinds.h"

namespace sumforge::catalogue {

std::vector<SectionKind> section_kinds() {
  std::vector<SectionKind> kinds{{"arithmetic", "The four operations", nullptr}};
  for (const practice::ProblemKind* kind : practice::problem_kinds()) kinds.push_back({kind->name(), kind->label(), kind});
  return kinds;
}

}  // namespace sumforge::catalogue
