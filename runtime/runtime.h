// The run-time services: every way a program touches the screen, keyboard, printer, CDE.DAT, the
// clock and the other programs of the suite.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "runtime/input_conversion.h"
#include "runtime/item_reader.h"
#include "runtime/number_format.h"
#include "runtime/platform.h"
#include "runtime/screen_model.h"

namespace sumforge {

// A failing service: ends the suite with the terminal restored and one line on standard error,
// "PROGRAM: message", and the hint, when there is one, on a line of its own.
class RuntimeFault : public std::runtime_error {
 public:
  explicit RuntimeFault(const std::string& message, std::string hint = {})
      : std::runtime_error(message), hint_(std::move(hint)) {}

  // What the user can do about it; empty when there is nothing to say.
  const std::string& hint() const { return hint_; }

 private:
  std::string hint_;
};

// Platform::open_file found no such file.
class FileNotFound : public RuntimeFault {
 public:
  explicit FileNotFound(std::string_view name) : RuntimeFault("File not found: " + std::string(name)) {}
};

// `text` made safe for one line of a terminal: control bytes (below 32, and 127) appear as escapes
// such as "\n", "\t" and "\x1b", and a backslash as "\\".
std::string printable(std::string_view text);

// A seed for the random draws as a user writes it: a whole number from kLowestSeed to
// kHighestSeed, digits after a minus sign for a negative one, nothing else (no blanks, no "+"). `problem` says what is wrong when there is no seed
// ("is not a whole number", "is out of range (... to ...)").
struct ParsedSeed {
  std::optional<std::int64_t> seed;
  std::string problem;
};
inline constexpr std::int64_t kLowestSeed = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kHighestSeed = std::numeric_limits<std::int64_t>::max();
ParsedSeed parse_seed(std::string_view text);

// The seed the setting SUMFORGE_SEED gives, nullopt when it is unset; a bad value is the
// RuntimeFault "SUMFORGE_SEED PROBLEM: VALUE".
std::optional<std::int64_t> seed_from_setting(const std::optional<std::string>& setting);

// The programs' random draws, each uniform, at least 0 and below 1, from a seed.
class RandomDraws {
 public:
  void seed(std::int64_t seed) { engine_.seed(static_cast<std::uint64_t>(seed)); }
  // The top 53 bits make a double of [0, 1) with every value equally likely.
  double next() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  // Passes over `count` draws as if they were made.
  void skip(unsigned long long count) { engine_.discard(count); }
  // The draw that follows skip(index) after seed(seed), worked out from the few words of the
  // engine's state it depends on rather than the whole state, for one of the first draws.
  static double draw_at(std::int64_t seed, unsigned long long index);

 private:
  std::mt19937_64 engine_;
};

// The user broke off (Ctrl-C) or the suite was told to stop (SIGTERM, SIGHUP).
struct Interrupted {
  int signal_number;
};

// What a program returns: what the suite does next. The suite ends, or the program named
// `program` starts in place of the one that returned (chain_program gives it).
struct [[nodiscard]] Next {
  std::optional<std::string> program;  // none: the suite ends

  static Next done() { return {}; }
};

class Runtime {
 public:
  Runtime(Platform platform, std::string program);

  // Screen.
  void screen_clear();
  // Foreground 0-31 (16-31 blinking), background 0-7, border 0-15 (kept when omitted).
  void screen_colours(int foreground, int background, std::optional<int> border = std::nullopt);
  // Row 1-25, column 1-80; `cursor` false hides the cursor, true shows it, omitted keeps it.
  void screen_locate(int row, int column, std::optional<bool> cursor = std::nullopt);
  // Text at the cursor in the current colours, then the end: stay, zone or line.
  void screen_write(std::string_view text, LineEnd end = LineEnd::line);
  // A number without pattern: its number_text and a blank.
  void screen_write_number(double value, LineEnd end = LineEnd::line);
  void screen_tab(int column);
  const ScreenModel& screen() const { return screen_; }

