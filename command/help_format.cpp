#include "command/help_format.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"

namespace sumforge {
namespace {

// The names of other options (or positionals) in words, in the order of their names: "--key",
// "ID or --sheet".
std::string named(const std::set<CLI::Option*>& options) {
  std::vector<std::string> names;
  for (const CLI::Option* option : options) names.push_back(option->get_name());
  std::sort(names.begin(), names.end());
  return catalogue::either(names);
}

class WordedHelp : public CLI::Formatter {
 public:
  // A positional is its own placeholder (PROGRAM); an option shows the value's name only. CLI11 adds
  // each check's description after a colon, which the option's description says in words.
  std::string make_option_opts(const CLI::Option* option) const override {
    if (!option->nonpositional() || option->get_type_size() == 0) return "";
    const std::string type = option->get_type_name();
    const std::string value = type.substr(0, type.find(':'));
    return value.empty() ? "" : " " + value;
  }

  // What is not said already: the options this one needs, those it rules out, and whether it must
  // be given (a positional's usage line shows that already).
  std::string make_option_desc(const CLI::Option* option) const override {
    std::string description = option->get_description();
    std::set<CLI::Option*> unsaid;
    for (CLI::Option* needed : option->get_needs()) {
      if (description.find(needed->get_name()) == std::string::npos) unsaid.insert(needed);
    }
    std::vector<std::string> notes;
    if (!unsaid.empty()) notes.push_back("with " + named(unsaid) + " only");
    if (const std::set<CLI::Option*> excluded = option->get_excludes(); !excluded.empty()) {
      notes.push_back("not with " + named(excluded));
    }
    if (option->get_required() && option->nonpositional()) notes.push_back("required");
    for (const std::string& note : notes) description += (description.empty() ? "" : "; ") + note;
    return description;
  }
};

}  // namespace

std::shared_ptr<CLI::Formatter> worded_help() { return std::make_shared<WordedHelp>(); }

}  // namespace sumforge
