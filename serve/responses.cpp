#include "serve/responses.h"

namespace sumforge {
namespace {

// No script, no frames, nothing fetched from elsewhere; forms post back here only.
constexpr char kContentSecurityPolicy[] =
    "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; base-uri 'none'; "
    "frame-ancestors 'none'";

// The same, but for the page's scripts of this server.
constexpr char kPolicyWithOwnScripts[] =
    "default-src 'none'; style-src 'self'; img-src 'self'; script-src 'self'; connect-src 'self'; "
    "form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

// The same, with pictures written into the page itself (data addresses), which run nothing.
constexpr char kPolicyWithPictures[] =
    "default-src 'none'; style-src 'self'; img-src 'self' data:; form-action 'self'; base-uri 'none'; "
    "frame-ancestors 'none'";

}  // namespace

void send_html_with_pictures(httplib::Response& response, int status, const std::string& html) {
  send_html(response, status, html);
  response.headers.erase("Content-Security-Policy");
  response.set_header("Content-Security-Policy", kPolicyWithPictures);
}

void send_html_with_own_scripts(httplib::Response& response, int status, const std::string& html) {
  send_html(response, status, html);
  // One policy: a browser keeps to every one it is sent.
  response.headers.erase("Content-Security-Policy");
  response.set_header("Content-Security-Policy", kPolicyWithOwnScripts);
}

void send_html(httplib::Response& response, int status, const std::string& html) {
  response.status = status;
  response.set_header("Content-Security-Policy", kContentSecurityPolicy);
  response.set_content(html, "text/html; charset=utf-8");
}

std::string_view status_heading(int status) {
  switch (status) {
    case 400:
      return "Bad request";
    case 404:
      return "Not found";
    case 403:
      return "Refused";
    case 405:
      return "Method not allowed";
    case 411:
      return "Length required";
    case 413:
      return "Too much sent";
    case 421:
      return "Not this server";
    default:
      return "Request failed";
  }
}

}  // namespace sumforge
