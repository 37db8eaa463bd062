/*
 * Settles the paper in a fixed order, the setting passed in, then the locale's sheet size matched
 * in millimetres, then Letter, where a bad setting throws but an unusable locale merely falls
 * through.
 */
#include "printout/practice_paper.h"

#include <langinfo.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/runtime.h"

namespace sumforge {

std::optional<Paper> paper_of_size(int width_mm, int height_mm) {
  // One millimetre either way absorbs rounding: 215 to 217 passes as Letter's width, which cannot
  // meet A4's 209 to 211.
  const auto near = [](int measured, int wanted) { return std::abs(measured - wanted) <= 1; };
  if (near(width_mm, 210) && near(height_mm, 297)) return Paper::a4;
  if (near(width_mm, 216) && near(height_mm, 279)) return Paper::letter;
  return std::nullopt;
}

std::optional<Paper> locale_paper() {
  const char* name = std::setlocale(LC_PAPER, "");
  if (name == nullptr) return std::nullopt;
  const std::string_view locale(name);
  if (locale == "C" || locale == "POSIX" || locale.starts_with("C.")) return std::nullopt;
  // glibc returns these numbers in the pointer value itself, so it is converted and not
  // dereferenced.
  const auto width = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo(_NL_PAPER_WIDTH)));
  const auto height = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo(_NL_PAPER_HEIGHT)));
  return paper_of_size(width, height);
}

Paper practice_paper(std::optional<std::string_view> setting) {
  if (setting && !setting->empty()) {
    if (auto paper = paper_from_name(*setting)) return *paper;
    throw RuntimeFault("Printer fault: SUMFORGE_PAPER must be letter or a4, not \"" + std::string(*setting) + "\"");
  }
  return locale_paper().value_or(Paper::letter);
}

}  // namespace sumforge
