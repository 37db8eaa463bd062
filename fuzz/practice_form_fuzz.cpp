// Any fields as the practice form's: they are read or refused as malformed; what is read shows
// again as the same fields, and an order read from them has a description without fault, its
// sheets within the web's bound, and reads back the same from the values that show it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz/fuzz_check.h"
#include "serve/practice_form.h"

namespace {

using sumforge::fuzz::check;

std::multimap<std::string, std::string> fields_of(std::string_view bytes) {
  std::multimap<std::string, std::string> fields;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('&');
    const std::string_view field = bytes.substr(0, end);
    const std::size_t equals = field.find('=');
    fields.emplace(std::string(field.substr(0, equals)),
                   equals == std::string_view::npos ? std::string() : std::string(field.substr(equals + 1)));
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
  }
  return fields;
}

std::multimap<std::string, std::string> sent(const sumforge::PracticeFormValues& values) {
  std::multimap<std::string, std::string> fields;
  for (const auto& [name, value] : sumforge::practice_fields(values)) fields.emplace(name, value);
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sumforge;
  const auto read = read_practice_values(fields_of({reinterpret_cast<const char*>(data), size}));
  const auto* values = std::get_if<PracticeFormValues>(&read);
  if (!values) return 0;
  const auto again = read_practice_values(sent(*values));
  check(std::holds_alternative<PracticeFormValues>(again) && std::get<PracticeFormValues>(again) == *values,
        "the values read show again as the same fields");
  const auto ordered = read_practice_order(*values);
  const auto* order = std::get_if<PracticeOrder>(&ordered);
  if (!order) return 0;
  check(!practice::description_fault(order->description), "an order read has a description without fault");
  check(order->copies >= 1 && order->copies <= kMaxCopiesOnTheWeb, "an order read has 1 to 100 sheets");
  const auto shown = read_practice_order(practice_values_of(*order));
  const auto* same = std::get_if<PracticeOrder>(&shown);
  check(same && same->description == order->description && same->copies == order->copies &&
            same->owner_heading == order->owner_heading && same->paper == order->paper &&
            same->compact_keys == order->compact_keys,
        "an order reads back the same from the values that show it");
  return 0;
}
