/*
 * Stands in for the display and the services of a real machine, so whole programs can run inside a
 * test. Keys are queued beforehand and taken one per read_key, while screens, pauses, print bytes
 * and journal sets are recorded for the test to inspect. run_program wraps each program so that
 * its start is logged, adds stubs for the programs to stop at, and hands the table to run_suite;
 * run_typed queues the keys and fills in the stop list.
 */
#include "runtime/testing/fake_platform.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace sumforge::testing {
namespace {

class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(char* buffer, std::size_t size) override {
    // At the end of the bytes the count is 0, and it stays 0 on further reads.
    std::size_t count = std::min(size, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return count;
  }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace

FakeServices::FakeServices() { files["CDE.DAT"] = "12345678TEST SCHOOL\r\n"; }

void FakeDisplay::type(std::string_view typed) {
  for (char character : typed) keys_.emplace_back(std::string(1, character));
}

void FakeDisplay::press(std::string key) { keys_.emplace_back(std::move(key)); }

void FakeDisplay::no_key() { keys_.emplace_back(std::nullopt); }

void FakeDisplay::show(const ScreenModel& shown) {
  screen = shown;
  ++shows;
}

std::optional<std::string> FakeDisplay::read_key() {
  // Throwing keeps a program that waits for more keys than the script holds from looping forever;
  // an empty entry in the queue is different and means one poll without a key.
  if (keys_.empty()) throw RuntimeFault("End of keyboard input");
  std::optional<std::string> key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void FakeDisplay::pause(long steps) { pauses.push_back(steps); }

void FakeServices::program_started(std::string_view program) { programs_started.emplace_back(program); }

void FakeServices::printer_send(std::string_view bytes) {
  // With a limit of 10 and 8 bytes printed, a send of 5 keeps 2 and throws. A send that reaches
  // exactly 10 succeeds.
  if (printer_fails_after && printed.size() + bytes.size() > *printer_fails_after) {
    printed.append(bytes.substr(0, *printer_fails_after - printed.size()));
    throw RuntimeFault("Printer fault: device full");
  }
  printed.append(bytes);
}

void FakeServices::printer_end_job() {
  ++end_jobs;
  // The bytes are never reset between jobs, so once something has printed, a later empty job also
  // names the printer.
  if (!printed.empty()) last_printout_ = printer_name;
}

bool FakeServices::journal_set(const PrintedSet& set) {
  // The set is recorded even when the journal is told to fail, so a test can see the attempt.
  journaled.push_back(set);
  return !journal_fails;
}

std::unique_ptr<ByteSource> FakeServices::open_file(std::string_view name) {
  auto found = files.find(name);
  if (found == files.end()) throw FileNotFound(name);
  // The source gets its own copy of the bytes, so later changes to the file map don't reach an
  // open file.
  return std::make_unique<StringSource>(found->second);
}

std::optional<std::string> FakeServices::setting(std::string_view name) {
  auto found = settings.find(name);
  if (found == settings.end()) return std::nullopt;
  return found->second;
}

SuiteRun run_program(FakePlatform& platform, std::span<const ProgramEntry> programs, std::string_view program,
                     std::vector<std::string> stop_at) {
  SuiteRun run;
  std::vector<ProgramEntry> table;
  for (const ProgramEntry& entry : programs) {
    // A name in the stop list gets only its stub, even when the table has the real program.
    if (std::find(stop_at.begin(), stop_at.end(), entry.name) != stop_at.end()) continue;
    // The entry is captured by copy because the loop variable goes away; the run record can be a
    // reference since run_suite returns before it does.
    table.push_back({entry.name, [&run, entry](Runtime& runtime) {
                       run.started.push_back(entry.name);
                       return entry.run(runtime);
                     }});
  }
  for (const std::string& name : stop_at) {
    table.push_back({name, [&run, name](Runtime& runtime) {
                       run.started.push_back(name);
                       run.stopped_at = name;
                       run.shared_block = runtime.shared_block();
                       return Next::done();
                     }});
  }
  std::ostringstream errors;
  run.status = run_suite(table, program, platform, errors);
  run.errors = errors.str();
  return run;
}

SuiteRun run_typed(FakePlatform& platform, const ProgramEntry& program, std::string_view typed) {
  platform.type(typed);
  std::vector<std::string> others;
  for (const char* name : {"TITLEPG", "MENU", "WHOLE", "PTADDSUB", "PTMULDIV"}) {
    if (program.name != name) others.emplace_back(name);
  }
  return run_program(platform, std::span<const ProgramEntry>(&program, 1), program.name, others);
}

}  // namespace sumforge::testing
