#include "runtime/runtime.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ostream>
#include <utility>

namespace sumforge {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool is_typed_character(const std::string& key) {
  return key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32 && key[0] != 127;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string shown;
  for (char character : text) {
    auto byte = static_cast<unsigned char>(character);
    if (character == '\\') {
      shown += "\\\\";
    } else if (character == '\n') {
      shown += "\\n";
    } else if (character == '\r') {
      shown += "\\r";
    } else if (character == '\t') {
      shown += "\\t";
    } else if (byte < 32 || byte == 127) {
      shown += {'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 15]};
    } else {
      shown += character;
    }
  }
  return shown;
}

Runtime::Runtime(Platform platform, std::string program)
    : display_(platform.display), services_(platform.services), program_(std::move(program)) {}

void Runtime::set_program(std::string program) {
  program_ = std::move(program);
  file_.reset();
  screen_.locate(screen_.cursor_row(), std::min(screen_.cursor_column(), kScreenColumns), true);
}

void Runtime::require(bool ok) {
  if (!ok) throw RuntimeFault("Illegal function call");
}

void Runtime::flush_screen() {
  if (screen_.version() == shown_version_) return;
  display_.show(screen_);
  shown_version_ = screen_.version();
}

void Runtime::screen_clear() { screen_.clear(); }

void Runtime::screen_colours(int foreground, int background, std::optional<int> border) {
  require(screen_.set_colours(foreground, background, border));
}

void Runtime::screen_locate(int row, int column, std::optional<bool> cursor) {
  require(screen_.locate(row, column, cursor));
}

void Runtime::screen_write(std::string_view text, LineEnd end) { screen_.write(text, end); }

void Runtime::screen_write_number(double value, LineEnd end) { screen_.write(number_text(value) + " ", end); }

void Runtime::screen_tab(int column) { require(screen_.tab(column)); }

std::string Runtime::key_poll() {
  flush_screen();
  return display_.read_key().value_or(std::string());
}

std::string Runtime::wait_key() {
  flush_screen();
  for (;;) {
    if (auto key = display_.read_key()) return *key;
  }
}

InputValue Runtime::line_input(std::string_view prompt, InputKind kind) {
  // After a full line the input starts on the next row: taking that move now leaves room to type
  // and gives the place to ask again at.
  if (screen_.cursor_column() > kScreenColumns) screen_.end_line();
  int row = screen_.cursor_row();
  int column = screen_.cursor_column();
  for (;;) {
    screen_.write(prompt, LineEnd::stay);
    std::string typed;
    for (std::string key = wait_key(); key != "\r"; key = wait_key()) {
      if (key == "\b") {
        if (!typed.empty()) {
          typed.pop_back();
          screen_.erase_left();
        }
      } else if (key == "\x1b") {
        for (; !typed.empty(); typed.pop_back()) screen_.erase_left();
      } else if (is_typed_character(key) && screen_.cursor_column() <= kScreenColumns) {
        screen_.write(key, LineEnd::stay);
        typed += key;
      }
    }
    bool scrolls = screen_.cursor_row() == kScreenRows;
    screen_.end_line();
    if (auto value = convert_input(typed, kind)) return *value;
    // Asked again in place: the prompt row moved up if ending the line scrolled the screen.
    if (scrolls && row > 1) --row;
    screen_.locate(row, column, std::nullopt);
    screen_.write(std::string(prompt.size() + typed.size(), ' '), LineEnd::stay);
    screen_.locate(row, column, std::nullopt);
  }
}

void Runtime::printer_write(std::string_view text, LineEnd end) {
  flush_screen();
  std::string bytes;
  for (char character : text) {
    if (printer_column_ > kScreenColumns) {
      bytes += "\r\n";
      printer_column_ = 1;
    }
    bytes += character;
    ++printer_column_;
  }
  int zone = end == LineEnd::zone ? next_zone_column(printer_column_) : 0;
  if (end == LineEnd::line || (end == LineEnd::zone && zone == 0)) {
    bytes += "\r\n";
    printer_column_ = 1;
  } else if (end == LineEnd::zone) {
    bytes.append(static_cast<std::size_t>(zone - printer_column_), ' ');
    printer_column_ = zone;
  }
  send_to_printer(bytes);
}

void Runtime::printer_write_number(double value, LineEnd end) { printer_write(number_text(value) + " ", end); }

void Runtime::printer_tab(int column) {
  require(column >= 1 && column <= kScreenColumns);
  std::string bytes;
  if (column < printer_column_) {
    bytes += "\r\n";
    printer_column_ = 1;
  }
  bytes.append(static_cast<std::size_t>(column - printer_column_), ' ');
  printer_column_ = column;
  if (!bytes.empty()) send_to_printer(bytes);
}

void Runtime::send_to_printer(std::string_view bytes) {
  services_.printer_send(bytes);
  // Only what the printer took belongs to the set: a fault leaves the bytes sent before it.
  if (printed_set_) printed_set_->printed.append(bytes);
}

void Runtime::begin_printed_set(PrintedSet description) {
  printed_set_ = std::move(description);
  printed_set_->printed.clear();
  key_offset_.reset();
}

void Runtime::mark_answer_key() {
  if (printed_set_) key_offset_ = printed_set_->printed.size();
}

std::optional<PrintedSet> Runtime::take_printed_set(bool finished) {
  std::optional<PrintedSet> set = std::exchange(printed_set_, std::nullopt);
  if (set) {
    set->key_offset = key_offset_.value_or(set->printed.size());
    set->destination = services_.last_printout();
    set->finished = finished;
  }
  return set;
}

void Runtime::end_printed_set(bool finished, std::string_view fault) {
  std::optional<PrintedSet> set = take_printed_set(finished);
  if (set) set->fault = fault;
  if (set && !set->printed.empty()) last_set_missed_journal_ = !services_.journal_set(*set);
}

void Runtime::file_open_read(std::string_view name) {
  if (file_) throw RuntimeFault("File already open");
  file_ = std::make_unique<ItemReader>(services_.open_file(name));
}

bool Runtime::file_at_end() {
  if (!file_) throw RuntimeFault("Bad file number");
  return file_->at_end();
}

std::string Runtime::file_read_item() {
  if (!file_) throw RuntimeFault("Bad file number");
  if (file_->at_end()) throw RuntimeFault("Input past end");
  return file_->read_item();
}

void Runtime::file_close() { file_.reset(); }

ParsedSeed parse_seed(std::string_view text) {
  // One rule wherever a seed is given: digits, after a minus sign for a negative seed; no blanks,
  // no plus sign.
  std::string_view digits = text;
  std::int64_t value = 0;
  auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || result.ptr != digits.data() + digits.size()) return {std::nullopt, "is not a whole number"};
  if (result.ec == std::errc::result_out_of_range) {
    return {std::nullopt,
            "is out of range (" + std::to_string(kLowestSeed) + " to " + std::to_string(kHighestSeed) + ")"};
  }
  if (result.ec != std::errc()) return {std::nullopt, "is not a whole number"};
  return {value, {}};
}

std::optional<std::int64_t> seed_from_setting(const std::optional<std::string>& setting) {
  if (!setting) return std::nullopt;
  ParsedSeed parsed = parse_seed(*setting);
  if (!parsed.seed) throw RuntimeFault("SUMFORGE_SEED " + parsed.problem + ": " + *setting);
  return parsed.seed;
}

void Runtime::random_seed_from_clock() {
  std::int64_t seed = services_.seconds_since_midnight();
  if (auto chosen = seed_from_setting(services_.setting("SUMFORGE_SEED"))) seed = *chosen;
  random_seed(seed);
}

void Runtime::random_seed(std::int64_t seed) {
  seed_ = seed;
  random_.seed(seed);
}

double Runtime::random_unit() { return random_.next(); }

void Runtime::pause_steps(long steps) {
  flush_screen();
  if (steps > 0) display_.pause(steps);
}

Next Runtime::chain_program(std::string_view program) {
  flush_screen();
  return {std::string(program)};
}

std::string read_owner_line(Runtime& runtime) {
  std::string owner_line;
  try {
    runtime.file_open_read("CDE.DAT");
  } catch (const FileNotFound& missing) {
    throw RuntimeFault(missing.what(), "Make one with: sumforge setup \"Your school\"");
  }
  while (!runtime.file_at_end()) owner_line = runtime.file_read_item();
  runtime.file_close();
  return owner_line;
}

namespace {

using Engine = std::mt19937_64;
constexpr std::size_t kStateWords = Engine::state_size;

// Word `at` of the engine's endless sequence of state words: the seeded ones first, each later one
// from three before it, as the engine's twist makes them.
std::uint64_t state_word(const std::array<std::uint64_t, kStateWords>& seeded, std::size_t at) {
  if (at < kStateWords) return seeded[at];
  constexpr std::uint64_t kLowerMask = (std::uint64_t{1} << Engine::mask_bits) - 1;
  const std::uint64_t joined =
      (state_word(seeded, at - kStateWords) & ~kLowerMask) | (state_word(seeded, at - kStateWords + 1) & kLowerMask);
  return state_word(seeded, at - kStateWords + Engine::shift_size) ^ (joined >> 1) ^
         ((joined & 1) != 0 ? Engine::xor_mask : 0);
}

}  // namespace

double RandomDraws::draw_at(std::int64_t seed, unsigned long long index) {
  // Beyond the first run of words a draw depends on ever more of them.
  if (index >= kStateWords) {
    RandomDraws draws;
    draws.seed(seed);
    draws.skip(index);
    return draws.next();
  }
  // The draw's word depends on seeded words up to index + shift_size at most.
  std::array<std::uint64_t, kStateWords> seeded;
  const std::size_t needed = std::min<std::size_t>(kStateWords, index + Engine::shift_size + 1);
  seeded[0] = static_cast<std::uint64_t>(seed);
  for (std::size_t i = 1; i < needed; ++i) {
    seeded[i] = Engine::initialization_multiplier * (seeded[i - 1] ^ (seeded[i - 1] >> (Engine::word_size - 2))) + i;
  }
  std::uint64_t word = state_word(seeded, kStateWords + index);
  word ^= (word >> Engine::tempering_u) & Engine::tempering_d;
  word ^= (word << Engine::tempering_s) & Engine::tempering_b;
  word ^= (word << Engine::tempering_t) & Engine::tempering_c;
  word ^= word >> Engine::tempering_l;
  return static_cast<double>(word >> 11) * 0x1.0p-53;
}

namespace {

// The running program's printed set. What was printed before a fault is kept: the set is ended on
// every way out, but only once, so that a set already ended (or that failed to end) is not ended
// again. It goes to the journal once its printing has ended, however that went; an unfinished set
// keeps the fault that ended it, which names where it was going.
class RunningSet {
 public:
  RunningSet(Runtime& runtime, Services& services) : runtime_(runtime), services_(services) {}

