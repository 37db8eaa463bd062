// What a scanned page tells of itself by the marks every pupil's page carries (printout's sheet
// marks): the sheet's code and page in the Data Matrix at its foot, and its place on the paper by
// the four corner marks.
#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace sumforge::scan {

struct SheetPage {
  std::string code;  // the sheet's code, in capitals
  int page = 1;      // the page of the sheet, from 1

  bool operator==(const SheetPage&) const = default;
};

// The sheet page a matrix's text "CODE/PAGE" names; none for any other text.
std::optional<SheetPage> sheet_page_of(std::string_view text);

struct PageIdentity {
  std::optional<SheetPage> sheet;  // none: no matrix was read
  bool upside_down = false;        // the page was scanned head down (and has been turned)
};

// The sheet page whose matrix stands at the foot of `scan` (grey, letter or A4 paper); a page
// scanned head down is turned the right way up in place.
PageIdentity identify_page(cv::Mat& scan);

// The scan carried onto the paper, kScanDpi dots an inch from its top left corner, by the corner
// marks (a homography); none when a mark is not found.
std::optional<cv::Mat> registered_page(const cv::Mat& scan, double paper_width, double paper_height);

}  // namespace sumforge::scan
