// Practice sheets: the count of the problems the widest settings allow (goal <= 1 ms), and a class
// set of 30 sheets of 30 problems drawn (the typeset pages are timed apart).
#include <benchmark/benchmark.h>

#include "practice/draw.h"

namespace sumforge::practice {
namespace {

using frame::Operation;

Section widest(Operation operation) {
  Section section;
  section.operations = {operation};
  section.first = digits_operand(kMostDigits);
  section.second = digits_operand(kMostDigits);
  section.problems = 30;
  switch (operation) {
    case Operation::add: section.regroup = Regrouping::some; break;
    case Operation::subtract: section.regroup = Regrouping::across_zeros; break;
    case Operation::multiply:  // a carrying rule counts the written method over a factor of 4 digits at most
      section.second = digits_operand(4);
      section.carry = Carrying::yes;
      break;
    case Operation::divide:
      section.first = range_operand(0, kLargestOperand);
      section.second = range_operand(0, kLargestDivisor);
      section.remainders = true;
      break;
  }
  return section;
}

void count_widest(benchmark::State& state, Operation operation) {
  const Section section = widest(operation);
  for (auto _ : state) benchmark::DoNotOptimize(count_problems(section, operation));
}

BENCHMARK_CAPTURE(count_widest, add, Operation::add)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(count_widest, subtract, Operation::subtract)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(count_widest, multiply, Operation::multiply)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(count_widest, divide, Operation::divide)->Unit(benchmark::kMicrosecond);

// 30 sheets of three-digit column addition carrying somewhere, 30 problems each.
void class_set_drawn(benchmark::State& state) {
  Description description;
  Section section;
  section.first = digits_operand(3);
  section.second = digits_operand(3);
  section.regroup = Regrouping::some;
  section.problems = 30;
  description.sections = {section};
  std::int64_t seed = 0;
  for (auto _ : state) benchmark::DoNotOptimize(draw_class_set(description, seed++, 30));
}
BENCHMARK(class_set_drawn)->Unit(benchmark::kMicrosecond);

// The second teacher's review, 30 sheets: sums without regrouping, subtractions across zeros,
// divisions by 6 to 8 (which run out of fresh problems and draw exactly among the rest).
void review_class_set_drawn(benchmark::State& state) {
  Description description;
  Section sums;
  sums.first = digits_operand(3);
  sums.second = digits_operand(3);
  sums.regroup = Regrouping::none;
  Section differences = sums;
  differences.operations = {Operation::subtract};
  differences.regroup = Regrouping::across_zeros;
  Section quotients = sums;
  quotients.operations = {Operation::divide};
  quotients.regroup = Regrouping::any;
  quotients.first = range_operand(12, 96);
  quotients.second = range_operand(6, 8);
  description.sections = {sums, differences, quotients};
  std::int64_t seed = 0;
  for (auto _ : state) benchmark::DoNotOptimize(draw_class_set(description, seed++, 30));
}
BENCHMARK(review_class_set_drawn)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sumforge::practice
