#include "runtime/real/signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>

#include "runtime/runtime.h"

namespace sumforge {
namespace {

using namespace std::chrono_literals;

// A signal that comes after the look at the keyboard and before the wait must end the wait at
// once, not after its timeout. Each case runs in a child process of its own, as the handlers and
// their flags are the process's.
constexpr auto kLongWait = std::chrono::microseconds(30s);

bool ended_early(std::chrono::steady_clock::time_point started) {
  return std::chrono::steady_clock::now() - started < kLongWait / 2;
}

TEST(WakeSignalsHeldDeathTest, EndingSignalJustBeforeTheWaitInterruptsIt) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGPWR, SIGRTMIN + 2}) {
    EXPECT_EXIT(
        {
          install_signal_handlers();
          WakeSignalsHeld held;
          raise(signal_number);
          auto started = std::chrono::steady_clock::now();
          try {
            held.wait(-1, 0, kLongWait);
          } catch (const Interrupted& interrupted) {
            std::exit(interrupted.signal_number == signal_number && ended_early(started) ? 0 : 2);
          }
          std::exit(1);
        },
        ::testing::ExitedWithCode(0), "")
        << "signal " << signal_number;
  }
}

TEST(WakeSignalsHeldDeathTest, ResizeJustBeforeTheWaitEndsIt) {
  EXPECT_EXIT(
      {
        install_signal_handlers();
        WakeSignalsHeld held;
        raise(SIGWINCH);
        auto started = std::chrono::steady_clock::now();
        held.wait(-1, 0, kLongWait);
        std::exit(take_resize() && ended_early(started) && !take_resize() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace sumforge
