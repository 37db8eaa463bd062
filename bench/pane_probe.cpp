// Times a program in a tmux pane as its user sees it, without tmux's client in the measure. Run by
//   tmux pipe-pane -IO -t PANE 'pane_probe RESULT_FILE KEY...'
// it reads what the pane's program writes to the terminal on standard input and types on standard
// output. It waits for the program's first screen and for the program to fall quiet, then for each
// KEY: types it, and reads the program's answer until the terminal has been quiet for a while.
// RESULT_FILE gets one line per key: the key, the milliseconds from typing it to the last byte of
// the answer and to its first byte, and the answer's bytes. Exits 1 when the program stays silent
// or never falls quiet.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// A terminal this long without output shows a program that waits for a key.
constexpr auto kQuiet = std::chrono::milliseconds(300);
constexpr auto kLongestWait = std::chrono::seconds(10);

struct Answer {
  Clock::time_point first_byte;
  Clock::time_point last_byte;
  std::size_t bytes = 0;
};

// Reads from standard input until output has come and then stopped for kQuiet; nullopt when
// nothing came within kLongestWait, the output never stopped, or the pane closed.
std::optional<Answer> read_answer() {
  Answer answer;
  const Clock::time_point start = Clock::now();
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (now - start > kLongestWait) return std::nullopt;
    auto wait = answer.bytes == 0 ? kLongestWait - (now - start) : kQuiet - (now - answer.last_byte);
    if (wait <= Clock::duration::zero()) return answer;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&input, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
    if (ready < 0) return std::nullopt;
    if (ready == 0) continue;
    char buffer[4096];
    ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) return std::nullopt;
    answer.last_byte = Clock::now();
    if (answer.bytes == 0) answer.first_byte = answer.last_byte;
    answer.bytes += static_cast<std::size_t>(count);
  }
}

bool type_key(const std::string& key) {
  return write(STDOUT_FILENO, key.data(), key.size()) == static_cast<ssize_t>(key.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: pane_probe RESULT_FILE KEY...\n");
    return 2;
  }
  const std::string result_file = argv[1];
  std::string results;
  int status = 0;
  if (!read_answer()) {
    results = "first-screen timeout\n";
    status = 1;
  }
  for (int index = 2; index < argc && status == 0; ++index) {
    const std::string key = argv[index];
    const Clock::time_point typed = Clock::now();
    std::optional<Answer> answer = type_key(key) ? read_answer() : std::nullopt;
    if (!answer) {
      results += key + " timeout\n";
      status = 1;
      break;
    }
    using Milliseconds = std::chrono::duration<double, std::milli>;
    results += key + " " + std::to_string(Milliseconds(answer->last_byte - typed).count()) + " " +
               std::to_string(Milliseconds(answer->first_byte - typed).count()) + " " + std::to_string(answer->bytes) +
               "\n";
  }
  // Written whole and renamed, so that a reader never sees half the lines.
  const std::string partial = result_file + ".partial";
  std::ofstream(partial) << results;
  std::rename(partial.c_str(), result_file.c_str());
  return status;
}
