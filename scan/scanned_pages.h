// The pages of a file of scans: a PDF (each page rendered at 200 dots an inch with poppler), or a
// picture (PNG, JPEG, TIFF of one page or many, read with OpenCV).
#pragma once

#include <opencv2/core.hpp>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sumforge::scan {

inline constexpr double kScanDpi = 200;

struct ScannedPage {
  cv::Mat image;  // 8-bit grey
  int number = 1;  // the page of its file, from 1
};

// A file that is neither a readable PDF nor a picture.
class UnreadableScan : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<ScannedPage> read_scanned_pages(const std::filesystem::path& path);

// The pages of a PDF held in memory, drawn as read_scanned_pages draws a PDF's.
std::vector<ScannedPage> pdf_pages_drawn(std::string_view pdf);

}  // namespace sumforge::scan
