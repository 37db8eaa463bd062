// What the page's handlers of every area share: the server's parts they use, reading a posted
// form, and the answers they send alike (a PDF, not found, a set made).
#pragma once

#include <httplib.h>

#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "serve/made_set_store.h"
#include "serve/server.h"
#include "service/worksheet_service.h"

namespace sumforge {

// A practice form's address holds the form's values; past this length (some way below what the
// server reads of a request line), the page neither previews the form nor links to it.
inline constexpr std::size_t kLongestPreviewAddress = 7000;

// The parts of the server a handler works with.
struct ServerParts {
  WorksheetService& service;
  const ServerLimits& limits;
  MadeSetStore& made;
  StopAsked stop_asked;  // the server is stopping: a make under way ends
};

// The fields of a form sent as multipart/form-data, each file's content as its value, or else the
// query's and the body's.
std::multimap<std::string, std::string> sent_fields(const httplib::Request& request);
std::string sent_field(const std::multimap<std::string, std::string>& fields, const std::string& name);
// A posted form's fields without its session token; none, with the 400 page sent, when it is not
// sent as a form.
std::optional<std::multimap<std::string, std::string>> posted_fields(const httplib::Request& request,
                                                                     httplib::Response& response);

// "NAME=VALUE&..." with each part encoded, for an address.
std::string query_of(const std::vector<std::pair<std::string, std::string>>& fields);
// The whole number in `text` when it is one from `low` to `high`.
std::optional<int> number_in(std::string_view text, int low, int high);

void send_pdf(httplib::Response& response, const std::string& pdf, const std::string& file_name);
void send_not_found(httplib::Response& response);
// A known address asked with a method it does not take; `allowed` lists those it takes.
void send_other_method(httplib::Response& response, const std::string& allowed);
// Keeps the set made and sends the browser to its page; or says why it is too large to keep.
void send_to_made(ServerParts& parts, httplib::Response& response, MadeSet set);

}  // namespace sumforge
