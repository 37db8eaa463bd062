// Who may reach the page: teachers signed in once any account exists; before that, this computer
// alone. The pieces of that rule that need no HTTP library: cookies, and where the page may start.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "service/worksheet_service.h"

namespace sumforge {

// The session cookie's name: over HTTPS (the server's TLS or its proxy's) with the __Host- prefix, which a browser only takes from a
// secure page, for this host alone and its whole path.
std::string_view session_cookie_name(bool secure);
// The Set-Cookie value that gives the browser `token` for `seconds`; an empty token and 0 seconds
// take it back.
std::string session_cookie(bool secure, std::string_view token, long seconds);
// The value of cookie `name` in a Cookie header; nullopt when it is not there.
std::optional<std::string> cookie_value(std::string_view cookie_header, std::string_view name);

// Why the server must not start on `host` (behind a proxy when `behind_proxy`): with no teacher
// account the page serves this computer alone, and nothing a proxy passes on. Empty when it may start.
std::string refusal_to_serve(WorksheetService& service, std::string_view host, bool behind_proxy = false);

}  // namespace sumforge
