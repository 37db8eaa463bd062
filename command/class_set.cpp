/*
 * Turns one order for worksheets into a run of different sheets, and those into printer bytes, a
 * document title and journal records. The order's values pick the worksheet program, whose rules
 * refusal() applies; make_class_set does not repeat those checks, so an order is to pass refusal()
 * first. The sheets then go to the stream, title and journal functions, which keep their order.
 * Seeds and sheet numbers travel with the printed bytes, so a record can be tied to its sheet
 * later.
 */
#include "command/class_set.h"

#include <ctime>
#include <limits>
#include <memory>
#include <set>

#include "command/printed_part.h"
#include "ptaddsub/ptaddsub.h"
#include "ptmuldiv/ptmuldiv.h"
#include "runtime/real/file_source.h"
#include "runtime/real/real_platform.h"
#include "runtime/runtime.h"
#include "whole/whole.h"

namespace sumforge {
namespace {


// A range of one value is written as that value alone: {0, 0} gives "0", {2, 4} gives "2 to 4".
std::string range_text(frame::Range range) {
  return range.low == range.high ? std::to_string(range.low)
                                 : std::to_string(range.low) + " to " + std::to_string(range.high);
}

// Appends a part for a printer in `pitch`, and follows the pitch the part leaves it in.
void append_part(std::string& stream, Pitch& pitch, const frame::HeadlessSet& set, SetPart part) {
  // `pitch` is the printer's state before this part and becomes its state after it, so parts must
  // be appended in the order they print.
  const std::string bytes = printed_part(set.bytes, set.key_offset, part, pitch);
  pitch = pitch_after(bytes, pitch);
  stream += bytes;
}

}  // namespace

const frame::WorksheetProgram& program_for(const ClassSetOrder& order) {
  if (!order.decimals) return whole::description();
  const frame::Operation operation = order.parameters.operation;
  if (operation == frame::Operation::multiply || operation == frame::Operation::divide) {
    return ptmuldiv::description();
  }
  return ptaddsub::description();
}

std::optional<OrderRefusal> refusal(const ClassSetOrder& order) {
  const frame::WorksheetParameters& parameters = order.parameters;
  const frame::ParameterRules& rules = program_for(order).rules;
  if (!frame::kFirstDigits.holds(parameters.first_digits)) {
    return OrderRefusal{OrderField::first_digits, range_text(frame::kFirstDigits)};
  }
  // The second number's range depends on the first number's digits, so those are checked before
  // the rules are asked.
  const frame::Range second = rules.second_digits(parameters.first_digits, parameters.operation);
  if (!second.holds(parameters.second_digits)) return OrderRefusal{OrderField::second_digits, range_text(second)};
  const frame::Range places = order.decimals ? rules.decimal_places(parameters.first_digits, parameters.operation)
                                             : frame::Range{0, 0};
  if (!places.holds(parameters.decimal_places)) return OrderRefusal{OrderField::decimal_places, range_text(places)};
  if (!frame::is_problem_count(parameters.problem_count)) {
    return OrderRefusal{OrderField::problem_count, "a multiple of 3 from 3 to 99"};
  }
  if (!kCopies.holds(order.copies)) return OrderRefusal{OrderField::copies, range_text(kCopies)};
  return std::nullopt;
}

std::vector<ClassSetSheet> make_class_set(const ClassSetOrder& order) {
  const frame::WorksheetProgram& program = program_for(order);
  std::vector<ClassSetSheet> sheets;
  std::set<int> sheet_numbers;
  std::int64_t seed = order.seed;
  while (sheets.size() < static_cast<std::size_t>(order.copies)) {
    frame::HeadlessSet set = frame::print_headless(program, order.parameters, order.owner_heading, seed);
    // insert() reports false for a sheet number already taken, and then the seed is passed over.
    // From seed 10, if 11 repeats the number of 10, three copies come from 10, 12 and 13.
    if (sheet_numbers.insert(set.sheet_number).second) sheets.push_back({seed, std::move(set)});
    // Leaves before the seed moves on, so a last set made from the largest seed is still returned
    // instead of throwing.
    if (sheets.size() == static_cast<std::size_t>(order.copies)) break;
    // Adding one to the largest value would overflow a signed integer, which C++ leaves undefined.
    if (seed == std::numeric_limits<std::int64_t>::max()) {
      throw RuntimeFault("No seed after " + std::to_string(seed) + " for set " + std::to_string(sheets.size() + 1));
    }
    ++seed;
  }
  return sheets;
}

ClassSetStreams class_set_streams(const std::vector<ClassSetSheet>& sheets, bool keys_apart) {
  ClassSetStreams streams;
  Pitch worksheet_pitch = Pitch::pica;
  for (const ClassSetSheet& sheet : sheets) append_part(streams.worksheets, worksheet_pitch, sheet.set, SetPart::worksheet);
  // Unless the keys are apart, this is another name for the worksheet stream, so the loop below
  // appends the keys behind the worksheets.
  std::string& keys = keys_apart ? streams.keys : streams.worksheets;
  // Keys in the same stream carry on in the pitch the last worksheet left; a stream of their own
  // starts in pica.
  Pitch key_pitch = keys_apart ? Pitch::pica : worksheet_pitch;
  if (keys_apart) streams.worksheets += back_to_pica(worksheet_pitch);
  for (const ClassSetSheet& sheet : sheets) append_part(keys, key_pitch, sheet.set, SetPart::key);
  keys += back_to_pica(key_pitch);
  return streams;
}

std::string class_set_title(const ClassSetOrder& order, const std::vector<ClassSetSheet>& sheets,
                            std::string_view label) {
  std::vector<int> numbers;
  for (const ClassSetSheet& sheet : sheets) numbers.push_back(sheet.set.sheet_number);
  return frame::document_title(program_for(order), order.parameters.operation, numbers, label);
}

std::int64_t clock_seed() { return local_seconds_since_midnight(); }

std::string owner_heading_here() {
  std::unique_ptr<ByteSource> source;
  try {
    source = open_file_ignoring_case(".", "CDE.DAT");
  } catch (const FileNotFound&) {
    return {};
  }
  ItemReader reader(std::move(source));
  std::string owner_line;
  while (!reader.at_end()) owner_line = reader.read_item();
  return frame::owner_heading(owner_line);
}

void journal_class_set(Journal& journal, const ClassSetOrder& order, const std::vector<ClassSetSheet>& sheets,
                       const std::string& destination) {
  const frame::WorksheetProgram& program = program_for(order);
  std::vector<PrintedSet> sets;
  for (const ClassSetSheet& sheet : sheets) {
    // The reference holds only until the next emplace_back may move the elements, so the record is
    // filled within this round.
    PrintedSet& set = sets.emplace_back();
    set.time = std::time(nullptr);
    set.program = std::string(program.name);
    set.operation = std::string(frame::operation_name(order.parameters.operation));
    set.first_digits = order.parameters.first_digits;
    set.second_digits = order.parameters.second_digits;
    set.places = order.parameters.decimal_places;
    set.problems = order.parameters.problem_count;
    set.seed = sheet.seed;
    set.sheet = sheet.set.sheet_number;
    set.owner = order.owner_heading;
    set.destination = destination;
    set.printed = sheet.set.bytes;
    set.key_offset = sheet.set.key_offset;
    set.teacher = order.teacher;
  }
  journal.add_all(sets);
}

const frame::WorksheetProgram* worksheet_program_named(std::string_view name) {
  for (const frame::WorksheetProgram* program : {&whole::description(), &ptaddsub::description(), &ptmuldiv::description()}) {
    if (program->name == name) return program;
  }
  return nullptr;
}

}  // namespace sumforge
