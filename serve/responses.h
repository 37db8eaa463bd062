// What every answer of the page's server shares: HTML under the page's security policy, the
// headings of its refusals, and the bound on work done at once.
#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

namespace sumforge {

// `html` as the answer, with `status`, under a policy of no script, no frames and nothing from
// elsewhere.
void send_html(httplib::Response& response, int status, const std::string& html);
// The same, with the page's own scripts (from this server, none inline) allowed to run and to ask
// this server again.
void send_html_with_own_scripts(httplib::Response& response, int status, const std::string& html);
// The same as send_html, with pictures written into the page as data addresses.
void send_html_with_pictures(httplib::Response& response, int status, const std::string& html);

// The heading of a refusal's page: "Not found", "Refused", ...
std::string_view status_heading(int status);

// Holds one of a semaphore's slots while it lives.
template <typename Semaphore>
struct Slot {
  explicit Slot(Semaphore& slots) : slots(slots) { slots.acquire(); }
  ~Slot() { slots.release(); }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  Semaphore& slots;
};

}  // namespace sumforge
