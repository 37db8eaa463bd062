#include "service/class_set.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <unordered_set>
#include <utility>

#include "service/printed_part.h"
#include "runtime/real/file_source.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

// Appends a part for a printer in `pitch`, and follows the pitch the part leaves it in.
void send_part(const StreamPieces& send, bool key_stream, Pitch& pitch, const frame::HeadlessSet& set, SetPart part) {
  const std::string bytes = printed_part(set.bytes, set.key_offset, part, pitch);
  pitch = pitch_after(bytes, pitch);
  send(key_stream, bytes);
}

}  // namespace

std::vector<ClassSetSheet> make_class_set(const ClassSetOrder& order) {
  const frame::WorksheetProgram& program = program_for(order);
  std::vector<ClassSetSheet> sheets;
  std::set<int> sheet_numbers;
  std::int64_t seed = order.seed.value_or(0);
  while (sheets.size() < static_cast<std::size_t>(order.copies)) {
    frame::HeadlessSet set = frame::print_headless(program, order.parameters, order.owner_heading, seed);
    // A set is printed before its number is compared, so a repeated number costs a whole print. If
    // seeds 5 and 6 give the same number, 5 is kept, 6 is dropped and 7 is tried next.
    if (sheet_numbers.insert(set.sheet_number).second) sheets.push_back({seed, std::move(set)});
    // Leaving before the seed moves on lets the largest possible seed still fill the last place
    // instead of throwing.
    if (sheets.size() == static_cast<std::size_t>(order.copies)) break;
    // One more step from here would overflow a signed integer, which is undefined behaviour.
    if (seed == std::numeric_limits<std::int64_t>::max()) {
      throw RuntimeFault("No seed after " + std::to_string(seed) + " for set " + std::to_string(sheets.size() + 1));
    }
    ++seed;
  }
  return sheets;
}

// Makes one sheet for each seed and looks at neither order.copies nor repeated sheet numbers;
// different numbers are up to whoever chose the seeds.
std::vector<ClassSetSheet> make_class_set(const ClassSetOrder& order, std::span<const std::int64_t> seeds) {
  const frame::WorksheetProgram& program = program_for(order);
  std::vector<ClassSetSheet> sheets;
  for (std::int64_t seed : seeds) {
    sheets.push_back({seed, frame::print_headless(program, order.parameters, order.owner_heading, seed)});
  }
  return sheets;
}

std::int64_t random_fresh_start() {
  std::random_device source;
  // Room above the start for the seeds one class set may look at.
  std::uniform_int_distribution<std::int64_t> start(kFreshSeedsLow, kFreshSeedsHigh - 100'000'000);
  return start(source);
}

namespace {

// fresh_seeds' choice, reading the journal as it is.
// A few hundred fresh seeds, and on while they give too few sheet numbers.
std::size_t seeds_looked_at(std::size_t copies) { return 256 + 8 * copies; }

std::vector<ReservedSeed> choose_fresh_seeds(const ClassSetOrder& order, Journal* journal, const SeedsAhead& ahead) {
  const std::int64_t start = ahead.start;
  constexpr int kSheetNumbers = 1000;
  const frame::WorksheetProgram& program = program_for(order);
  const std::size_t copies = static_cast<std::size_t>(std::max(order.copies, 0));
  // The ID of each sheet number's newest set; 0 for one never printed.
  std::array<std::int64_t, kSheetNumbers> last_used{};
  if (journal) {
    for (const auto& [sheet, id] : journal->sheets_last_used()) {
      if (sheet >= 0 && sheet < kSheetNumbers) last_used[static_cast<std::size_t>(sheet)] = id;
    }
  }
  struct Found {
    int sheet;
    std::int64_t seed;  // the first fresh one that gives it
  };
  std::vector<Found> found;
  std::array<bool, kSheetNumbers> seen{};
  const std::size_t looked_at = seeds_looked_at(copies);
  std::size_t fresh = 0;
  auto enough = [&] { return fresh >= looked_at && found.size() >= copies; };
  constexpr std::int64_t kStep = 1024;
  for (std::int64_t from = start; !enough(); from += kStep) {
    if (from > kFreshSeedsHigh - kStep) {
      throw RuntimeFault("No fresh seed after " + std::to_string(from) + " for set " + std::to_string(found.size() + 1));
    }
    const std::int64_t to = from + kStep - 1;
    std::unordered_set<std::int64_t> printed;
    if (journal) {
      for (std::int64_t seed : journal->seeds_printed(from, to)) printed.insert(seed);
    }
    for (std::int64_t seed = from; seed <= to && !enough(); ++seed) {
      if (printed.contains(seed)) continue;
      ++fresh;
      const auto index = static_cast<std::uint64_t>(seed - start);
      const int sheet = index < ahead.sheets.size() ? ahead.sheets[index] : frame::sheet_number_of(program, seed);
      if (!std::exchange(seen[static_cast<std::size_t>(sheet)], true)) found.push_back({sheet, seed});
    }
  }
  // Never used first, then the longest unused; of equals, the one found first.
  std::stable_sort(found.begin(), found.end(), [&last_used](const Found& one, const Found& other) {
    return last_used[static_cast<std::size_t>(one.sheet)] < last_used[static_cast<std::size_t>(other.sheet)];
  });
  std::vector<ReservedSeed> seeds;
  for (std::size_t index = 0; index < copies; ++index) seeds.push_back({found[index].seed, found[index].sheet});
  return seeds;
}

}  // namespace

