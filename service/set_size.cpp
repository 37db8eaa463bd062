#include "service/set_size.h"

#include "practice/draw.h"
#include "printout/practice_pages.h"

namespace sumforge {
namespace {

// 12000 as "12,000".
std::string grouped(std::int64_t number) {
  std::string digits = std::to_string(number);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

bool past_the_page(const SetSize& size) {
  return size.problems > kLargestSetOnThePage.problems || size.pages > kLargestSetOnThePage.pages;
}

std::string size_text(const SetSize& size) {
  return grouped(size.problems) + " problems on about " + grouped(size.pages) + " pages, and their keys";
}

}  // namespace

std::string page_bound_text() {
  return "at most " + grouped(kLargestSetOnThePage.problems) + " problems (sheets \u00d7 problems a sheet) on " +
         grouped(kLargestSetOnThePage.pages) + " pages and their keys";
}

std::int64_t sheet_pages(const practice::Description& description, bool large, Paper paper, std::int64_t seed) {
  practice::Description in_print = description;
  if (large) in_print.size = practice::PrintSize::large;
  practice::ClassSetHistory history;
  const practice::DrawnSheet sheet = practice::draw_sheet(in_print, seed, history);
  return static_cast<std::int64_t>(practice_page_count(sheet, {.paper = paper}));
}

std::optional<std::string> page_size_refusal(const SetSize& size, std::string_view command) {
  if (!past_the_page(size)) return std::nullopt;
  return "this set has " + size_text(size) + "; a set made here has " + page_bound_text() +
         ": make fewer sheets or fewer problems, or make it with " + std::string(command);
}

std::optional<std::string> large_set_warning(const SetSize& size) {
  if (!past_the_page(size)) return std::nullopt;
  return "a large set: " + size_text(size) + "; it may take minutes and much memory";
}

}  // namespace sumforge
