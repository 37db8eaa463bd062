/*
 * Decides from plain strings whether a request or a listening address is acceptable, and writes
 * and reads the session cookie. Writing and reading share one function for the cookie's name, so
 * both sides must pass the same `secure` flag. The origin check reduces a URL to its host and port
 * before comparing it with the Host header.
 */
#include "serve/sign_in.h"

#include "serve/transport.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <exception>

#include "runtime/ascii_case.h"

namespace sumforge {
namespace {

// "HOST[:PORT]" of "SCHEME://HOST[:PORT][/...]"; nullopt when `url` is not of that shape.
std::optional<std::string_view> authority_of(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return std::nullopt;
  std::string_view rest = url.substr(scheme_end + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (rest.empty() || rest.find('@') != std::string_view::npos) return std::nullopt;
  return rest;
}

}  // namespace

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

bool sent_from_this_site(std::string_view origin, std::string_view referer, std::string_view host) {
  if (origin.empty() && referer.empty()) return true;
  // A browser that hides where a form came from sends "Origin: null": not provably this site.
  const std::optional<std::string_view> sender = authority_of(origin.empty() ? referer : origin);
  // The port takes part in the comparison: "localhost:8080" does not match "localhost". An absent
  // Host is refused.
  return sender && !host.empty() && equal_ignoring_ascii_case(*sender, host);
}

std::string refusal_to_serve(WorksheetService& service, std::string_view host) {
  if (!listens_beyond_this_computer(host)) return "";
  try {
    // Reached only for addresses beyond this computer, so a local start does not depend on
    // readable accounts. A failed read becomes a refusal with its own message.
    if (service.has_teachers()) return "";
  } catch (const std::exception& fault) {
    return std::string("the teachers' accounts cannot be read: ") + fault.what();
  }
  return "no teacher has an account yet, so the page serves this computer alone (127.0.0.1:PORT or "
         "localhost:PORT); to serve " + std::string(host) +
         ", first make an account: sumforge teacher add NAME (with --journal FILE for the server's own journal)";
}

}  // namespace sumforge
