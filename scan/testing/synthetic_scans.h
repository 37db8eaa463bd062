// Scans made up for the tests and the benchmarks: the suite's own sheets drawn at 200 dots an inch,
// handwritten digits (the held-out ones, never trained on) written in their boxes, and the page
// scanned as a scanner would: turned a little, shifted, blurred, grainy, saved as JPEG; pages
// gathered into a PDF as a scanner's feeder gives them.
#pragma once

#include <opencv2/core.hpp>

#include <random>
#include <string>
#include <vector>

#include "scan/box_reading.h"
#include "scan/digit_samples.h"

namespace sumforge::scan::testing {

// What a pupil writes in one box: a digit, '0' to '9'.
struct Writing {
  BoxArea box;
  char digit = '0';
};

// How a pupil answers a problem.
enum class Answering { right, wrong, blank, digit_too_many };

// What the pupil writes in each box (a digit, or a space), answering as `answering` says, for the
// key `expected` (a digit or a space a box, right-aligned). A wrong answer differs in one digit; a
// digit too many stands in a box the key leaves empty, or replaces the first digit when there is
// none.
std::string pupil_writes(const std::string& expected, Answering answering, std::mt19937& random);

// The writing of `written` (as pupil_writes gives it) in `boxes`.
std::vector<Writing> writing_in(const std::vector<BoxArea>& boxes, const std::string& written);

// A problem to fill in: its boxes and the key's digit in each (a space for none).
struct ProblemToFill {
  std::vector<BoxArea> boxes;
  std::string expected;
};

struct ScanFlaws {
  double angle_degrees = 0;  // the page turned, about its middle
  double shift_x = 0, shift_y = 0;  // points
  double blur = 0;           // the Gaussian's sigma, in pixels; 0: none
  double noise = 0;          // the grain's sigma, in grey levels; 0: none
  int jpeg_quality = 100;
  bool upside_down = false;
};

// Flaws as a feeder gives them: turned by up to 3 degrees, shifted by up to 6 points, blurred,
// grainy, JPEG at quality 60.
ScanFlaws usual_flaws(std::mt19937& random);

// The digits a pupil writes with: the held-out samples, by digit.
class Handwriting {
 public:
  explicit Handwriting(const std::vector<DigitSample>& samples);
  // A sample of `digit`, chosen by `random`.
  const cv::Mat& sample(int digit, std::mt19937& random) const;

 private:
  std::vector<std::vector<cv::Mat>> by_digit_;
};

// Each page of the PDF drawn in grey at 200 dots an inch.
std::vector<cv::Mat> drawn_pages(const std::string& pdf);

// The page (as drawn_pages gives it) with each writing's digit in its box, in a child's size and
// place within it.
void write_in_boxes(cv::Mat& page, const std::vector<Writing>& writing, const Handwriting& hand, std::mt19937& random);

// The page as scanned with `flaws`, as the JPEG's bytes; the scan takes in a little more than the
// paper, as a flatbed does.
std::vector<unsigned char> scanned(const cv::Mat& page, const ScanFlaws& flaws, std::mt19937& random);

// A page filled in and scanned with the usual flaws: the pupil answers its problems right, wrong,
// not at all and with a digit too many, in turn.
struct FilledScan {
  std::vector<unsigned char> jpeg;
  std::vector<Answering> answering;  // a problem's, in the page's order
};
FilledScan filled_scan(const cv::Mat& page, const std::vector<ProblemToFill>& problems, const Handwriting& hand,
                       std::mt19937& random);

// The JPEG pages in one PDF, each page the picture's size at 200 dots an inch.
std::string pdf_of_scans(const std::vector<std::vector<unsigned char>>& jpegs);

}  // namespace sumforge::scan::testing
