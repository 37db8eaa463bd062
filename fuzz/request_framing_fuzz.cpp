// Any bytes as the start of what a client sent: the transport frames them as a request within
// the bounds, and whatever it hands on has a head of CRLF lines, none folded, ended by an empty
// one; the rest of its bytes only follow it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "serve/request_framing.h"

namespace {

using sumforge::Arrival;
using sumforge::fuzz::check;

constexpr std::size_t kMostHead = 256;
constexpr std::size_t kMostBody = 64;

// Every line ends with CRLF and holds no other CR; no line but the first starts with a blank.
bool lines_are_clean(std::string_view head) {
  for (std::size_t start = 0; start < head.size();) {
    const std::size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos) return false;
    const std::string_view line = head.substr(start, end - start);
    if (line.find('\r') != std::string_view::npos || line.find('\n') != std::string_view::npos) return false;
    if (start > 0 && !line.empty() && (line.front() == ' ' || line.front() == '\t')) return false;
    start = end + 2;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view received(reinterpret_cast<const char*>(data), size);
  const sumforge::RequestArrival arrival = sumforge::request_arrival(received, kMostHead, kMostBody);
  const std::size_t head_length = received.find("\r\n\r\n") + 4;
  switch (arrival.state) {
    case Arrival::kWhole:
      check(head_length <= arrival.length && arrival.length <= size, "a whole request lies in what came");
      check(arrival.length - head_length <= kMostBody, "a body waited for is within its bound");
      [[fallthrough]];
    case Arrival::kHeadOnly:
      check(head_length <= kMostHead && head_length <= size, "a head handed on is within its bound");
      check(arrival.state == Arrival::kWhole || arrival.length == head_length, "a head alone is its own length");
      check(lines_are_clean(received.substr(0, head_length)), "a head handed on is of clean CRLF lines");
      break;
    case Arrival::kTooLarge:
      check(size >= kMostHead, "a head is too large only past its bound");
      break;
    case Arrival::kIncomplete:
      check(size < kMostHead || received.substr(0, kMostHead).find("\r\n\r\n") != std::string_view::npos,
            "a request is waited for only within its head's bound, or for its body");
      break;
    case Arrival::kMalformed:
      break;
  }
  return 0;
}
