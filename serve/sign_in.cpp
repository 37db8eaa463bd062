#include "serve/sign_in.h"

#include <algorithm>
#include <exception>

#include "serve/transport.h"

namespace sumforge {

std::string_view session_cookie_name(bool secure) { return secure ? "__Host-sumforge-session" : "sumforge-session"; }

std::string session_cookie(bool secure, std::string_view token, long seconds) {
  // No Domain attribute is written: browsers reject a __Host- cookie that has one, or that lacks
  // Path=/ or Secure.
  std::string cookie = std::string(session_cookie_name(secure)) + "=" + std::string(token) +
                       "; Path=/; Max-Age=" + std::to_string(seconds) + "; HttpOnly; SameSite=Strict";
  if (secure) cookie += "; Secure";
  return cookie;
}

std::optional<std::string> cookie_value(std::string_view cookie_header, std::string_view name) {
  while (!cookie_header.empty()) {
    const std::size_t end = std::min(cookie_header.find(';'), cookie_header.size());
    std::string_view pair = cookie_header.substr(0, end);
    // After the last pair there is no ';' to skip, and the min keeps remove_prefix within the
    // text.
    cookie_header.remove_prefix(std::min(end + 1, cookie_header.size()));
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    const std::size_t equals = pair.find('=');
    // The first match wins, and only the first '=' splits, so a value may itself hold '='.
    if (equals != std::string_view::npos && pair.substr(0, equals) == name) return std::string(pair.substr(equals + 1));
  }
  return std::nullopt;
}

std::string refusal_to_serve(WorksheetService& service, std::string_view host, bool behind_proxy) {
  if (!behind_proxy && !listens_beyond_this_computer(host)) return "";
  try {
    if (service.has_teachers()) return "";
  } catch (const std::exception& fault) {
    return std::string("the teachers' accounts cannot be read: ") + fault.what();
  }
  const std::string beyond = behind_proxy ? "behind a proxy" : std::string(host);
  return "no teacher has an account yet, so the page serves this computer alone (127.0.0.1:PORT or "
         "localhost:PORT, not through a proxy); to serve " + beyond +
         ", first make an account: sumforge teacher add NAME (with --journal FILE for the server's own journal)";
}

}  // namespace sumforge
