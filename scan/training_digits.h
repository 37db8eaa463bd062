// What the digits' model is trained on: the training part of the handwritten digits, each as it is
// and as a scan of it is read (enlarged to a box's size, blurred, grainy, its ink found and scaled
// back as read_boxes does), so that the model knows digits as they come off the page.
#pragma once

#include <filesystem>
#include <vector>

#include "scan/digit_samples.h"

namespace sumforge::scan {

// The same digits at every call. Throws std::runtime_error as read_digit_samples.
std::vector<DigitSample> training_digits(const std::filesystem::path& handwritten_digits);

}  // namespace sumforge::scan
