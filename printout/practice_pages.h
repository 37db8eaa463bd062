// Practice sheets typeset with pango and cairo: PDF pages to print, and a PNG picture of the first
// page for a preview. The pages are set in Andika (package fonts-sil-andika), a font made for
// young readers, found through fontconfig by its family name; in DejaVu Sans where it is missing.
//
// The PDF's text is the problems' as printed, so that it can be read back (pdftotext -layout):
// each number is one run of characters. Its dates follow SOURCE_DATE_EPOCH (pdf_date), so the
// same sheets give the same bytes. The bytes are handed to the caller, who writes the file.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "practice/drawn_sheet.h"
#include "printout/page_renderer.h"
#include "printout/practice_layout.h"

namespace sumforge {

inline constexpr char kPracticeFamilies[] = "Andika, DejaVu Sans";

// The family the pages are set in, as fontconfig finds it: "Andika", or "DejaVu Sans".
std::string practice_font_family();

// The fonts as the pages' layout measures them: at 72 points an inch, unhinted, as on paper.
std::unique_ptr<TypeMeasure> practice_type_measure();

// Called before each page is drawn: a long document can be given up there, by throwing. The pages
// are laid out a sheet at a time, so a set of many sheets holds one sheet's layout at once.
using BetweenPages = std::function<void()>;

// The sheets one after another, each from a page of its own; with `options.answers`, their keys.
// nothing_to_print for no sheets.
RenderStatus practice_pdf(const std::vector<practice::DrawnSheet>& sheets, const PracticePageOptions& options,
                          std::string& pdf, std::string& error, const BetweenPages& between_pages = {});

// What follows a class set's sheets in one document: nothing, each sheet's key, or one compact key.
enum class KeyPages { none, each, compact };

// The sheets one after another, each from a page of its own, then their keys as `keys` says, in one
// PDF. nothing_to_print for no sheets.
// `first_sheet_pages` are the first sheet's pages as practice_sheet_layout laid them out with the
// same options, drawn as they are; empty: laid out here.
RenderStatus practice_set_pdf(const std::vector<practice::DrawnSheet>& sheets, const PracticePageOptions& options,
                              KeyPages keys, std::string& pdf, std::string& error,
                              const BetweenPages& between_pages = {},
                              std::vector<LaidOutPage> first_sheet_pages = {});

// The answers of a class set on as few pages as they fit, each sheet's under its number.
RenderStatus compact_key_pdf(const std::vector<practice::DrawnSheet>& sheets, Paper paper, std::string& pdf,
                             std::string& error, const BetweenPages& between_pages = {});

// The sheet's pupils' pages laid out as practice_set_pdf sets them, without drawing them: counted
// for a set's size, and then handed to practice_set_pdf, so that the sheet is laid out once.
std::vector<LaidOutPage> practice_sheet_layout(const practice::DrawnSheet& sheet, const PracticePageOptions& options);

// How many pages the sheet takes, laid out as practice_pdf sets it, without drawing them.
std::size_t practice_page_count(const practice::DrawnSheet& sheet, const PracticePageOptions& options);

// The first page of the sheet as a PNG at `dpi` dots an inch, on white.
RenderStatus practice_png(const practice::DrawnSheet& sheet, const PracticePageOptions& options, double dpi,
                          std::string& png, std::string& error);

}  // namespace sumforge
