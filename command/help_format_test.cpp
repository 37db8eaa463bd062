#include "command/help_format.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "command/testing/command_run.h"

namespace sumforge {
namespace {

// Help and the version need no journal, no folder and no settings.
CommandRun run(const std::vector<std::string>& arguments) { return run_command(arguments, {{"SUMFORGE_JOURNAL", "off"}}); }

TEST(CommandHelp, HelpAndVersionGoToStandardOutput) {
  for (std::vector<std::string> arguments : {std::vector<std::string>{"--help"},
                                             {"log", "--help"},
                                             {"reprint", "--help"},
                                             {"setup", "--help"},
                                             {"print", "--help"},
                                             {"serve", "--help"},
                                             {"make", "--help"}}) {
    const CommandRun result = run(arguments);
    EXPECT_EQ(result.status, 0) << arguments.front() << result.errors;
    EXPECT_NE(result.out.find("sumforge"), std::string::npos) << result.out;
  }
  EXPECT_EQ(run({"--version"}).out, "sumforge " SUMFORGE_VERSION "\n");
}

// Every command's help says its options in words: the value's name as given, and what an option
// needs or rules out, never the parser's types, checks or labels.
TEST(CommandHelp, HelpSaysTheOptionsInWords) {
  const std::vector<std::vector<std::string>> commands = {
      {},          {"make"},          {"make", "practice"}, {"serve"},          {"log"},
      {"reprint"}, {"class"},         {"class", "add"},     {"class", "owner"}, {"class", "list"},
      {"class", "show"}, {"score"},   {"progress"},         {"presets"},        {"teacher"},
      {"teacher", "add"}, {"teacher", "passwd"}, {"teacher", "remove"}, {"teacher", "list"}, {"setup"}};
  for (std::vector<std::string> arguments : commands) {
    arguments.push_back("--help");
    const CommandRun help = run(arguments);
    ASSERT_EQ(help.status, 0) << help.errors;
    for (const char* internal : {"{", "TEXT:", " INT", "Needs:", "Excludes:", "REQUIRED", " in ["}) {
      EXPECT_EQ(help.out.find(internal), std::string::npos) << internal << " in:\n" << help.out;
    }
  }
  const std::string make = run({"make", "--help"}).out;
  EXPECT_NE(make.find("  PROGRAM                     whole or decimals\n"), std::string::npos) << make;
  EXPECT_NE(make.find("--paper letter|a4           the paper"), std::string::npos) << make;
  EXPECT_NE(make.find("a TOML file of a [tier.NAME] sheet for each tier; not with --preset\n"), std::string::npos) << make;
  const std::string reprint = run({"reprint", "--help"}).out;
  EXPECT_NE(reprint.find("the set's ID, as log shows it; not with --code, --pupil or --sheet\n"), std::string::npos) << reprint;
  EXPECT_NE(reprint.find("--on DATE"), std::string::npos) << reprint;
  EXPECT_NE(run({"progress", "--help"}).out.find("as class list shows it; required\n"), std::string::npos);
}

}  // namespace
}  // namespace sumforge
