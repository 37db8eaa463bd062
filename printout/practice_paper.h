// The paper practice sheets are printed on: SUMFORGE_PAPER, else the locale's, else Letter.
#pragma once

#include <optional>
#include <string_view>

#include "printout/page_renderer.h"

namespace sumforge {

// A4 for 210 by 297 mm, Letter for 216 by 279 mm; none for other papers.
std::optional<Paper> paper_of_size(int width_mm, int height_mm);

// The paper of the locale's LC_PAPER (after setlocale(LC_PAPER, "")); none when the locale is
// missing or is C or POSIX, which name no country's paper, or when its paper is neither.
std::optional<Paper> locale_paper();

// The practice sheets' paper: SUMFORGE_PAPER (`setting`), when set and not empty, else the
// locale's, else Letter. A printer fault for a setting other than letter or a4.
Paper practice_paper(std::optional<std::string_view> setting);

}  // namespace sumforge