  // Keyboard.
  // One waiting key as text, or empty text when none is waiting.
  std::string key_poll();
  // Writes the prompt, echoes a line up to RETURN (Backspace edits; input stops at column 80) and
  // ends the line. Integer kind: a whole number in the 16-bit range; real kind: a finite decimal
  // number; blanks around it are allowed and empty input gives 0. Input that does not convert is
  // wiped and asked again with the prompt where it stood.
  InputValue line_input(std::string_view prompt, InputKind kind);

  // Printer: an 80-column line as on the screen; a line ends with bytes 13, 10. Control bytes
  // (12, 27 77, 27 80) pass unchanged.
  void printer_write(std::string_view text, LineEnd end = LineEnd::line);
  void printer_write_number(double value, LineEnd end = LineEnd::line);
  void printer_tab(int column);
  // Where the last finished printed set went, for the user to find it; empty when none was.
  std::string last_printout() const { return services_.last_printout(); }
  // Whether the journal could not be written when the last printed set ended.
  bool last_printout_missed_journal() const { return last_set_missed_journal_; }

  // The printed set for the journal. The printer's bytes from here on belong to the set that
  // `description` describes (everything but its bytes, key offset, destination and time).
  void begin_printed_set(PrintedSet description);
  // The title of the set begun, for printouts that keep one (a PDF's document title).
  void printer_title(std::string_view title) { services_.printer_title(title); }
  // Where the answer key begins: the set's bytes so far are its worksheet part.
  void mark_answer_key();
  // Ends the set begun and hands it over with its bytes, key offset and destination (the one
  // last_printout names); `finished` is false when a fault or a break ended it. None when no set
  // was begun.
  std::optional<PrintedSet> take_printed_set(bool finished);
  // Ends the set begun: when it printed something it goes to the services' journal.
  void end_printed_set(bool finished, std::string_view fault = {});

  // CDE.DAT and other text files, item by item (see ItemReader).
  void file_open_read(std::string_view name);
  bool file_at_end();
  std::string file_read_item();
  void file_close();

  // Random numbers: seeded from seconds since midnight, or from the setting SUMFORGE_SEED.
  void random_seed_from_clock();
  // Seeded as SUMFORGE_SEED=seed seeds them.
  void random_seed(std::int64_t seed);
  // The seed of the last seeding.
  std::int64_t seed() const { return seed_; }
  // Uniform, at least 0 and below 1.
  double random_unit();

  // An empty counting loop of `steps` steps, as a short sleep.
  void pause_steps(long steps);

  // What the program returns to end and have the named one start; the shared block keeps its
  // value. The screen is shown first, as the next program starts on it.
  Next chain_program(std::string_view program);
  std::int16_t& shared_block() { return shared_block_; }

  // The running program's name, which error reports carry.
  std::string_view program() const { return program_; }
  // Used by the driver when it starts the next program: the program starts as a fresh one would,
  // with no file open and the cursor shown, on the screen the last one left.
  void set_program(std::string program);

 private:
  void flush_screen();
  std::string wait_key();
  void require(bool ok);
  void send_to_printer(std::string_view bytes);

  Display& display_;
  Services& services_;
  std::string program_;
  ScreenModel screen_;
  std::uint64_t shown_version_ = ~std::uint64_t{0};
  int printer_column_ = 1;
  std::unique_ptr<ItemReader> file_;
  RandomDraws random_;
  std::int64_t seed_ = 0;
  std::optional<PrintedSet> printed_set_;
  std::optional<std::size_t> key_offset_;
  bool last_set_missed_journal_ = false;
  std::int16_t shared_block_ = 0;
};

// The owner line: the last item of CDE.DAT, which every program reads at its start.
std::string read_owner_line(Runtime& runtime);

// A program of the suite, started by name.
struct ProgramEntry {
  std::string name;
  std::function<Next(Runtime&)> run;
};

// Runs the programs of `programs`, starting at `first`, each started by the one before, until one
// returns Next::done(). Every way out restores the terminal; a fault writes "PROGRAM: message" to
// `errors`. Returns the exit status: 0, 1 after a fault, 128 + the signal's number after an
// interruption.
int run_suite(std::span<const ProgramEntry> programs, std::string_view first, Platform platform, std::ostream& errors);

}  // namespace sumforge
