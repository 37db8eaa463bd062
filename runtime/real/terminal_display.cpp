#include "runtime/real/terminal_display.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "runtime/real/signals.h"
#include "runtime/runtime.h"

namespace sumforge {
namespace {

using Clock = std::chrono::steady_clock;

// The rest of an escape sequence that has not come in this long is taken as never coming.
constexpr auto kSequenceWait = std::chrono::milliseconds(25);
// One step of a counting-loop pause.
constexpr auto kPauseStep = std::chrono::microseconds(5);
// A day of steps: a longer pause is surely a mistake, and the clock's arithmetic stays in range.
constexpr long kLongestPause = 24L * 60 * 60 * 1000 * 1000 / 5;

bool keyboard_input_ended(short events) {
  if (events & (POLLHUP | POLLERR | POLLNVAL)) return true;
  // Readable with nothing to read is the end of the input.
  int waiting = 0;
  return (events & POLLIN) && ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting == 0;
}

}  // namespace

void TerminalDisplay::show(const ScreenModel& screen) {
  terminal_.start();
  if (terminal_.show(screen)) shown_since_empty_poll_ = true;
}

std::optional<std::string> TerminalDisplay::read_key() {
  check_break();
  terminal_.start();
  // Held from the look at the keyboard to the wait, so that a break or a resize in between wakes
  // the wait instead of waiting for the next key.
  WakeSignalsHeld held;
  if (auto key = take_key()) return key;
  // A program polls in a loop that changes the screen between polls; once a poll has found no key
  // with the screen as it stands, the next can wait for whatever comes, as nothing else will change.
  std::optional<std::chrono::microseconds> wait;
  if (shown_since_empty_poll_) {
    wait = std::chrono::microseconds(0);
  } else if (decoder_.inside_sequence()) {
    wait = std::chrono::ceil<std::chrono::microseconds>(std::max(kSequenceWait - (Clock::now() - last_input_),
                                                                 Clock::duration::zero()));
  }
  if (keyboard_input_ended(held.wait(STDIN_FILENO, POLLIN, wait))) throw RuntimeFault("End of keyboard input");
  std::optional<std::string> key = take_key();
  if (!key) shown_since_empty_poll_ = false;
  return key;
}

std::optional<std::string> TerminalDisplay::take_key() {
  terminal_.follow_resize();
  for (;;) {
    while (auto answer = decoder_.next_answer()) terminal_.take_late_answer(*answer);
    if (auto key = decoder_.next_key()) return key;
    std::optional<InputCode> code = terminal_.read_code();
    if (!code) break;
    last_input_ = Clock::now();
    if (code->is_key_code) {
      decoder_.feed_key_code(static_cast<int>(code->value));
    } else {
      decoder_.feed_character(static_cast<char32_t>(code->value));
    }
  }
  // Curses hands over an Escape only once it has waited for what might follow; only the rest of a
  // sequence it did not know can still be on its way.
  if (decoder_.pending() && (!decoder_.inside_sequence() || Clock::now() - last_input_ >= kSequenceWait)) {
    decoder_.finish();
  }
  return decoder_.next_key();
}

void TerminalDisplay::pause(long steps) {
  check_break();
  Clock::time_point deadline = Clock::now() + kPauseStep * std::min(steps, kLongestPause);
  WakeSignalsHeld held;
  for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
    held.wait(-1, 0, std::chrono::ceil<std::chrono::microseconds>(deadline - now));
    if (terminal_.started()) terminal_.follow_resize();
  }
}

void TerminalDisplay::restore_terminal() { terminal_.stop(); }

}  // namespace sumforge
