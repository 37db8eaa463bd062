// The words printed on practice sheets and keys, and shown on the practice page, in the sheet's
// language: from the gettext catalogues of po/, compiled at build time and found beside the
// programs in the build (share/locale) and in the package's place when installed. Each language's
// catalogue is read once; a word it lacks is given in English.
#pragma once

#include <string>
#include <string_view>

#include "practice/drawn_sheet.h"

namespace sumforge::practice {

// `english` in `language`.
std::string sheet_word(Language language, std::string_view english);

}  // namespace sumforge::practice
