// Who may reach the page: teachers signed in once any account exists; before that, this computer
// alone. The pieces of that rule that need no HTTP library: addresses, cookies, origins.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "service/worksheet_service.h"

namespace sumforge {

// The session cookie's name: under TLS with the __Host- prefix, which a browser only takes from a
// secure page, for this host alone and its whole path.
std::string_view session_cookie_name(bool secure);
// The Set-Cookie value that gives the browser `token` for `seconds`; an empty token and 0 seconds
// take it back.
std::string session_cookie(bool secure, std::string_view token, long seconds);
// The value of cookie `name` in a Cookie header; nullopt when it is not there.
std::optional<std::string> cookie_value(std::string_view cookie_header, std::string_view name);


// Whether a POST comes from the page itself: its Origin, or without one its Referer, names the
// host it was sent to (the Host header). A request with neither comes from no browser (a browser
// sends Origin with every POST), and no browser can be tricked into sending it.
bool sent_from_this_site(std::string_view origin, std::string_view referer, std::string_view host);

// Why the server must not start on `host`: with no teacher account the page serves this computer
// alone. Empty when it may start.
std::string refusal_to_serve(WorksheetService& service, std::string_view host);

}  // namespace sumforge
