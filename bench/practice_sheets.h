// Drawn practice sheets made by hand for the benchmarks and the sample pages: a fixed run of numbers,
// not the draw, so that the pages' cost and look are measured on the same problems every time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "practice/drawn_sheet.h"

namespace sumforge::bench {

inline practice::Decimal whole(std::int64_t value) { return {value, 0}; }

// The problem of `operation` on `first` and `second`, with its answer worked out.
inline practice::Problem worked(frame::Operation operation, practice::Decimal first, practice::Decimal second,
                                bool remainders = false) {
  practice::Problem problem{.operation = operation, .first = first, .second = second, .answer = {}, .remainder = {}};
  switch (operation) {
    case frame::Operation::add: problem.answer = {first.scaled + second.scaled, first.places}; break;
    case frame::Operation::subtract: problem.answer = {first.scaled - second.scaled, first.places}; break;
    case frame::Operation::multiply:
      problem.answer = {first.scaled * second.scaled, first.places + second.places};
      break;
    case frame::Operation::divide:
      problem.answer = {first.scaled / second.scaled, 0};
      if (remainders) problem.remainder = practice::Decimal{first.scaled % second.scaled, 0};
      break;
  }
  return problem;
}

// `count` problems of `operation` with operands from the ranges, in a fixed order.
inline practice::DrawnSection section(frame::Operation operation, std::int64_t first_low, std::int64_t first_high,
                                      std::int64_t second_low, std::int64_t second_high, int count,
                                      std::uint32_t seed, practice::Layout layout = practice::Layout::vertical) {
  practice::DrawnSection drawn{.instruction = {}, .layout = layout, .squared_paper = false, .problems = {}};
  std::uint32_t state = seed * 2654435761u + 1;
  const auto next = [&state](std::int64_t low, std::int64_t high) {
    state = state * 1664525u + 1013904223u;
    return low + static_cast<std::int64_t>((state >> 8) % static_cast<std::uint32_t>(high - low + 1));
  };
  for (int index = 0; index < count; ++index) {
    std::int64_t first = next(first_low, first_high);
    const std::int64_t second = next(second_low, second_high);
    if (operation == frame::Operation::subtract && first < second) first = second + first % 100;
    drawn.problems.push_back(worked(operation, whole(first), whole(second)));
  }
  return drawn;
}

inline practice::DrawnSheet sheet(int number, std::string title, std::vector<practice::DrawnSection> sections,
                                  practice::PrintSize size = practice::PrintSize::normal) {
  return practice::DrawnSheet{.sheet_number = number,
                              .heading = "Maple Street Primary School",
                              .title = std::move(title),
                              .size = size,
                              .sections = std::move(sections)};
}

}  // namespace sumforge::bench
