// How much one make asks of the machine: its problems and its pages. The page makes sets up to a
// bound, so that one request cannot hold the server for minutes nor fill its memory; the command
// line makes any size, with a warning past the same bound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "practice/description.h"
#include "printout/page_renderer.h"

namespace sumforge {

struct SetSize {
  std::int64_t problems = 0;  // of all its sheets
  std::int64_t pages = 0;     // of its sheets, keys apart: about as many again
};

// What a set made on the page may have: 100 sheets of 120 problems, or a class of 30 on 16 pages each.
inline constexpr SetSize kLargestSetOnThePage{12'000, 500};

// The bound as the forms say it: "at most 12,000 problems (sheets × problems a sheet) on 500 pages
// and their keys".
std::string page_bound_text();

// The pages of one sheet of the description, in its print or large, drawn from `seed`: the other
// sheets of its set take as many, give or take one, as their problems are of the same sizes.
std::int64_t sheet_pages(const practice::Description& description, bool large, Paper paper, std::int64_t seed);

// Why the page does not make a set of this size, or none: "this set has 120,000 problems on about
// 4,200 pages, and their keys; a set made here has at most ...: make fewer sheets or fewer
// problems, or make it with `command`".
std::optional<std::string> page_size_refusal(const SetSize& size, std::string_view command);

// The command line's warning for a set past the page's bound, or none.
std::optional<std::string> large_set_warning(const SetSize& size);

}  // namespace sumforge
