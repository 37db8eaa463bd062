// Fills the manual page's lists of exercises, operations and limits from the catalogue and its
// rules, at build time: reads the page on standard input and writes it on standard output, each
// line `.\" catalogue: NAME` replaced by its roff text.
#include <iostream>
#include <string>
#include <vector>

#include "catalogue/limits.h"
#include "service/class_set_order.h"

namespace {

using namespace sumforge;

// A list in bold, as a sentence says it: ".B whole", "or", ".BR decimals ;".
std::string bold_list(const std::vector<std::string>& items, const std::string& after) {
  std::string roff;
  for (std::size_t index = 0; index < items.size(); ++index) {
    if (index + 1 == items.size()) {
      roff += after.empty() ? ".B " + items[index] + "\n" : ".BR " + items[index] + " " + after + "\n";
    } else if (index + 2 == items.size()) {
      roff += ".B " + items[index] + "\nor\n";
    } else {
      roff += ".BR " + items[index] + " ,\n";
    }
  }
  return roff;
}

// Roff text: a minus sign where the text has a hyphen.
std::string roff_text(const std::string& text) {
  std::string roff;
  for (char c : text) roff += c == '-' ? std::string("\\-") : std::string(1, c);
  return roff;
}

std::string filled(const std::string& name) {
  const catalogue::Wording wording = catalogue::command_line_wording();
  if (name == "programs") {
    return bold_list(catalogue::printed_exercise_ids(), ";");
  }
  if (name == "operations") {
    std::vector<std::string> names;
    for (Operation operation : kOperations) names.emplace_back(operation_name(operation));
    return bold_list(names, ".");
  }
  if (name == "digits") {
    const catalogue::LimitSummary second = catalogue::summarise(frame::Parameter::second_digits, wording);
    return "The digits of the first number,\n.I D1\nfrom " + roff_text(catalogue::range_text(frame::kFirstDigits)) +
           ", and of the second,\n.IR D2 :\n" + roff_text(second.widest) +
           (second.narrower.empty() ? "" : " (" + roff_text(second.narrower) + ")") + ".\n";
  }
  if (name == "places") {
    const catalogue::LimitSummary places = catalogue::summarise(frame::Parameter::decimal_places, wording);
    std::vector<std::string> asking;
    for (const catalogue::Exercise* exercise : places.asking) asking.push_back(wording.exercise(*exercise));
    return "The decimal places, needed for\n" + bold_list(asking, "") + "only: " + roff_text(places.widest) +
           (places.narrower.empty() ? "" : "; " + roff_text(places.narrower)) + ".\n";
  }
  if (name == "problems") return roff_text(catalogue::range_text(frame::kProblemCounts)) + ".\n";
  if (name == "copies") return roff_text(catalogue::range_text(kCopies)) + "\n";
  std::cerr << "manual_lists: no list named " << name << "\n";
  std::exit(1);
}

}  // namespace

int main() {
  const std::string marker = ".\\\" catalogue: ";
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.starts_with(marker)) {
      std::cout << filled(line.substr(marker.size()));
    } else {
      std::cout << line << "\n";
    }
  }
  return std::cout.good() ? 0 : 1;
}
