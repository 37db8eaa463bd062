// What a parameter allows across the catalogue, summed up from the programs' rules for help texts,
// the page's hints and the manual page: its widest rule, and where it is narrower. Nothing that a
// user is told of the limits is typed apart from the rules.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"

namespace sumforge::catalogue {

// The words of one audience: the command line's ("D1", "decimals divide") or the page's ("the
// digits of the first number", "decimal division").
struct Wording {
  // The operations of one exercise, such as "decimals multiply and divide"; `exercise` is false
  // where only one exercise takes the parameter, so that it goes without saying.
  std::function<std::string(const Exercise&, const std::vector<Operation>&, bool exercise)> operations;
  std::string first_digits;                            // the first number's digits as a bound: "D1"
  std::function<std::string(int fewer)> fewer_digits;  // that less `fewer`: "D1 - 1"
  // Where the first number has one of these digit counts: "with D1 3 or 4".
  std::function<std::string(const std::vector<int>&)> with_first_digits;
  std::function<std::string(const Exercise&)> exercise;  // "decimals"
};

Wording command_line_wording();
Wording page_wording();

struct LimitSummary {
  std::vector<const Exercise*> asking;  // the exercises whose questions ask for it
  std::string widest;                   // "1 to 3", "1 to D1"
  std::string narrower;                 // "1 to 2 for divide, and for add and subtract with D1 3 or 4"; may be empty
  frame::Range bounds;                  // the lowest and the highest value of any case
};

// The summary of `parameter` over every exercise that a suite program prints, in `wording`.
LimitSummary summarise(frame::Parameter parameter, const Wording& wording);

}  // namespace sumforge::catalogue
