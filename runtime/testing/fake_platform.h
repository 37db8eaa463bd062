// An in-memory machine for running whole programs inside a test, cut as the seam is: a display of
// scripted keys that records the screen and the pauses, and services with a printer that keeps its
// bytes, in-memory files, a fixed clock and settings, and fault switches.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/platform.h"
#include "runtime/runtime.h"

namespace sumforge::testing {

// Key texts for scripts.
inline const std::string kReturn = "\r";
inline const std::string kBackspace = "\b";
inline const std::string kEscape = "\x1b";
inline const std::string kF5 = std::string("\0?", 2);

// A display with a queue of scripted keys: what the programs showed and how they paused.
class FakeDisplay : public Display {
 public:
  // Queues keys: every character of `typed` is one key ("\r" for RETURN).
  void type(std::string_view typed);
  // Queues one key text as it is (for function keys and the like).
  void press(std::string key);
  // Makes one poll find no key waiting.
  void no_key();
  bool keys_left() const { return !keys_.empty(); }

  // Display. When the keys run out, read_key throws RuntimeFault("End of keyboard input").
  void show(const ScreenModel& screen) override;
  std::optional<std::string> read_key() override;
  void pause(long steps) override;
  void restore_terminal() override { ++restores; }

  ScreenModel screen;        // the screen as last shown
  int shows = 0;
  int restores = 0;
  std::vector<long> pauses;  // steps of each pause, in order

 private:
  std::deque<std::optional<std::string>> keys_;
};

// Services in memory: a printer that keeps its bytes, files by name (CDE.DAT with an owner line to
// begin with), a fixed clock and settings, a journal that keeps every set, and fault switches.
class FakeServices : public Services {
 public:
  FakeServices();

  // Services.
  void program_started(std::string_view program) override;
  void printer_send(std::string_view bytes) override;
  void printer_end_job() override;
  std::string last_printout() const override { return last_printout_; }
  bool journal_set(const PrintedSet& set) override;
  std::unique_ptr<ByteSource> open_file(std::string_view name) override;
  int seconds_since_midnight() override { return seconds; }
  std::optional<std::string> setting(std::string_view name) override;

  // What the programs did, and switches that tests set.
  std::map<std::string, std::string, std::less<>> files;  // by exact name
  std::map<std::string, std::string, std::less<>> settings;
  int seconds = 3600;
  std::string printed;                             // every byte sent to the printer
  std::optional<std::size_t> printer_fails_after;  // a printer fault once this many bytes are out
  std::vector<std::string> programs_started;       // as the driver announced them, in order
  int end_jobs = 0;
  std::string printer_name = "PRINTER";  // what last_printout names once a set has printed
  std::string last_printout_;
  std::vector<PrintedSet> journaled;  // every set handed to the journal, in order
  bool journal_fails = false;         // the journal takes nothing
};

// The whole in-memory machine: the fake display and the fake services in one, as most tests want.
class FakePlatform : public FakeDisplay, public FakeServices {
 public:
  // Its two halves as the machine the run-time services and the driver take.
  operator Platform() { return {*this, *this}; }
};

// A program run in-process with the fake: the programs of the table run as the suite's driver runs
// them, and the run stops at the first program named in `stop_at` (recorded, not run).
struct SuiteRun {
  int status = 0;
  std::string errors;
  std::vector<std::string> started;  // programs started by name, in order
  std::string stopped_at;            // the program the run stopped at, if any
  std::int16_t shared_block = 0;     // the shared block at that start
};

SuiteRun run_program(FakePlatform& platform, std::span<const ProgramEntry> programs, std::string_view program,
                     std::vector<std::string> stop_at = {"MENU"});

// `program` alone, run with `typed` as its keys (see FakePlatform::type), stopping at whichever of
// the suite's other programs it starts.
SuiteRun run_typed(FakePlatform& platform, const ProgramEntry& program, std::string_view typed);

}  // namespace sumforge::testing
