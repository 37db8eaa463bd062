// Each pupil's scores over the weeks, as small charts on PDF pages: the share of each sheet's
// problems done right, by the day it was done, one chart a pupil, eight a page.
#pragma once

#include <string>
#include <vector>

#include "printout/page_renderer.h"

namespace sumforge {

struct ChartPoint {
  std::string day;  // YYYY-MM-DD
  int correct = 0;
  int problems = 0;  // N, more than 0
};

struct PupilChart {
  std::string name;                // UTF-8
  std::string detail;              // a line under the name, such as "tier 2, large print"; may be empty
  std::vector<ChartPoint> points;  // by day
};

struct ProgressCharts {
  std::string title;  // above the charts of each page, UTF-8
  std::vector<PupilChart> pupils;
};

// The charts as a PDF: for each pupil, the weeks from the Monday of the class's first score's week
// to the end of its last one's along the bottom, the same for every pupil, each labelled by its
// Monday ("14 Sep"), and 0 to 100 % correct up the side; a pupil without scores gets the frame and
// "no scores yet". Its dates follow
// SOURCE_DATE_EPOCH, as every PDF's. Throws RuntimeFault when cairo fails, or a day is not a date.
std::string progress_charts_pdf(const ProgressCharts& charts, Paper paper);

}  // namespace sumforge
