#include "printout/sheet_marks.h"

#include <cairo.h>
#include <dmtx.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "printout/practice_pages.h"
#include "printout/test_support.h"
#include "runtime/testing/scratch_files.h"

namespace sumforge {
namespace {

using practice::DrawnSection;
using practice::DrawnSheet;

constexpr double kDpi = 200;

// A sheet of two pages: 60 additions in normal print.
DrawnSheet two_page_sheet(std::string code) {
  DrawnSection section{.instruction = "Add.", .layout = practice::Layout::vertical, .squared_paper = false, .problems = {}};
  for (int index = 0; index < 60; ++index) {
    const int first = 100 + (index * 37) % 900;
    const int second = 100 + (index * 53 + 11) % 900;
    section.problems.push_back({.operation = frame::Operation::add,
                                .first = {first, 0},
                                .second = {second, 0},
                                .answer = {first + second, 0},
                                .remainder = std::nullopt,
                                .missing_part = false});
  }
  return DrawnSheet{.sheet_number = 874,
                    .heading = "Maple Street Primary School",
                    .title = "Practice",
                    .code = std::move(code),
                    .sections = {section}};
}

struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// The pages of a PDF as pictures, as a scanner would give them.
std::vector<Surface> scanned_pages(const std::string& pdf, const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "sheet.pdf";
  std::ofstream(file, std::ios::binary) << pdf;
  run_program("pdftoppm", {"-png", "-r", std::to_string(static_cast<int>(kDpi)), file.string(), (folder / "page").string()});
  std::vector<Surface> pages;
  for (int page = 1; std::filesystem::exists(folder / ("page-" + std::to_string(page) + ".png")); ++page) {
    pages.emplace_back(cairo_image_surface_create_from_png((folder / ("page-" + std::to_string(page) + ".png")).c_str()));
  }
  return pages;
}

// Whether the picture is dark at (x, y) points from the page's top left.
bool dark_at(cairo_surface_t* page, double x, double y) {
  const unsigned char* data = cairo_image_surface_get_data(page);
  const int stride = cairo_image_surface_get_stride(page);
  const auto column = static_cast<int>(x * kDpi / 72);
  const auto row = static_cast<int>(y * kDpi / 72);
  const auto* pixel = reinterpret_cast<const std::uint32_t*>(data + row * stride) + column;
  return (*pixel & 0xFF) < 100;  // the blue of ARGB, dark on a grey page
}

// What libdmtx reads from the foot of the page: its lower 60 points, across its middle.
std::optional<std::string> matrix_text(cairo_surface_t* page) {
  cairo_surface_flush(page);
  const int width = cairo_image_surface_get_width(page);
  const int height = cairo_image_surface_get_height(page);
  const int stride = cairo_image_surface_get_stride(page);
  const unsigned char* data = cairo_image_surface_get_data(page);
  const int strip = static_cast<int>(60 * kDpi / 72);
  const int left = width / 2 - strip;
  std::vector<unsigned char> rgb;
  for (int row = height - strip; row < height; ++row) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(data + row * stride);
    for (int column = left; column < left + 2 * strip; ++column) {
      rgb.push_back(static_cast<unsigned char>(line[column] >> 16));
      rgb.push_back(static_cast<unsigned char>(line[column] >> 8));
      rgb.push_back(static_cast<unsigned char>(line[column]));
    }
  }
  DmtxImage* image = dmtxImageCreate(rgb.data(), 2 * strip, strip, DmtxPack24bppRGB);
  DmtxDecode* decode = dmtxDecodeCreate(image, 1);
  DmtxTime timeout = dmtxTimeAdd(dmtxTimeNow(), 10000);
  std::optional<std::string> text;
  if (DmtxRegion* region = dmtxRegionFindNext(decode, &timeout)) {
    if (DmtxMessage* message = dmtxDecodeMatrixRegion(decode, region, DmtxUndefined)) {
      text.emplace(reinterpret_cast<const char*>(message->output), message->outputIdx);
      dmtxMessageDestroy(&message);
    }
    dmtxRegionDestroy(&region);
  }
  dmtxDecodeDestroy(&decode);
  dmtxImageDestroy(&image);
  return text;
}

// Each page of a sheet reads back as its code and page; its corner marks are where the design
// says; a key's pages, not for scanning, carry neither.
TEST(SheetMarks, EachPageOfASheetReadsBackAsItsCodeAndPage) {
  ScratchDirectory scratch;
  const std::vector<DrawnSheet> sheets{two_page_sheet("K7QF3M")};
  std::string pdf;
  std::string error;
  ASSERT_EQ(practice_set_pdf(sheets, {.paper = Paper::letter}, KeyPages::each, pdf, error), RenderStatus::written)
      << error;
  const std::vector<Surface> pages = scanned_pages(pdf, scratch.path());
  ASSERT_EQ(pages.size(), 4U) << "two pages of the sheet, two of its key";
  EXPECT_EQ(matrix_text(pages[0].get()), "K7QF3M/1");
  EXPECT_EQ(matrix_text(pages[1].get()), "K7QF3M/2");
  EXPECT_EQ(matrix_text(pages[2].get()), std::nullopt);
  const double middle = kCornerMarkInset + kCornerMarkSide / 2;
  const double width = 612;
  const double height = 792;
  for (const auto& [x, y] : {std::pair{middle, middle}, std::pair{width - middle, middle},
                             std::pair{middle, height - middle}, std::pair{width - middle, height - middle}}) {
    EXPECT_TRUE(dark_at(pages[1].get(), x, y)) << x << ", " << y;
    EXPECT_FALSE(dark_at(pages[3].get(), x, y)) << "a key's page at " << x << ", " << y;
  }
  const std::string text = run_program("pdftotext", {"-f", "1", "-l", "1", (scratch.path() / "sheet.pdf").string(), "-"});
  EXPECT_NE(text.find("Sheet 874 \u00b7 Code K7QF3M"), std::string::npos) << text;
  const std::string key = run_program("pdftotext", {"-f", "3", "-l", "3", (scratch.path() / "sheet.pdf").string(), "-"});
  EXPECT_NE(key.find("Sheet 874 \u00b7 Code K7QF3M"), std::string::npos) << key;
}

// A sheet without a code (a preview, a drawing of no journaled set) prints its number alone.
TEST(SheetMarks, ASheetWithoutACodeHasItsNumberAloneAndNoMarks) {
  ScratchDirectory scratch;
  std::string pdf;
  std::string error;
  ASSERT_EQ(practice_pdf({two_page_sheet("")}, {.paper = Paper::a4}, pdf, error), RenderStatus::written) << error;
  const std::vector<Surface> pages = scanned_pages(pdf, scratch.path());
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(matrix_text(pages[0].get()), std::nullopt);
  EXPECT_FALSE(dark_at(pages[0].get(), kCornerMarkInset + kCornerMarkSide / 2, kCornerMarkInset + kCornerMarkSide / 2));
  const std::string text = run_program("pdftotext", {"-f", "1", "-l", "1", (scratch.path() / "sheet.pdf").string(), "-"});
  EXPECT_NE(text.find("Sheet 874"), std::string::npos);
  EXPECT_EQ(text.find("Code"), std::string::npos) << text;
}

}  // namespace
}  // namespace sumforge
