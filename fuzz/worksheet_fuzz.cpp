// A whole worksheet program on the in-memory machine, driven by any keys until they run out or the
// program hands over to the menu: it never crashes or hangs, and its printer gets only printable
// characters and the suite's own controls.
//
// Input: the first byte picks WHOLE, PTADDSUB or PTMULDIV (with 3 or 4 in the shared block); every
// further byte is one key, and 0xFF is a poll that finds no key waiting.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "ptaddsub/ptaddsub.h"
#include "ptmuldiv/ptmuldiv.h"
#include "runtime/runtime.h"
#include "runtime/testing/fake_platform.h"
#include "whole/whole.h"

namespace {

using sumforge::fuzz::check;

constexpr std::uint8_t kNoKey = 0xFF;

// Line ends, form feeds, and the pitch codes ESC M and ESC P.
bool printable_stream(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == 27) {
      if (at + 1 == bytes.size() || (bytes[at + 1] != 'M' && bytes[at + 1] != 'P')) return false;
      ++at;
    } else if (byte < 32 && byte != '\r' && byte != '\n' && byte != '\f') {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  sumforge::testing::FakePlatform platform;
  platform.settings["SUMFORGE_SEED"] = "7";
  for (std::size_t at = 1; at < size; ++at) {
    if (data[at] == kNoKey) {
      platform.no_key();
    } else {
      platform.type(std::string(1, static_cast<char>(data[at])));
    }
  }
  sumforge::ProgramEntry program;
  std::int16_t shared_block = 0;
  switch (data[0] % 4) {
    case 0:
      program = sumforge::frame::program_entry(sumforge::whole::description());
      break;
    case 1:
      program = sumforge::frame::program_entry(sumforge::ptaddsub::description());
      break;
    default:
      program = sumforge::frame::program_entry(sumforge::ptmuldiv::description());
      shared_block = data[0] % 4 == 2 ? 3 : 4;
  }
  sumforge::ProgramEntry run = {program.name, [&](sumforge::Runtime& runtime) {
                                  runtime.shared_block() = shared_block;
                                  return program.run(runtime);
                                }};
  sumforge::testing::SuiteRun result = sumforge::testing::run_typed(platform, run, "");
  check(result.status == 0 || result.errors == program.name + ": End of keyboard input\n",
        "the program ends only at the menu or when the keys run out");
  check(printable_stream(platform.printed), "the printer gets only characters and the suite's own controls");
  return 0;
}
