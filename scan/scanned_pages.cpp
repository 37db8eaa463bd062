#include "scan/scanned_pages.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <fstream>
#include <memory>

namespace sumforge::scan {
namespace {

bool is_pdf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::array<char, 5> head{};
  file.read(head.data(), head.size());
  return file && std::string(head.data(), head.size()) == "%PDF-";
}

std::vector<ScannedPage> drawn_pages(const std::unique_ptr<poppler::document>& document, const std::string& name) {
  if (!document || document->is_locked()) throw UnreadableScan(name + " is not a PDF that can be read");
  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_gray8);
  renderer.set_render_hint(poppler::page_renderer::antialiasing);
  std::vector<ScannedPage> pages;
  for (int index = 0; index < document->pages(); ++index) {
    const std::unique_ptr<poppler::page> page(document->create_page(index));
    if (!page) throw UnreadableScan(name + ": page " + std::to_string(index + 1) + " cannot be read");
    const poppler::image picture = renderer.render_page(page.get(), kScanDpi, kScanDpi);
    if (!picture.is_valid()) throw UnreadableScan(name + ": page " + std::to_string(index + 1) + " cannot be drawn");
    const cv::Mat rows(picture.height(), picture.width(), CV_8U, const_cast<char*>(picture.const_data()),
                       static_cast<std::size_t>(picture.bytes_per_row()));
    pages.push_back({rows.clone(), index + 1});
  }
  return pages;
}

// A broken PDF is said so once, as UnreadableScan, not in poppler's own words on stderr.
void quiet_poppler() { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); }

std::vector<ScannedPage> picture_pages(const std::filesystem::path& path) {
  std::vector<cv::Mat> images;
  try {
    if (!cv::imreadmulti(path.string(), images, cv::IMREAD_GRAYSCALE)) images.clear();
  } catch (const cv::Exception&) {
    images.clear();
  }
  if (images.empty()) throw UnreadableScan(path.string() + " is neither a PDF nor a picture that can be read");
  std::vector<ScannedPage> pages;
  for (std::size_t index = 0; index < images.size(); ++index) pages.push_back({images[index], static_cast<int>(index) + 1});
  return pages;
}

}  // namespace

std::vector<ScannedPage> read_scanned_pages(const std::filesystem::path& path) {
  if (!std::filesystem::is_regular_file(path)) throw UnreadableScan(path.string() + " is not a file");
  if (!is_pdf(path)) return picture_pages(path);
  quiet_poppler();
  return drawn_pages(std::unique_ptr<poppler::document>(poppler::document::load_from_file(path.string())), path.string());
}

std::vector<ScannedPage> pdf_pages_drawn(std::string_view pdf) {
  quiet_poppler();
  return drawn_pages(std::unique_ptr<poppler::document>(
                         poppler::document::load_from_raw_data(pdf.data(), static_cast<int>(pdf.size()))),
                     "the PDF");
}

}  // namespace sumforge::scan
