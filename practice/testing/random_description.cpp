/*
 * Draws random sheet descriptions from a generator the caller owns and passes by reference. Sheets
 * of sections pick their operations first and then fill in each section, while drills are built on
 * their own path; both take their numbers through one small helper. Later choices are limited by
 * earlier ones so that the settings do not contradict each other, which is why the order of the
 * steps matters. Adding or moving a draw changes what a given seed produces from that point on.
 */
#include "practice/testing/random_description.h"

#include <algorithm>

namespace sumforge::practice::testing {

namespace {

using frame::Operation;

// Both ends are included, so between(random, 0, 2) == 0 holds about one time in three. `high` must
// not be below `low`: at low - 1 the divisor would be 0.
int between(std::mt19937_64& random, int low, int high) {
  return low + static_cast<int>(random() % static_cast<std::uint64_t>(high - low + 1));
}

Operand random_operand(std::mt19937_64& random, int largest_digits) {
  const int digits = between(random, 1, largest_digits);
  if (between(random, 0, 1) == 0) return digits_operand(digits);
  const std::int64_t top = frame::power_of_ten(digits) - 1;
  std::int64_t low = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(top + 1));
  std::int64_t high = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(top + 1));
  // The two ends are drawn independently, and a range with its low end above its high end would be
  // refused.
  if (low > high) std::swap(low, high);
  return range_operand(low, high);
}

bool has(const std::vector<Operation>& operations, Operation operation) {
  return std::find(operations.begin(), operations.end(), operation) != operations.end();
}

}  // namespace

Section random_section(std::mt19937_64& random, std::vector<Operation> operations, int largest_digits) {
  Section section;
  section.operations = std::move(operations);
  const bool adds = has(section.operations, Operation::add) || has(section.operations, Operation::subtract);
  const bool multiplies = has(section.operations, Operation::multiply) || has(section.operations, Operation::divide);
  // A section that mixes the two families must keep whole numbers; otherwise about one in three
  // gets 1 or 2 places.
  section.places = adds && multiplies ? 0 : between(random, 0, 2) == 0 ? between(random, 1, 2) : 0;
  section.first = random_operand(random, largest_digits);
  // Keeps divisors to two digits at most, within the four that a divisor may have.
  section.second = random_operand(random, has(section.operations, Operation::divide) ? std::min(2, largest_digits)
                                                                                     : largest_digits);
  // Starts at the number of operations, since a mix needs at least one problem of each.
  section.problems = between(random, static_cast<int>(section.operations.size()), 30);
  section.instruction = between(random, 0, 1) ? "Work these out." : "";
  section.layout = between(random, 0, 1) ? Layout::vertical : Layout::horizontal;
  section.trivial = between(random, 0, 4) == 0;
  if (adds) {
    const bool subtract_alone = section.operations == std::vector<Operation>{Operation::subtract};
    // The cast leans on the order of the enumerators: the value 4 has to be across-zeros, which is
    // accepted for subtraction alone.
    section.regroup = static_cast<Regrouping>(between(random, 0, subtract_alone ? 4 : 3));
  }
  if (has(section.operations, Operation::multiply)) section.carry = static_cast<Carrying>(between(random, 0, 2));
  // Remainders need whole numbers, so a section with decimal places skips this draw.
  if (has(section.operations, Operation::divide)) section.remainders = section.places == 0 && between(random, 0, 1);
  if (multiplies) section.squared_paper = between(random, 0, 1);
  return section;
}

Description random_description(std::mt19937_64& random, int largest_digits) {
  Description description;
  description.title = "Practice";
  description.size = between(random, 0, 1) ? PrintSize::large : PrintSize::normal;
  const int sections = between(random, 1, 3);
  for (int i = 0; i < sections; ++i) {
    std::vector<Operation> operations;
    for (const Operation operation : frame::kOperations) {
      if (between(random, 0, 2) == 0) operations.push_back(operation);
    }
    if (operations.empty()) operations.push_back(frame::kOperations[between(random, 0, 3)]);
    std::shuffle(operations.begin(), operations.end(), random);
    description.sections.push_back(random_section(random, std::move(operations), largest_digits));
  }
  return description;
}

Description random_drill(std::mt19937_64& random) {
  Description description;
  description.kind = SheetKind::drill;
  description.title = "Facts";
  description.size = between(random, 0, 1) ? PrintSize::large : PrintSize::normal;
  Drill& drill = description.drill;
  drill.pool = between(random, 0, 1) ? FactPool::times : FactPool::bonds;
  const bool times = drill.pool == FactPool::times;
  const int least = times ? 1 : 2;
  const int most = times ? kLargestTable : kLargestTotal;
  // A new Drill comes with tables already set, which would otherwise mix with the ones picked
  // here.
  drill.tables.clear();
  const int chance = between(random, 1, 4);  // one in `chance` of each table: few tables or many
  for (int table = least; table <= most; ++table) {
    if (between(random, 1, chance) == 1) drill.tables.push_back(table);
  }
  if (drill.tables.empty()) drill.tables.push_back(between(random, least, most));
  const int largest = times ? kLargestFact : kLargestTotal;
  drill.low = between(random, 0, largest);
  drill.high = between(random, 0, largest);
  if (drill.low > drill.high) std::swap(drill.low, drill.high);
  // Comes after the swap; lowering the low end to 0 cannot turn the range upside down.
  if (between(random, 0, 2) == 0) drill.low = 0;
  if (!times) drill.form = between(random, 0, 1) ? BondForm::missing : BondForm::subtract;
  drill.order = between(random, 0, 2) == 0 ? DrillOrder::cycle : DrillOrder::once;
  drill.problems = kDrillSizes[between(random, 0, 4)];
  // Quotas are refused with cycling. Shuffling, cutting to at most four and sorting again picks
  // random tables while keeping the increasing order that quotas must have.
  if (drill.order == DrillOrder::once && between(random, 0, 1) == 0) {
    std::vector<int> tables = drill.tables;
    std::shuffle(tables.begin(), tables.end(), random);
    tables.resize(std::min<std::size_t>(tables.size(), static_cast<std::size_t>(between(random, 1, 4))));
    std::sort(tables.begin(), tables.end());
    int left = drill.problems;
    for (const int table : tables) {
      // The cap at `left` keeps the quotas within the sheet. When nothing is left the inner max
      // still gives a valid range, 1 to 1, and the 1 drawn exceeds 0 and ends the loop.
      const int facts = between(random, 1, std::max(1, std::min(left, 8)));
      if (facts > left) break;
      drill.quotas.push_back(Quota{table, facts});
      left -= facts;
    }
  }
  drill.instruction = between(random, 0, 1) ? "Beat your time." : "";
  return description;
}

}  // namespace sumforge::practice::testing
