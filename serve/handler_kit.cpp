#include "serve/handler_kit.h"

#include <charconv>

#include "serve/page_language.h"
#include "serve/pages.h"
#include "serve/responses.h"

namespace sumforge {

// cpp-httplib takes an urlencoded body of up to 8 KiB only: the forms that may hold more (a class
// list, a class's scores) are sent as multipart, under the server's own payload limit.
std::multimap<std::string, std::string> sent_fields(const httplib::Request& request) {
  if (!request.is_multipart_form_data()) return request.params;
  std::multimap<std::string, std::string> fields;
  for (const auto& [name, part] : request.files) fields.emplace(name, part.content);
  return fields;
}

std::string sent_field(const std::multimap<std::string, std::string>& fields, const std::string& name) {
  auto found = fields.find(name);
  return found == fields.end() ? std::string() : found->second;
}

std::optional<std::multimap<std::string, std::string>> posted_fields(const httplib::Request& request,
                                                                     httplib::Response& response) {
  if (request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0 &&
      !request.is_multipart_form_data()) {
    send_html(response, 400,
              message_page(status_heading(400),
                           "The form is sent as application/x-www-form-urlencoded or multipart/form-data."));
    return std::nullopt;
  }
  std::multimap<std::string, std::string> fields = sent_fields(request);
  fields.erase(std::string(kCsrfField));
  return fields;
}

std::string query_of(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string query;
  for (const auto& [name, value] : fields) {
    query += (query.empty() ? "" : "&") + name + "=" + httplib::detail::encode_query_param(value);
  }
  return query;
}

std::optional<int> number_in(std::string_view text, int low, int high) {
  int number = 0;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || fault != std::errc() || end != text.data() + text.size() || number < low || number > high) {
    return std::nullopt;
  }
  return number;
}

void send_pdf(httplib::Response& response, const std::string& pdf, const std::string& file_name) {
  response.set_header("Content-Disposition", "inline; filename=\"" + file_name + "\"");
  response.set_content(pdf, "application/pdf");
}

void send_not_found(httplib::Response& response) {
  send_html(response, 404, message_page(status_heading(404), "There is no page at this address."));
}

void send_other_method(httplib::Response& response, const std::string& allowed) {
  response.set_header("Allow", allowed);
  send_html(response, 405, message_page(status_heading(405), page_text("This address takes {1} requests only.", {allowed})));
}

void send_to_made(ServerParts& parts, httplib::Response& response, MadeSet set) {
  const std::size_t bytes = held_bytes(set);
  const bool journaled = set.journaled;
  if (std::optional<std::string> token = parts.made.add(std::move(set))) {
    // The browser fetches the set's page afresh, so that reloading it does not make another set.
    response.set_redirect("/made/" + *token, 303);
    return;
  }
  send_html(response, 413,
            message_page("Too large to keep", not_kept_reason(bytes, parts.made.most_of_one_set(), journaled)));
}

}  // namespace sumforge