  void begin() { open_ = true; }

  // Ends the printer's job and hands the set to the journal. Throws the job's fault, after the
  // set has gone to the journal as unfinished.
  void end(bool finished, std::string_view fault = {}) {
    open_ = false;
    try {
      services_.printer_end_job();
    } catch (const RuntimeFault& end_fault) {
      runtime_.end_printed_set(false, fault.empty() ? std::string_view(end_fault.what()) : fault);
      throw;
    }
    runtime_.end_printed_set(finished, fault);
  }

  // The end after a fault or a break, when the set is still open: the way out goes on whatever
  // the end meets.
  void end_on_the_way_out(std::string_view fault) {
    if (!open_) return;
    try {
      end(false, fault);
    } catch (const RuntimeFault&) {
    } catch (const Interrupted&) {
    }
  }

 private:
  Runtime& runtime_;
  Services& services_;
  bool open_ = false;
};

}  // namespace

int run_suite(std::span<const ProgramEntry> programs, std::string_view first, Platform platform,
              std::ostream& errors) {
  Runtime runtime(platform, std::string(first));
  RunningSet set(runtime, platform.services);
  auto leave = [&](std::string_view fault) {
    set.end_on_the_way_out(fault);
    platform.display.restore_terminal();
  };
  auto report = [&](std::string_view message, const std::string& hint = {}) {
    leave(message);
    errors << runtime.program() << ": " << printable(message) << std::endl;
    if (!hint.empty()) errors << hint << std::endl;
    return 1;
  };
  try {
    for (Next next{std::string(first)}; next.program;) {
      const auto entry = std::ranges::find(programs, *next.program, &ProgramEntry::name);
      // Reported as it is: a name may hold a NUL byte, which an exception's message would cut.
      if (entry == programs.end()) return report("Program not found: " + *next.program);
      runtime.set_program(entry->name);
      set.begin();
      platform.services.program_started(entry->name);
      next = entry->run(runtime);
      set.end(true);
    }
  } catch (const RuntimeFault& fault) {
    return report(fault.what(), fault.hint());
  } catch (const Interrupted& interrupted) {
    leave("broken off by signal " + std::to_string(interrupted.signal_number));
    return 128 + interrupted.signal_number;
  } catch (const std::exception& failure) {
    return report(failure.what());
  }
  platform.display.restore_terminal();
  return 0;
}

}  // namespace sumforge
