#include "practice/kinds/missing/partitions.h"

#include <stdexcept>

namespace sumforge::practice {

namespace {

int digit_at(std::int64_t number, int column) { return static_cast<int>(number / frame::power_of_ten(column) % 10); }

}  // namespace

std::string part_text(const Decimal& part) {
  Decimal shortest = part;
  while (shortest.places > 0 && shortest.scaled % 10 == 0) {
    shortest.scaled /= 10;
    --shortest.places;
  }
  return decimal_text(shortest);
}

Problem partition_problem(std::int64_t number, int places, int column) {
  Problem problem;
  problem.operation = frame::Operation::add;
  problem.kind = "missing";
  problem.first = {number, places};
  std::string parts;
  for (int c = 9; c >= 0; --c) {
    const int digit = digit_at(number, c);
    if (digit == 0) continue;
    const Decimal part{digit * frame::power_of_ten(c), places};
    if (!parts.empty()) parts += " + ";
    if (c == column) {
      parts += kBox;
      problem.answer = part;
      problem.answer_text = part_text(part);
    } else {
      parts += part_text(part);
    }
  }
  problem.text = decimal_text(problem.first) + " = " + parts;
  problem.identity = "partition " + problem.text;
  return problem;
}

Partitions::Partitions(std::int64_t low, std::int64_t high, int places, bool trivial)
    : low_(low), high_(high), places_(places), least_parts_(trivial ? 1 : 2) {
  for (int column = 0; column < kColumns && low_ <= high_; ++column) {
    counts_[column] = count_up_to(high_, column) - (low_ > 0 ? count_up_to(low_ - 1, column) : 0);
    size_ += counts_[column];
  }
}

std::uint64_t Partitions::count_up_to(std::int64_t up_to, int column) const {
  // ways[tight][parts, at most 2][column's digit not 0], from the leftmost column down.
  std::uint64_t ways[2][3][2] = {};
  ways[1][0][0] = 1;
  for (int c = kColumns - 1; c >= 0; --c) {
    std::uint64_t next[2][3][2] = {};
    const int limit = digit_at(up_to, c);
    for (int tight = 0; tight < 2; ++tight) {
      for (int parts = 0; parts < 3; ++parts) {
        for (int has = 0; has < 2; ++has) {
          const std::uint64_t count = ways[tight][parts][has];
          if (count == 0) continue;
          for (int digit = 0; digit <= (tight ? limit : 9); ++digit) {
            const int still_tight = tight && digit == limit;
            const int more = std::min(2, parts + (digit != 0));
            const int now_has = has || (c == column && digit != 0);
            next[still_tight][more][now_has] += count;
          }
        }
      }
    }
    std::copy(&next[0][0][0], &next[0][0][0] + 12, &ways[0][0][0]);
  }
  std::uint64_t total = 0;
  for (int tight = 0; tight < 2; ++tight) {
    for (int parts = least_parts_; parts < 3; ++parts) total += ways[tight][parts][1];
  }
  return total;
}

Problem Partitions::at(std::uint64_t index) const {
  if (index >= size_) throw std::out_of_range("practice: partition number beyond the count");
  int column = 0;
  while (index >= counts_[column]) index -= counts_[column++];
  // The least number whose count from low reaches index + 1.
  const std::uint64_t before = low_ > 0 ? count_up_to(low_ - 1, column) : 0;
  std::int64_t lowest = low_, highest = high_;
  while (lowest < highest) {
    const std::int64_t middle = lowest + (highest - lowest) / 2;
    if (count_up_to(middle, column) - before > index) {
      highest = middle;
    } else {
      lowest = middle + 1;
    }
  }
  return partition_problem(lowest, places_, column);
}

std::optional<std::uint64_t> Partitions::index_of(const Problem& problem) const {
  const std::int64_t number = problem.first.scaled;
  if (problem.first.places != places_ || problem.answer.places != places_ || number < low_ || number > high_) {
    return std::nullopt;
  }
  std::uint64_t offset = 0;
  for (int column = 0; column < kColumns; ++column) {
    const int digit = digit_at(number, column);
    if (digit != 0 && digit * frame::power_of_ten(column) == problem.answer.scaled) {
      const std::uint64_t before = low_ > 0 ? count_up_to(low_ - 1, column) : 0;
      const std::uint64_t through = count_up_to(number, column);
      if (through == count_up_to(number - 1, column)) return std::nullopt;  // too few parts
      return offset + through - before - 1;
    }
    offset += counts_[column];
  }
  return std::nullopt;
}

}  // namespace sumforge::practice
