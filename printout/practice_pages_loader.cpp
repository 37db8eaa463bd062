// The practice pages of the sumforge command: drawn by the library of practice pages, loaded on
// first use from its place beside the command (printout/practice_pages_module.h).
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "printout/practice_pages_module.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

struct LoadedPages {
  const PracticePagesEntry* entry = nullptr;
  std::string fault;  // why there is no entry
};

// Where the library is: from the command's own place, in the build as where installed.
std::filesystem::path library_place() {
  std::error_code failure;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
  if (failure) return {};
  return self.parent_path() / ".." / SUMFORGE_PRIVATE_LIBDIR / "practice-pages.so";
}

LoadedPages load_pages() {
  const std::filesystem::path place = library_place();
  if (place.empty()) return {.fault = "the sumforge command cannot find its own place"};
  // Loaded once and kept: the drawing functions and the fonts they hold stay in use.
  void* library = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return {.fault = ::dlerror()};
  using EntryFunction = const PracticePagesEntry* (*)();
  auto* entry_function = reinterpret_cast<EntryFunction>(::dlsym(library, kPracticePagesEntryName));
  if (entry_function == nullptr) return {.fault = place.string() + " is not the library of practice pages"};
  const PracticePagesEntry* entry = entry_function();
  if (std::string_view(entry->build) != kPracticePagesBuild) {
    return {.fault = place.string() + " is of sumforge " + entry->build + ", not " + kPracticePagesBuild};
  }
  return {.entry = entry, .fault = {}};
}

const LoadedPages& loaded_pages() {
  static const LoadedPages pages = load_pages();
  return pages;
}

std::string unloaded(const LoadedPages& pages) { return "the practice pages cannot be drawn: " + pages.fault; }

// The table's function `member`, called with `arguments` (`error` among them); when the library is
// missing, `error` says why and the drawing fails.
template <auto member, typename... Arguments>
RenderStatus drawn(std::string& error, Arguments&&... arguments) {
  const LoadedPages& pages = loaded_pages();
  if (pages.entry == nullptr) {
    error = unloaded(pages);
    return RenderStatus::failed;
  }
  return (pages.entry->*member)(std::forward<Arguments>(arguments)...);
}

const PracticePagesEntry& entry_or_fault() {
  const LoadedPages& pages = loaded_pages();
  if (pages.entry == nullptr) throw RuntimeFault(unloaded(pages));
  return *pages.entry;
}

}  // namespace

std::string practice_font_family() { return entry_or_fault().font_family(); }

std::unique_ptr<TypeMeasure> practice_type_measure() { return entry_or_fault().type_measure(); }

RenderStatus practice_pdf(const std::vector<practice::DrawnSheet>& sheets, const PracticePageOptions& options,
                          std::string& pdf, std::string& error, const BetweenPages& between_pages) {
  return drawn<&PracticePagesEntry::pdf>(error, sheets, options, pdf, error, between_pages);
}

RenderStatus practice_set_pdf(const std::vector<practice::DrawnSheet>& sheets, const PracticePageOptions& options,
                              KeyPages keys, std::string& pdf, std::string& error, const BetweenPages& between_pages) {
  return drawn<&PracticePagesEntry::set_pdf>(error, sheets, options, keys, pdf, error, between_pages);
}

RenderStatus compact_key_pdf(const std::vector<practice::DrawnSheet>& sheets, Paper paper, std::string& pdf,
                             std::string& error, const BetweenPages& between_pages) {
  return drawn<&PracticePagesEntry::compact_key>(error, sheets, paper, pdf, error, between_pages);
}

std::size_t practice_page_count(const practice::DrawnSheet& sheet, const PracticePageOptions& options) {
  return entry_or_fault().page_count(sheet, options);
}

practice::SheetBoxes answer_boxes(const practice::DrawnSheet& sheet, const PracticePageOptions& options) {
  return entry_or_fault().answer_boxes(sheet, options);
}

RenderStatus practice_png(const practice::DrawnSheet& sheet, const PracticePageOptions& options, double dpi,
                          std::string& png, std::string& error) {
  return drawn<&PracticePagesEntry::png>(error, sheet, options, dpi, png, error);
}

}  // namespace sumforge
