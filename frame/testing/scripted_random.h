// A random source for generation tests: hands out the numbers given, then fails the test. A
// generation that draws more than the crafted sequence allows is a fault, and one that draws fewer
// leaves numbers over (left()). Copies share one sequence, so it can be passed as a random source.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <type_traits>

#include "frame/worksheet.h"

namespace sumforge::testing {

class ScriptedRandom {
 public:
  explicit ScriptedRandom(std::deque<double> values)
      : values_(std::make_shared<std::deque<double>>(std::move(values))) {}
  double operator()() const {
    if (values_->empty()) {
      ADD_FAILURE() << "drew more numbers than scripted";
      return 0;
    }
    double value = values_->front();
    values_->pop_front();
    return value;
  }
  std::size_t left() const { return values_->size(); }

 private:
  std::shared_ptr<std::deque<double>> values_;
};

// The 200 draws of two 100-entry pools drawn in turn: `first` for each first-pool entry, `second`
// for each second-pool entry.
inline std::deque<double> pool_draws(double first, double second) {
  std::deque<double> values;
  for (int k = 0; k < 100; ++k) {
    values.push_back(first);
    values.push_back(second);
  }
  return values;
}

// Pools whose every entry is `first`, and `second`; a test takes the one of its own values, as
// `constexpr auto* filled_pools = &testing::filled_pools<double>;`.
template <typename Value>
frame::Pools<Value> filled_pools(std::type_identity_t<Value> first, std::type_identity_t<Value> second) {
  frame::Pools<Value> pools;
  pools.first.fill(first);
  pools.second.fill(second);
  return pools;
}

// Whether every entry of the pools is `first`, and `second`.
template <typename Value>
bool filled_with(const frame::Pools<Value>& pools, std::type_identity_t<Value> first, std::type_identity_t<Value> second) {
  return std::ranges::count(pools.first, first) == 100 && std::ranges::count(pools.second, second) == 100;
}

// The draw that picks pool slot `slot_index` (0-99) of a 100-slot pool.
inline double slot(int slot_index) { return (slot_index + 0.5) / 100.0; }

}  // namespace sumforge::testing
