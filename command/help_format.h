// The --help of every command, in words: an option's value by the name it was given (D1,D2,
// letter|a4), not by the parser's types and checks (TEXT:{whole,decimals}), and what an option
// needs or rules out said in its description.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>

namespace sumforge {

// The formatter of the command table; subcommands added after it take it too.
std::shared_ptr<CLI::Formatter> worded_help();

}  // namespace sumforge
