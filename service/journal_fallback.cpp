#include "service/journal_fallback.h"

namespace sumforge {

std::string not_journaled_notice(std::string_view made, const std::optional<std::string>& why) {
  return "the " + std::string(made) + " but not in the journal, so they cannot be reprinted" +
         (why ? ": " + *why : std::string(" (SUMFORGE_JOURNAL=off)"));
}

}  // namespace sumforge
