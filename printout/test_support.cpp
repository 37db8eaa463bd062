/*
 * Runs outside programs through the shell and hands tests their output. The program is looked up
 * in the PATH folders, its path and arguments are quoted into one command line, and the pipe is
 * read until it ends; the page count is then picked out of such output. Failures are recorded
 * without stopping the test, so a caller goes on with an empty string or -1.
 */
#include "printout/test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>

namespace sumforge {

std::string numbered_lines(int count) {
  std::string lines;
  for (int number = 1; number <= count; ++number) lines += "L" + std::to_string(number) + "\r\n";
  return lines;
}

std::optional<std::filesystem::path> find_on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "";
  // With "/a:/b" the first pass takes "/a" and removes three characters, the colon included. The
  // last folder has no colon: both std::min calls then cap at the view's size, which leaves it
  // empty and ends the loop.
  while (!folders.empty()) {
    std::size_t end = std::min(folders.find(':'), folders.size());
    std::filesystem::path candidate = std::filesystem::path(folders.substr(0, end)) / program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    folders.remove_prefix(std::min(end + 1, folders.size()));
  }
  return std::nullopt;
}

namespace {

// Nothing can be escaped inside single quotes, so a quote in the text closes them, adds an escaped
// quote and opens them again: it's becomes 'it'\''s'.
std::string shell_quoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string run_program(std::string_view program, std::initializer_list<std::string> arguments) {
  auto found = find_on_path(program);
  if (!found) {
    ADD_FAILURE() << program << " is not on PATH: install poppler-utils";
    return "";
  }
  std::string command = shell_quoted(found->string());
  for (const std::string& argument : arguments) command += " " + shell_quoted(argument);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return "";
  }
  std::string output;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
  int status = pclose(pipe);
  // A program ended by a signal fails here too; what it wrote until then is still returned.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << " failed";
  return output;
}

int pdf_page_count(const std::filesystem::path& pdf) {
  std::string info = run_program("pdfinfo", {pdf.string()});
  std::smatch pages;
  if (!std::regex_search(info, pages, std::regex(R"(Pages:\s+(\d+))"))) {
    ADD_FAILURE() << "pdfinfo gives no page count:\n" << info;
    return -1;
  }
  return std::stoi(pages[1]);
}

}  // namespace sumforge
