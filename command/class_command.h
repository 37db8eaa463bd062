// `sumforge class`: the class lists kept in the journal, added from CSV files and shown again.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

#include "command/commands.h"

namespace sumforge {

void add_class_command(CLI::App& app, CommandContext& context, std::function<int()>& chosen);

// `text` and blanks after it to `width` characters (code points) of UTF-8.
std::string padded(const std::string& text, std::size_t width);

}  // namespace sumforge
