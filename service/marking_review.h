// The review of a proposal's unsure problems, to print or read on screen: each problem's answer
// boxes as scanned beside the key's answer, by the name `sumforge mark --right` and `--wrong` take.
#pragma once

#include <string>

#include "service/marking.h"

namespace sumforge {

// A PDF of letter pages; a page saying there is nothing to review when nothing is unsure. Throws
// std::runtime_error when cairo fails.
std::string review_pdf(const MarkingProposal& proposal);

}  // namespace sumforge
