// How the transport frames the requests it reads: where a request's head and body end, which
// heads it refuses itself before cpp-httplib reads them, and which Range lists it answers as asked.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace sumforge {

// Whether the ranges of a Range header may be answered as asked: at most a few, ascending and
// apart. Any other list, such as thousands of `0-`, is answered with the whole body once.
bool ranges_are_modest(const httplib::Ranges& ranges);

enum class Arrival {
  kIncomplete,  // its head or its body is still to come
  kWhole,       // its head and every byte of its body
  kHeadOnly,    // its head, and a body too large or too vague to wait for: httplib refuses it
  kTooLarge,    // no end of head within the head's bound: 431
  kMalformed,   // a line of its head not ended by CRLF, a bare CR, a line folded onto the next: 400
};
struct RequestArrival {
  Arrival state = Arrival::kIncomplete;
  std::size_t length = 0;   // of the head and the body (kWhole), of the head (kHeadOnly)
  std::size_t awaited = 0;  // kIncomplete with its head whole: the length of the head and the body
};
// What `received` holds of the request at its start. `most_body_bytes` is the largest body waited
// for. The head is read as HTTP/1.1 has it (RFC 9112): each line ends with CRLF, and a header line
// that starts with a blank (the obsolete folding of a value onto more lines) is refused, as a bare
// LF is, since another reader of the same bytes (a proxy) may take them for other headers.
// A POST to one of `upload_paths` (its query aside) may have a body of up to `most_upload_bytes`
// instead.
RequestArrival request_arrival(std::string_view received, std::size_t most_head_bytes, std::size_t most_body_bytes,
                               std::span<const std::string_view> upload_paths = {}, std::size_t most_upload_bytes = 0);

// The whole answer, head and body, that refuses a request with `status` (400 or 431) and closes
// its connection.
std::string refusal_answer(int status);

}  // namespace sumforge
