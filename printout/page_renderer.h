// Prints a PageModel on paper of today's office printers: PDF pages, and PNG pictures of them for
// previews.
//
// The printer's page is 8 inches of line by 66 lines (11 inches). An 11-inch column of lines on
// 11-inch paper would leave no margin, and office printers cannot print the outer quarter inch or
// so; so the whole page is scaled by kPrintScale, which brings its 11 inches to the 10.5 inches
// between quarter-inch margins on Letter, and is centred on the sheet. The same scale is used on
// A4, so a worksheet measures the same on either paper. Positions in the model are the printer's
// unscaled points; only the drawing applies the scale.
//
// Characters are drawn in DejaVu Sans Mono (package fonts-dejavu-core), which has every glyph of
// code page 437, at the size that makes its glyphs' advance (1233/2048 em, read from the font) the
// cell's width: 11.96 points at pica and 9.97 at elite. Each character is placed at its own cell,
// so the columns never depend on the font, and the PDF needs no correction between characters.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "printout/printer_stream.h"

typedef struct _cairo_surface cairo_surface_t;

namespace sumforge {

enum class Paper { letter, a4 };

// "letter" or "a4", in any case.
std::optional<Paper> paper_from_name(std::string_view name);

inline constexpr double kPrintScale = 21.0 / 22.0;
inline constexpr double kPreviewDpi = 100.0;
inline constexpr char kFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A sheet of paper and where the printer's page goes on it, in points.
struct SheetLayout {
  double width = 0;
  double height = 0;
  double left = 0;  // where the printer's left margin falls
  double top = 0;   // where the top of line 0 falls
};

SheetLayout sheet_layout(Paper paper);

enum class RenderStatus {
  written,
  nothing_to_print,  // the model has no pages (for a PDF, none with ink): no file was made
  failed,            // `error` says why
};

// What a PDF says about itself beside its pages.
struct PdfDocumentInfo {
  std::string title;  // UTF-8, such as "WHOLE NUMBER DIVISION - SHEET # 235"; empty: none
};

// The creation and modification date of every PDF, as cairo takes it ("2026-12-22T09:38:00Z"),
// from the value of SOURCE_DATE_EPOCH (seconds since 1970, UTC), so that the same pages give the
// same file; none for an unset or malformed value, when cairo puts the time of making.
std::optional<std::string> pdf_date(std::optional<std::string_view> source_date_epoch);

// Sets a PDF surface's title and its dates, by SOURCE_DATE_EPOCH (pdf_date).
void set_pdf_document_info(cairo_surface_t* pdf, const PdfDocumentInfo& info);

// A PDF drawn a page at a time as the pages come, its bytes handed to `write` as cairo makes them,
// so that a long printout holds one page's model at once. The same pages give the same bytes as
// render_pdf_to_memory. A sheet the printer would feed blank is not printed for nothing; nothing is
// written until the first page with ink.
class PdfPageWriter {
 public:
  // May throw; the drawing then fails, and finish gives the exception again.
  using Write = std::function<void(std::string_view bytes)>;

  PdfPageWriter(Paper paper, Write write);
  PdfPageWriter(const PdfPageWriter&) = delete;
  PdfPageWriter& operator=(const PdfPageWriter&) = delete;
  ~PdfPageWriter();

  // False when the drawing has failed, now or before: finish says why.
  bool add(const Page& page);
  // Ends the PDF, with `info`: written, nothing_to_print (no page had ink: nothing was written) or
  // failed (`error` says why). An exception thrown by `write` is thrown again here.
  RenderStatus finish(const PdfDocumentInfo& info, std::string& error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// One PDF page for each page of the model that has ink on it: a sheet the printer would feed
// blank is not printed for nothing. Its dates follow SOURCE_DATE_EPOCH (pdf_date). The file is
// written as FileWriter writes, replacing what may be replaced: a failure leaves the old file whole.
RenderStatus render_pdf(const PageModel& model, Paper paper, const std::filesystem::path& file, std::string& error,
                        const PdfDocumentInfo& info = {});
// The same PDF as bytes in `pdf`.
RenderStatus render_pdf_to_memory(const PageModel& model, Paper paper, std::string& pdf, std::string& error,
                                  const PdfDocumentInfo& info = {});
// DIR/page-001.png, DIR/page-002.png, ... at kPreviewDpi, black on white; DIR is made when
// missing. Each is written as FileWriter writes. Pictures of other pages already in DIR are left as
// they are, and so are the pages written before a failure.
RenderStatus render_png_pages(const PageModel& model, Paper paper, const std::filesystem::path& directory,
                              std::string& error);

}  // namespace sumforge
