// The heaviest make the page takes, and how soon a make asked to stop ends: 5 sheets of 100 long
// divisions (9 digits by 4) on squared paper in large print, 500 pages and their keys.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "service/practice_set.h"

namespace sumforge {
namespace {

PracticeOrder largest_page_set() {
  practice::Section divisions;
  divisions.operations = {frame::Operation::divide};
  divisions.first = practice::digits_operand(9);
  divisions.second = practice::digits_operand(4);
  divisions.problems = 100;
  divisions.squared_paper = true;
  PracticeOrder order;
  order.description = {practice::SheetKind::arithmetic, "Long division", practice::PrintSize::large, {divisions}};
  order.copies = 5;
  order.seed = 7;
  return order;
}

void largest_page_make(benchmark::State& state) {
  const PracticeOrder order = largest_page_set();
  for (auto _ : state) benchmark::DoNotOptimize(draw_practice_set(order, *order.seed));
}

// From the stop asked, halfway through the sheets' pages, to the make's end.
void stop_of_the_largest_make(benchmark::State& state) {
  const PracticeOrder order = largest_page_set();
  for (auto _ : state) {
    int questions = 0;
    std::chrono::steady_clock::time_point asked;
    const StopAsked stop = [&] {
      if (++questions < 250) return false;
      asked = std::chrono::steady_clock::now();
      return true;
    };
    try {
      draw_practice_set(order, *order.seed, stop);
      state.SkipWithError("the make did not stop");
      break;
    } catch (const MakeStopped&) {
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
    }
  }
}

BENCHMARK(largest_page_make)->Name("practice_largest_page_make")->Unit(benchmark::kMillisecond);
BENCHMARK(stop_of_the_largest_make)->Name("practice_stop_of_a_make")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sumforge
