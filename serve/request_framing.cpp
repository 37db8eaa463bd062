#include "serve/request_framing.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "runtime/ascii_case.h"

namespace sumforge {
namespace {

constexpr std::size_t kMostRanges = 8;

// The value of a header line that is `name` (lowered, with its colon), or nullopt.
std::optional<std::string_view> header_value(std::string_view line, std::string_view name) {
  if (line.size() < name.size() || ascii_lowered(line.substr(0, name.size())) != name) return std::nullopt;
  std::string_view value = line.substr(name.size());
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  return value;
}

}  // namespace

bool ranges_are_modest(const httplib::Ranges& ranges) {
  if (ranges.size() <= 1) return true;
  if (ranges.size() > kMostRanges) return false;
  ssize_t next_free = 0;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const auto [first, last] = ranges[i];
    // A suffix (-N) is only known apart from the others once the length is known; an open one
    // (N-) only last.
    if (first < 0 || first < next_free) return false;
    if (last < 0) return i + 1 == ranges.size();
    next_free = last + 1;
  }
  return true;
}

RequestArrival request_arrival(std::string_view received, std::size_t most_head_bytes, std::size_t most_body_bytes,
                               std::span<const std::string_view> upload_paths, std::size_t most_upload_bytes) {
  const std::string_view head_room = received.substr(0, most_head_bytes);
  std::size_t head_length = 0;
  std::size_t body_length = 0;
  bool body_vague = false;  // chunked, or a Content-Length that is not one number
  bool length_given = false;
  for (std::size_t line_start = 0; head_length == 0;) {
    const std::size_t line_feed = head_room.find('\n', line_start);
    if (line_feed == std::string_view::npos) {
      // A bare CR already tells, whatever comes after it.
      if (head_room.find('\r', line_start) < head_room.size() - 1) return {Arrival::kMalformed, 0};
      return {received.size() >= most_head_bytes ? Arrival::kTooLarge : Arrival::kIncomplete, 0};
    }
    if (line_feed == line_start || head_room[line_feed - 1] != '\r') return {Arrival::kMalformed, 0};
    const std::string_view line = head_room.substr(line_start, line_feed - 1 - line_start);
    const bool request_line = line_start == 0;
    line_start = line_feed + 1;
    if (line.find('\r') != std::string_view::npos) return {Arrival::kMalformed, 0};
    if (line.empty()) {
      if (request_line) return {Arrival::kMalformed, 0};
      head_length = line_start;
    } else if (request_line) {
      for (std::string_view upload_path : upload_paths) {
        if (!line.starts_with("POST ") || !line.substr(5).starts_with(upload_path)) continue;
        const std::string_view after = line.substr(5 + upload_path.size());
        if (after.starts_with(' ') || after.starts_with('?')) most_body_bytes = std::max(most_body_bytes, most_upload_bytes);
      }
      continue;
    } else if (line.front() == ' ' || line.front() == '\t') {
      return {Arrival::kMalformed, 0};
    } else if (header_value(line, "transfer-encoding:")) {
      body_vague = true;
    } else if (const std::optional<std::string_view> value = header_value(line, "content-length:")) {
      const auto [end, fault] = std::from_chars(value->data(), value->data() + value->size(), body_length);
      body_vague = body_vague || fault != std::errc() || end != value->data() + value->size() || length_given;
      length_given = true;
    }
  }
  if (body_vague || body_length > most_body_bytes) return {Arrival::kHeadOnly, head_length};
  if (received.size() < head_length + body_length) return {Arrival::kIncomplete, 0, head_length + body_length};
  return {Arrival::kWhole, head_length + body_length};
}

std::string refusal_answer(int status) {
  const std::string reason = status == 431 ? "Request Header Fields Too Large" : "Bad Request";
  const std::string body = status == 431 ? "The request's header was larger than this server takes.\n"
                                         : "The server could not read this request.\n";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace sumforge