std::vector<std::int64_t> fresh_seeds(const ClassSetOrder& order, Journal* journal, std::int64_t start) {
  return fresh_seeds(order, journal, seeds_ahead(order, start));
}

SeedsAhead seeds_ahead(const ClassSetOrder& order, std::int64_t start) {
  const frame::WorksheetProgram& program = program_for(order);
  SeedsAhead ahead{.start = start, .sheets = {}};
  // The seeds printed or reserved are skipped: a few more than the choice takes, for them.
  const std::size_t count = seeds_looked_at(static_cast<std::size_t>(std::max(order.copies, 0))) + 32;
  for (std::size_t index = 0; index < count; ++index) {
    ahead.sheets.push_back(frame::sheet_number_of(program, start + static_cast<std::int64_t>(index)));
  }
  return ahead;
}

std::vector<std::int64_t> fresh_seeds(const ClassSetOrder& order, Journal* journal, const SeedsAhead& ahead) {
  if (journal) return journal->reserve_seeds([&] { return choose_fresh_seeds(order, journal, ahead); });
  std::vector<std::int64_t> seeds;
  for (const ReservedSeed& seed : choose_fresh_seeds(order, nullptr, ahead)) seeds.push_back(seed.seed);
  return seeds;
}

void send_class_set_streams(const std::vector<ClassSetSheet>& sheets, bool keys_apart, const StreamPieces& send) {
  Pitch worksheet_pitch = Pitch::pica;
  for (const ClassSetSheet& sheet : sheets) send_part(send, false, worksheet_pitch, sheet.set, SetPart::worksheet);
  Pitch key_pitch = keys_apart ? Pitch::pica : worksheet_pitch;
  if (keys_apart) send(false, back_to_pica(worksheet_pitch));
  for (const ClassSetSheet& sheet : sheets) send_part(send, keys_apart, key_pitch, sheet.set, SetPart::key);
  send(keys_apart, back_to_pica(key_pitch));
}

ClassSetStreams class_set_streams(const std::vector<ClassSetSheet>& sheets, bool keys_apart) {
  ClassSetStreams streams;
  send_class_set_streams(sheets, keys_apart, [&streams](bool key_stream, std::string_view bytes) {
    (key_stream ? streams.keys : streams.worksheets) += bytes;
  });
  return streams;
}

std::string class_set_title(const ClassSetOrder& order, const std::vector<ClassSetSheet>& sheets,
                            std::string_view label) {
  std::vector<int> numbers;
  for (const ClassSetSheet& sheet : sheets) numbers.push_back(sheet.set.sheet_number);
  return frame::document_title(program_for(order), order.parameters.operation, numbers, label);
}

std::string reprinted_title(const PrintedSet& set, bool key) {
  const frame::WorksheetProgram* program = catalogue::worksheet_program_named(set.program);
  if (!program) return {};
  const int sheet[] = {set.sheet};
  return frame::document_title(*program, set.parameters.operation, sheet, key ? "ANSWER KEY" : "");
}

std::string owner_heading_here() {
  std::unique_ptr<ByteSource> source;
  try {
    source = open_file_ignoring_case(".", "CDE.DAT");
  } catch (const FileNotFound&) {
    return {};
  }
  ItemReader reader(std::move(source));
  // Each item read replaces the one before, so the last item in the file is the owner line; a file
  // without items gives an empty one.
  std::string owner_line;
  while (!reader.at_end()) owner_line = reader.read_item();
  return frame::owner_heading(owner_line);
}

void journal_class_set(Journal& journal, const ClassSetOrder& order, const std::vector<ClassSetSheet>& sheets,
                       const std::string& destination) {
  const frame::WorksheetProgram& program = program_for(order);
  journal.add_all(
      sheets.size(),
      [&](std::size_t index) {
        const ClassSetSheet& sheet = sheets[index];
        PrintedSet set;
        set.time = std::time(nullptr);
        set.program = std::string(program.name);
        set.parameters = order.parameters;
        set.seed = sheet.seed;
        set.sheet = sheet.set.sheet_number;
        set.owner = order.owner_heading;
        set.destination = destination;
        set.printed = sheet.set.bytes;
        set.key_offset = sheet.set.key_offset;
        set.teacher = order.teacher;
        return set;
      },
      order.paper);
}

}  // namespace sumforge
