#include "service/sheet_codes.h"

#include "journal/sheet_code.h"

namespace sumforge {

std::vector<std::string> fresh_sheet_codes(std::size_t count, Journal* journal) {
  if (journal) return journal->draw_sheet_codes(count);
  std::vector<std::string> codes;
  for (std::size_t index = 0; index < count; ++index) codes.push_back(random_sheet_code());
  return codes;
}

}  // namespace sumforge
