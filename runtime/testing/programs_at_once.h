// Tests of what programs do when they start at one moment: each is a forked copy of the test,
// all released together, and each one's fault is reported with its words.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace sumforge {

// Runs `program` (given its number, 0 to count - 1) in `count` processes that start together and
// waits for them all; a program that throws fails the test with what it threw.
inline void run_programs_at_once(int count, const std::function<void(int program)>& program) {
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  struct Running {
    pid_t pid;
    int fault;  // the read end of the pipe its fault's words come on
  };
  std::vector<Running> programs;
  for (int number = 0; number < count; ++number) {
    int fault[2];
    ASSERT_EQ(::pipe(fault), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(start[1]);
      ::close(fault[0]);
      char go = 0;
      static_cast<void>(::read(start[0], &go, 1));  // all at once, when the pipe closes
      int status = 0;
      try {
        program(number);
      } catch (const std::exception& error) {
        const std::string words = error.what();
        static_cast<void>(::write(fault[1], words.data(), words.size()));
        status = 1;
      }
      ::_exit(status);
    }
    ::close(fault[1]);
    programs.push_back({pid, fault[0]});
  }
  ::close(start[0]);
  ::close(start[1]);
  for (std::size_t number = 0; number < programs.size(); ++number) {
    std::string fault;
    char buffer[512];
    for (ssize_t got; (got = ::read(programs[number].fault, buffer, sizeof buffer)) > 0;) {
      fault.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(programs[number].fault);
    int status = 0;
    ASSERT_EQ(::waitpid(programs[number].pid, &status, 0), programs[number].pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "program " << number << ": " << (fault.empty() ? "status " + std::to_string(status) : fault);
  }
}

}  // namespace sumforge
