#include "serve/server.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <mutex>
#include <regex>
#include <semaphore>
#include <thread>
#include <utility>
#include <variant>

#include "runtime/calendar_day.h"
#include "runtime/minutes_seconds.h"
#include "practice/sheet_language.h"
#include "serve/admission.h"
#include "serve/class_forms.h"
#include "serve/class_pages.h"
#include "serve/form.h"
#include "serve/made_set_store.h"
#include "serve/pages.h"
#include "serve/practice_form.h"
#include "serve/practice_page.h"
#include "serve/responses.h"
#include "serve/sign_in.h"
#include "serve/transport.h"

namespace sumforge {
namespace {

constexpr std::string_view kOtherHost =
    "This server does not answer to that name: open the address that sumforge serve printed when it started.";
constexpr std::string_view kSetGone =
    "This server no longer holds that set: make it again, or reprint its sheets from the list of recent sets.";
// Practice previews at once, and their size: a sheet drawn and its first page rendered, some tens
// of milliseconds each, at 60 dots an inch a picture of 510 by 660 for Letter.
constexpr std::ptrdiff_t kPreviewsAtOnce = 4;
constexpr double kPracticePreviewDpi = 60;
// A preview's address holds the form's values; past this length (some way below what the server
// reads of a request line), the page shows no preview.
constexpr std::size_t kLongestPreviewAddress = 7000;

// Every path the server answers, with the method it takes there.
struct Route {
  std::string_view method;
  std::string_view pattern;
};

constexpr std::string_view kMadePattern = "/made/([0-9a-f]{32})";
constexpr std::string_view kMadePdfPattern = "/made/([0-9a-f]{32})/(pupils|keys)\\.pdf";
constexpr std::string_view kReprintPattern = "/reprint/([0-9]{1,18})/(key|sheet)";
constexpr std::string_view kPreviewPattern = "/practice/preview\\.png";
// A class's pages: /classes/NAME, and its /scores, /make and /progress.pdf. The name is read from
// the address as sent, where a "/" in it (as "Year 3/4") is still %2F: see class_address.
constexpr std::string_view kClassPattern = "/classes/.+";
constexpr std::array kRoutes = {
    Route{"GET", "/"},
    Route{"GET", "/style\\.css"},
    Route{"POST", "/make"},
    Route{"GET", kMadePattern},
    Route{"GET", kMadePdfPattern},
    Route{"GET", kReprintPattern},
    Route{"GET", "/sets"},
    Route{"GET", "/sign-in"},
    Route{"POST", "/sign-in"},
    Route{"POST", "/sign-out"},
    Route{"GET", "/practice"},
    Route{"POST", "/practice"},
    Route{"GET", kPreviewPattern},
    Route{"GET", "/classes"},
    Route{"POST", "/classes"},
    Route{"GET", kClassPattern},
    Route{"POST", kClassPattern},
};

// A page of a class, as its address names it.
struct ClassAddress {
  std::string name;
  std::string page;  // "" for the class's own page, else "scores", "make" or "progress.pdf"
};

// The class and its page from the request's address as it was sent, before its %XX were decoded:
// the name is the one part after /classes/, decoded alone. None for an address of another shape.
std::optional<ClassAddress> class_address(const httplib::Request& request) {
  constexpr std::string_view kPrefix = "/classes/";
  std::string_view sent(request.target);
  sent = sent.substr(0, sent.find('?'));
  if (!sent.starts_with(kPrefix)) return std::nullopt;
  sent.remove_prefix(kPrefix.size());
  const std::size_t slash = sent.find('/');
  ClassAddress address{httplib::detail::decode_url(std::string(sent.substr(0, slash)), false), ""};
  if (slash != std::string_view::npos) address.page = std::string(sent.substr(slash + 1));
  if (address.name.empty()) return std::nullopt;
  return address;
}

// "NAME=VALUE&..." with each part encoded, for an address.
std::string query_of(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string query;
  for (const auto& [name, value] : fields) {
    query += (query.empty() ? "" : "&") + name + "=" + httplib::detail::encode_query_param(value);
  }
  return query;
}

void send_pdf(httplib::Response& response, const std::string& pdf, const std::string& file_name) {
  response.set_header("Content-Disposition", "inline; filename=\"" + file_name + "\"");
  response.set_content(pdf, "application/pdf");
}

// A download name that tells the sets apart: "sumforge-sheet-235" or "sumforge-30-sheets-from-235".
std::string file_stem(const std::vector<int>& sheet_numbers) {
  if (sheet_numbers.empty()) return "sumforge";
  const std::string first = std::to_string(sheet_numbers.front());
  if (sheet_numbers.size() == 1) return "sumforge-sheet-" + first;
  return "sumforge-" + std::to_string(sheet_numbers.size()) + "-sheets-from-" + first;
}

constexpr int kMostPages = 1'000'000;

// The whole number in `text` when it is one from `low` to `high`.
std::optional<int> number_in(std::string_view text, int low, int high) {
  int number = 0;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || fault != std::errc() || end != text.data() + text.size() || number < low || number > high) {
    return std::nullopt;
  }
  return number;
}

void send_not_found(httplib::Response& response) {
  send_html(response, 404, message_page(status_heading(404), "There is no page at this address."));
}

// A known address asked with a method it does not take; `allowed` lists those it takes.
void send_other_method(httplib::Response& response, const std::string& allowed) {
  response.set_header("Allow", allowed);
  send_html(response, 405, message_page(status_heading(405), "This address takes " + allowed + " requests only."));
}

// The fields of a form sent as multipart/form-data, each file's content as its value, or else the
// query's and the body's. cpp-httplib takes an urlencoded body of up to 8 KiB only: the forms that
// may hold more (a class list, a class's scores) are sent as multipart, under the server's own
// payload limit.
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

// A posted form's fields without its session token; none, with the 400 page sent, when it is not
// sent as a form.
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

}  // namespace

std::optional<ListenAddress> parse_listen_address(std::string_view text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::string_view port_text = text.substr(colon + 1);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    for (char c : host) {
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return std::nullopt;
    }
  } else {
    if (host.empty()) return std::nullopt;
    for (char c : host) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return std::nullopt;
    }
  }
  if (port_text.empty() || port_text.size() > 5) return std::nullopt;
  int port = 0;
  for (char c : port_text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port > 65535) return std::nullopt;
  return ListenAddress{std::string(host), port};
}

std::string address_url(const ListenAddress& address, bool tls) {
  const bool ipv6 = address.host.find(':') != std::string::npos;
  return (tls ? "https://" : "http://") + (ipv6 ? "[" + address.host + "]" : address.host) + ":" +
         std::to_string(address.port) + "/";
}

struct WorksheetServer::State {
  State(WorksheetService& service, std::ostream& errors, const ServerLimits& limits,
        const std::optional<TlsFiles>& tls_files, const PublicAccess& access)
      : service(service),
        errors(errors),
        limits(limits),
        made(limits.kept_bytes, limits.kept_bytes_of_one_set),
        transport(limits, tls_files, access.proxy, errors),
        http(transport.http()),
        admission(service, limits, transport, access) {
    for (const Route& route : kRoutes) route_paths.emplace_back(std::string(route.pattern));
    add_routes();
  }

  using Handler = void (State::*)(const httplib::Request&, httplib::Response&, const Visitor&);

  void add_routes();
  // A route that needs a session once there are accounts.
  std::function<void(const httplib::Request&, httplib::Response&)> guarded(Handler handler);
  // The form, and under it the visitor's newest sets or, when the journal cannot be read, why.
  std::string form_with_recent(const FormValues& values, const std::optional<Refusal>& refusal, const Visitor& visitor);
  void show_form(const httplib::Request& request, httplib::Response& response, const Visitor& visitor);
  void make(const httplib::Request& request, httplib::Response& response, const Visitor& visitor);
  void show_made(const httplib::Request& request, httplib::Response& response, const Visitor& visitor);
  void send_made_pdf(const httplib::Request& request, httplib::Response& response, const Visitor& visitor);
  void show_sets(const httplib::Request& request, httplib::Response& response, const Visitor& visitor);
  void reprint(const httplib::Request& request, httplib::Response& response, const Visitor& visitor);
  void sign_out(const httplib::Request& request, httplib::Response& response, const Visitor& visitor);
  // The practice form: shown (from the defaults, a preset or the values in the query), posted back
  // (a section added or removed, the preview, Make), and the preview's picture.
  std::string practice_html(const PracticeFormValues& values, const std::optional<Refusal>& refusal, bool asked_to_make,
                            const Visitor& visitor, practice::Language page_language);
  void show_practice(const httplib::Request& request, httplib::Response& response, const Visitor& visitor);
  void post_practice(const httplib::Request& request, httplib::Response& response, const Visitor& visitor);
  void send_preview(const httplib::Request& request, httplib::Response& response, const Visitor& visitor);
  // The class lists and their import, a class's pupils and the sheets made for them, its scores
  // form and its charts: all of the visitor's classes only.
  void show_classes(const httplib::Request& request, httplib::Response& response, const Visitor& visitor);
  void import_class(const httplib::Request& request, httplib::Response& response, const Visitor& visitor);
  // A class's pages, by their address (class_address).
  void get_class_page(const httplib::Request& request, httplib::Response& response, const Visitor& visitor);
  void post_class_page(const httplib::Request& request, httplib::Response& response, const Visitor& visitor);
  void show_class(const std::string& name, httplib::Response& response, const Visitor& visitor);
  void make_class_sheets(const std::string& name, const httplib::Request& request, httplib::Response& response,
                         const Visitor& visitor);
  // The class's page, its make form filled in as `view` has it, with the presets to choose from.
  void send_class_page(httplib::Response& response, int status, const ClassList& list, ClassSheetsView view,
                       const Visitor& visitor);
  void show_scores(const std::string& name, const httplib::Request& request, httplib::Response& response,
                   const Visitor& visitor);
  void post_scores(const std::string& name, const httplib::Request& request, httplib::Response& response,
                   const Visitor& visitor);
  void send_progress(const std::string& name, httplib::Response& response, const Visitor& visitor);
  void no_such_class(httplib::Response& response, const std::string& name);
  std::shared_ptr<const MadeSet> made_set_of(const httplib::Request& request, const Visitor& visitor);
  // Keeps the set made and sends the browser to its page; or says why it is too large to keep.
  void send_to_made(httplib::Response& response, MadeSet set);
  // Asked by a make between its sheets and pages: the server is stopping.
  StopAsked stop_asked() const {
    return [this] { return stopping.load(); };
  }
  void report(const httplib::Request& request, const std::string& what);
  std::vector<RecentSet> recent(const Visitor& visitor) {
    return service.sets({visitor.teacher, std::nullopt, 0, static_cast<std::size_t>(std::max(limits.recent_sets, 0))});
  }

  WorksheetService& service;
  std::ostream& errors;
  std::mutex errors_mutex;
  const ServerLimits limits;
  MadeSetStore made;
  std::counting_semaphore<kPreviewsAtOnce> previewing{kPreviewsAtOnce};
  Transport transport;
  httplib::Server& http;
  Admission admission;
  std::vector<std::regex> route_paths;  // kRoutes' patterns
  std::atomic<bool> stopping{false};    // a make under way ends, and is neither kept nor journaled
};

void WorksheetServer::State::add_routes() {
  http.set_default_headers(
      // A browser sends the page's own forms with their Origin only under a policy that lets the
      // referrer through to this site: same-origin, which still tells no other site anything.
      {{"X-Content-Type-Options", "nosniff"}, {"Referrer-Policy", "same-origin"}, {"Cache-Control", "no-store"}});
  http.set_payload_max_length(limits.max_body_bytes);
  // A known path asked with another method is refused before routing, which would call it not found;
  // a POST from another site is refused before it does anything.
  http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    const RequestSource source = admission.source_of(request);
    if (std::optional<int> refused = admission.host_refusal(request, source)) {
      send_html(response, *refused,
                message_page(status_heading(*refused), *refused == 421 ? kOtherHost : "The request names no host."));
      return httplib::Server::HandlerResponse::Handled;
    }
    const std::string method = request.method == "HEAD" ? "GET" : request.method;
    std::string allowed;
    bool routed = false;
    for (std::size_t i = 0; i < kRoutes.size(); ++i) {
      if (!std::regex_match(request.path, route_paths[i])) continue;
      routed = routed || method == kRoutes[i].method;
      allowed += (allowed.empty() ? "" : ", ") + std::string(kRoutes[i].method);
    }
    if (!allowed.empty() && !routed) {
      send_other_method(response, allowed);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (request.method == "POST" && !admission.sent_from_the_page(request, source)) {
      send_html(response, 403,
                message_page(status_heading(403), "This form was sent from another site: use this page's own."));
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // httplib's own refusals (no such path, a body too large, a request it cannot read) as pages.
  http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
    if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const std::string message = response.status == 404   ? "There is no page at this address."
                                : response.status == 413 ? "The request was larger than this server takes."
                                                         : "The server could not read this request.";
    send_html(response, response.status, message_page(status_heading(response.status), message));
    return httplib::Server::HandlerResponse::Handled;
  }));
  http.set_exception_handler(
      [this](const httplib::Request& request, httplib::Response& response, std::exception_ptr fault) {
        std::string what = "unknown fault";
        try {
          std::rethrow_exception(std::move(fault));
        } catch (const MakeStopped& stopped) {
          send_html(response, 503,
                    message_page("Not made", std::string(stopped.what()) + "; make it again once it is back."));
          return;
        } catch (const std::exception& exception) {
          what = exception.what();
        } catch (...) {
        }
        report(request, what);
        send_html(response, 500, message_page("Not done", what));
      });
  http.Get("/style\\.css", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(style_sheet()), "text/css; charset=utf-8");
  });
  http.Get("/sign-in", [this](const httplib::Request&, httplib::Response& response) { admission.show_sign_in(response); });
  http.Post("/sign-in", [this](const httplib::Request& request, httplib::Response& response) {
    admission.sign_in(request, response);
  });
  http.Get("/", guarded(&State::show_form));
  http.Post("/make", guarded(&State::make));
  http.Get(std::string(kMadePattern), guarded(&State::show_made));
  http.Get(std::string(kMadePdfPattern), guarded(&State::send_made_pdf));
  http.Get("/sets", guarded(&State::show_sets));
  http.Get(std::string(kReprintPattern), guarded(&State::reprint));
  http.Post("/sign-out", guarded(&State::sign_out));
  http.Get("/practice", guarded(&State::show_practice));
  http.Post("/practice", guarded(&State::post_practice));
  http.Get(std::string(kPreviewPattern), guarded(&State::send_preview));
  http.Get("/classes", guarded(&State::show_classes));
  http.Post("/classes", guarded(&State::import_class));
  http.Get(std::string(kClassPattern), guarded(&State::get_class_page));
  http.Post(std::string(kClassPattern), guarded(&State::post_class_page));
}

void WorksheetServer::State::get_class_page(const httplib::Request& request, httplib::Response& response,
                                            const Visitor& visitor) {
  std::optional<ClassAddress> address = class_address(request);
  if (!address) return send_not_found(response);
  if (address->page.empty()) return show_class(address->name, response, visitor);
  if (address->page == "scores") return show_scores(address->name, request, response, visitor);
  if (address->page == "progress.pdf") return send_progress(address->name, response, visitor);
  if (address->page == "make") return send_other_method(response, "POST");
  send_not_found(response);
}

void WorksheetServer::State::post_class_page(const httplib::Request& request, httplib::Response& response,
                                             const Visitor& visitor) {
  std::optional<ClassAddress> address = class_address(request);
  if (!address) return send_not_found(response);
  if (address->page == "make") return make_class_sheets(address->name, request, response, visitor);
  if (address->page == "scores") return post_scores(address->name, request, response, visitor);
  if (address->page.empty() || address->page == "progress.pdf") return send_other_method(response, "GET");
  send_not_found(response);
}

std::function<void(const httplib::Request&, httplib::Response&)> WorksheetServer::State::guarded(Handler handler) {
  return [this, handler](const httplib::Request& request, httplib::Response& response) {
    const std::string sent_form_token =
        request.method == "POST" ? sent_field(sent_fields(request), std::string(kCsrfField)) : "";
    if (std::optional<Visitor> visitor = admission.admit(request, response, sent_form_token)) {
      (this->*handler)(request, response, *visitor);
    }
  };
}

std::string WorksheetServer::State::form_with_recent(const FormValues& values, const std::optional<Refusal>& refusal,
                                                     const Visitor& visitor) {
  try {
    return form_page(values, refusal, recent(visitor), visitor.signed_in);
  } catch (const std::exception& fault) {
    return form_page(values, refusal, {}, visitor.signed_in, fault.what());
  }
}

void WorksheetServer::State::show_form(const httplib::Request& request, httplib::Response& response,
                                       const Visitor& visitor) {
  // "Make another set" comes back with the last set's choices in the query.
  FormValues values = form_values_of(service.defaults());
  if (!request.params.empty()) {
    std::variant<FormValues, MalformedForm> asked = read_form_values(request.params);
    if (auto* choices = std::get_if<FormValues>(&asked)) values = std::move(*choices);
  }
  send_html(response, 200, form_with_recent(values, std::nullopt, visitor));
}

void WorksheetServer::State::make(const httplib::Request& request, httplib::Response& response,
                                  const Visitor& visitor) {
  std::optional<std::multimap<std::string, std::string>> posted = posted_fields(request, response);
  if (!posted) return;
  std::multimap<std::string, std::string>& fields = *posted;
  std::variant<FormValues, MalformedForm> read = read_form_values(fields);
  if (const auto* malformed = std::get_if<MalformedForm>(&read)) {
    send_html(response, 400, message_page(status_heading(400), "Not the make form: " + malformed->message));
    return;
  }
  const FormValues& values = std::get<FormValues>(read);
  std::variant<ClassSetOrder, Refusal> parsed = read_make_request(values);
  std::optional<Refusal> refusal;
  if (const auto* refused = std::get_if<Refusal>(&parsed)) {
    refusal = *refused;
  } else {
    refusal = service.check(std::get<ClassSetOrder>(parsed));
  }
  if (refusal) {
    send_html(response, 400, form_with_recent(values, refusal, visitor));
    return;
  }
  const ClassSetOrder& asked = std::get<ClassSetOrder>(parsed);
  MadeSet set = service.make(asked, visitor.teacher.value_or(""));
  set.teacher = visitor.teacher.value_or("");
  set.request = asked;
  send_to_made(response, std::move(set));
}

void WorksheetServer::State::send_to_made(httplib::Response& response, MadeSet set) {
  const std::size_t bytes = held_bytes(set);
  const bool journaled = set.journaled;
  if (std::optional<std::string> token = made.add(std::move(set))) {
    // The browser fetches the set's page afresh, so that reloading it does not make another set.
    response.set_redirect("/made/" + *token, 303);
    return;
  }
  send_html(response, 413,
            message_page("Too large to keep", not_kept_reason(bytes, made.most_of_one_set(), journaled)));
}

std::shared_ptr<const MadeSet> WorksheetServer::State::made_set_of(const httplib::Request& request,
                                                                   const Visitor& visitor) {
  std::shared_ptr<const MadeSet> set = made.find(request.matches[1].str());
  // Another teacher's set is as gone as one never made.
  if (set && visitor.teacher && set->teacher != *visitor.teacher) return nullptr;
  return set;
}

void WorksheetServer::State::show_made(const httplib::Request& request, httplib::Response& response,
                                       const Visitor& visitor) {
  const std::string token = request.matches[1];
  std::shared_ptr<const MadeSet> set = made_set_of(request, visitor);
  if (!set) {
    send_html(response, 404, message_page("No longer here", kSetGone));
    return;
  }
  if (!set->class_name.empty()) {
    send_html(response, 200, class_made_page("/made/" + token, set->class_name, set->sheet_numbers.size(),
                                             visitor.signed_in, set->journaled));
    return;
  }
  std::string again;
  if (set->practice) {
    again = "/practice?" + query_of(practice_fields(practice_values_of(*set->practice)));
    if (again.size() > kLongestPreviewAddress) again = "/practice";
  } else {
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& [name, value] : form_values_of(set->request)) fields.emplace_back(name, value);
    again = "/?" + query_of(fields);
  }
  send_html(response, 200, made_page("/made/" + token, set->sheet_numbers, again, visitor.signed_in, set->journaled));
}

void WorksheetServer::State::send_made_pdf(const httplib::Request& request, httplib::Response& response,
                                           const Visitor& visitor) {
  std::shared_ptr<const MadeSet> set = made_set_of(request, visitor);
  if (!set) {
    send_html(response, 404, message_page("No longer here", kSetGone));
    return;
  }
  const bool keys = request.matches[2] == "keys";
  const std::string& pdf = keys ? set->keys_pdf : set->pupils_pdf;
  if (pdf.empty()) {
    send_html(response, 404, message_page("Not printed", "The printing of this set ended before this part."));
    return;
  }
  if (!set->class_name.empty()) {
    send_pdf(response, pdf, class_file_stem(set->class_name) + (keys ? "-keys.pdf" : "-sheets.pdf"));
    return;
  }
  send_pdf(response, pdf, file_stem(set->sheet_numbers) + (keys ? "-keys.pdf" : "-pupils.pdf"));
}

void WorksheetServer::State::show_sets(const httplib::Request& request, httplib::Response& response,
                                       const Visitor& visitor) {
  SetsView view;
  const std::string sheet = request.get_param_value("sheet");
  if (std::optional<int> number = number_in(sheet, 0, 999)) {
    view.sheet = number;
  } else {
    view.search_text = sheet;
  }
  view.page = number_in(request.get_param_value("page"), 1, kMostPages).value_or(1);
  SetQuery query{visitor.teacher, view.sheet, static_cast<std::size_t>(view.page - 1) * limits.sets_a_page,
                 limits.sets_a_page + 1};
  view.sets = service.sets(query);
  view.older = view.sets.size() > limits.sets_a_page;
  if (view.older) view.sets.pop_back();
  send_html(response, 200, sets_page(view, visitor.signed_in));
}

void WorksheetServer::State::reprint(const httplib::Request& request, httplib::Response& response,
                                     const Visitor& visitor) {
  const std::string id_text = request.matches[1];
  long id = 0;
  std::from_chars(id_text.data(), id_text.data() + id_text.size(), id);
  const bool key = request.matches[2] == "key";
  const Reprinted reprinted = service.reprint(id, key, visitor.teacher);
  switch (reprinted.outcome) {
    case Reprinted::Outcome::done:
      send_pdf(response, reprinted.pdf,
               "sheet-" + std::to_string(reprinted.sheet_number) + (key ? "-key.pdf" : "-worksheet.pdf"));
      return;
    case Reprinted::Outcome::not_printed:
      send_html(response, 404,
                message_page("Not printed", std::string("The printing of set ") + id_text + " ended before its " +
                                                (key ? "answer key" : "worksheet") + ": there is none to reprint."));
      return;
    case Reprinted::Outcome::no_such_set:
      break;
  }
  send_html(response, 404, message_page("No such set", "There is no set " + id_text + " of yours to reprint."));
}

void WorksheetServer::State::sign_out(const httplib::Request& request, httplib::Response& response,
                                      const Visitor& visitor) {
  admission.sign_out(request, response, visitor);
}

std::string WorksheetServer::State::practice_html(const PracticeFormValues& values,
                                                  const std::optional<Refusal>& refusal, bool asked_to_make,
                                                  const Visitor& visitor, practice::Language page_language) {
  PracticeView view;
  view.values = values;
  view.language = page_language;
  view.refusal = refusal;
  view.asked_to_make = asked_to_make;
  std::variant<PracticeOrder, Refusal> order = read_practice_order(values);
  std::optional<std::string> refused;
  if (const auto* wrong = std::get_if<Refusal>(&order)) {
    refused = wrong->message;
  } else {
    refused = service.practice_check(std::get<PracticeOrder>(order));
  }
  if (refused) {
    view.no_preview = "No preview: " + *refused;
  } else {
    view.preview = "/practice/preview.png?" + query_of(practice_fields(values));
    if (view.preview.size() > kLongestPreviewAddress) {
      view.preview.clear();
      view.no_preview = "No preview: the form's texts are too long to show it; Make works all the same.";
    }
  }
  for (const ListedPreset& listed : service.practice_presets(visitor.teacher)) view.presets.push_back(preset_link(listed));
  return practice_page(view, visitor.signed_in);
}

void WorksheetServer::State::show_practice(const httplib::Request& request, httplib::Response& response,
                                           const Visitor& visitor) {
  PracticeFormValues values = practice_values_of(service.practice_defaults());
  // A new form's sheets are in the browser's language.
  const std::optional<practice::Language> browser = practice::accepted_language(request.get_header_value("Accept-Language"));
  if (browser && request.params.empty()) write_sheet_in(*browser, values);
  if (request.has_param("preset")) {
    const std::string name = request.get_param_value("preset");
    const std::vector<ListedPreset> presets = service.practice_presets(visitor.teacher);
    auto preset = std::ranges::find_if(presets, [&](const ListedPreset& listed) { return listed.preset.name == name; });
    if (request.params.size() != 1 || preset == presets.end()) {
      send_html(response, 404, message_page("No such preset", "There is no preset " + name + " here."));
      return;
    }
    PracticeOrder order = service.practice_defaults();
    order.description = preset->preset.description;
    values = practice_values_of(order);
    if (browser && !order.description.language) write_sheet_in(*browser, values);
  } else if (!request.params.empty()) {
    // "Make another set" comes back with the last set's values in the query.
    std::variant<PracticeFormValues, MalformedForm> asked = read_practice_values(request.params);
    if (auto* sent = std::get_if<PracticeFormValues>(&asked)) values = std::move(*sent);
  }
  send_html(response, 200, practice_html(values, std::nullopt, false, visitor, browser.value_or(practice::Language::en)));
}

void WorksheetServer::State::post_practice(const httplib::Request& request, httplib::Response& response,
                                           const Visitor& visitor) {
  const practice::Language page_language =
      practice::accepted_language(request.get_header_value("Accept-Language")).value_or(practice::Language::en);
  std::optional<std::multimap<std::string, std::string>> posted = posted_fields(request, response);
  if (!posted) return;
  std::multimap<std::string, std::string>& fields = *posted;
  std::variant<PracticePost, MalformedForm> read = read_practice_post(fields);
  if (const auto* malformed = std::get_if<MalformedForm>(&read)) {
    send_html(response, 400, message_page(status_heading(400), "Not the practice form: " + malformed->message));
    return;
  }
  PracticePost& post = std::get<PracticePost>(read);
  std::vector<PracticeSectionValues>& sections = post.values.sections;
  switch (post.action) {
    case PracticeAction::add_section:
      if (sections.size() < static_cast<std::size_t>(practice::kMostSections)) sections.push_back(sections.back());
      break;
    case PracticeAction::remove_section:
      if (sections.size() > 1) sections.erase(sections.begin() + (post.section - 1));
      break;
    case PracticeAction::preview:
      break;
    case PracticeAction::make: {
      std::variant<PracticeOrder, Refusal> parsed = read_practice_order(post.values);
      std::optional<Refusal> refusal;
      if (const auto* refused = std::get_if<Refusal>(&parsed)) {
        refusal = *refused;
      } else if (std::optional<std::string> count = service.practice_check(std::get<PracticeOrder>(parsed))) {
        refusal = Refusal{"", *count};
      }
      if (refusal) {
        send_html(response, 400, practice_html(post.values, refusal, true, visitor, page_language));
        return;
      }
      PracticeOrder& order = std::get<PracticeOrder>(parsed);
      order.teacher = visitor.teacher.value_or("");
      std::variant<MadeSet, Refusal> made_set = service.make_practice(order, order.teacher, stop_asked());
      if (const auto* refused = std::get_if<Refusal>(&made_set)) {
        send_html(response, 400, practice_html(post.values, *refused, true, visitor, page_language));
        return;
      }
      MadeSet& set = std::get<MadeSet>(made_set);
      set.teacher = order.teacher;
      set.practice = order;
      send_to_made(response, std::move(set));
      return;
    }
  }
  send_html(response, 200, practice_html(post.values, std::nullopt, false, visitor, page_language));
}

void WorksheetServer::State::send_preview(const httplib::Request& request, httplib::Response& response,
                                          const Visitor&) {
  std::variant<PracticeFormValues, MalformedForm> read = read_practice_values(request.params);
  if (const auto* malformed = std::get_if<MalformedForm>(&read)) {
    send_html(response, 400, message_page(status_heading(400), "Not the practice form: " + malformed->message));
    return;
  }
  std::variant<PracticeOrder, Refusal> order = read_practice_order(std::get<PracticeFormValues>(read));
  std::optional<std::string> refused;
  if (const auto* wrong = std::get_if<Refusal>(&order)) {
    refused = wrong->message;
  } else {
    refused = service.practice_check(std::get<PracticeOrder>(order));
  }
  if (refused) {
    send_html(response, 400, message_page("No preview", *refused));
    return;
  }
  std::string png;
  {
    const Slot slot(previewing);
    png = service.practice_preview(std::get<PracticeOrder>(order), kPracticePreviewDpi);
  }
  response.set_content(std::move(png), "image/png");
}

void WorksheetServer::State::show_classes(const httplib::Request&, httplib::Response& response,
                                          const Visitor& visitor) {
  send_html(response, 200, classes_page(service.classes(visitor.teacher), {}, visitor.signed_in));
}

void WorksheetServer::State::import_class(const httplib::Request& request, httplib::Response& response,
                                          const Visitor& visitor) {
  std::optional<std::multimap<std::string, std::string>> posted = posted_fields(request, response);
  if (!posted) return;
  // A file chosen stands in for the text pasted.
  const std::string file = sent_field(*posted, "csv_file");
  ClassImportView view{sent_field(*posted, "name"), file.empty() ? sent_field(*posted, "csv") : file,
                       sent_field(*posted, "replace") == "yes"};
  const auto refuse = [&](Refusal refusal) {
    view.refusal = std::move(refusal);
    send_html(response, 400, classes_page(service.classes(visitor.teacher), view, visitor.signed_in));
  };
  std::variant<ClassList, Refusal> read = read_class_import(view.name, view.csv);
  if (Refusal* refused = std::get_if<Refusal>(&read)) return refuse(*refused);
  const ClassList& list = std::get<ClassList>(read);
  switch (service.import_class(list, view.replace, visitor.teacher)) {
    case ClassImport::added:
    case ClassImport::replaced:
      response.set_redirect(class_path(list.name), 303);
      return;
    case ClassImport::kept_already:
      return refuse({"name", "your class " + list.name + " is kept already: tick Replace to put this list in its place"});
    case ClassImport::name_taken:
      break;
  }
  // Another teacher's class, or no one's: whether it is there is not the visitor's to know.
  refuse({"name", "choose another name for this class, as " + list.name + " " + visitor.teacher.value_or("Oak")});
}

void WorksheetServer::State::no_such_class(httplib::Response& response, const std::string& name) {
  send_html(response, 404, message_page("No such class", "No class list of yours is named " + name + "."));
}

void WorksheetServer::State::send_class_page(httplib::Response& response, int status, const ClassList& list,
                                             ClassSheetsView view, const Visitor& visitor) {
  for (const ListedPreset& listed : service.practice_presets(visitor.teacher)) {
    const practice::Preset& preset = listed.preset;
    view.presets.emplace_back(preset.name, preset.description.title.empty() ? preset.name : preset.description.title);
  }
  send_html(response, status, class_page(list, view, visitor.signed_in));
}

void WorksheetServer::State::show_class(const std::string& name, httplib::Response& response, const Visitor& visitor) {
  std::optional<ClassList> list = service.class_list(name, visitor.teacher);
  if (!list) return no_such_class(response, name);
  send_class_page(response, 200, *list, {}, visitor);
}

void WorksheetServer::State::make_class_sheets(const std::string& name, const httplib::Request& request,
                                               httplib::Response& response, const Visitor& visitor) {
  std::optional<std::multimap<std::string, std::string>> posted = posted_fields(request, response);
  if (!posted) return;
  std::optional<ClassList> list = service.class_list(name, visitor.teacher);
  if (!list) return no_such_class(response, name);
  ClassSheetsView view{{}, sent_field(*posted, "preset"), sent_field(*posted, "tiers"), sent_field(*posted, "seed")};
  std::variant<ClassSheetsRequest, Refusal> read = read_class_sheets(list->name, view.preset, view.tiers, view.seed);
  if (Refusal* refused = std::get_if<Refusal>(&read)) {
    view.refusal = *refused;
    return send_class_page(response, 400, *list, std::move(view), visitor);
  }
  std::variant<MadeSet, Refusal> made_sheets =
      service.make_class_sheets(std::get<ClassSheetsRequest>(read), visitor.teacher, stop_asked());
  if (Refusal* refused = std::get_if<Refusal>(&made_sheets)) {
    view.refusal = *refused;
    return send_class_page(response, 400, *list, std::move(view), visitor);
  }
  MadeSet& set = std::get<MadeSet>(made_sheets);
  set.teacher = visitor.teacher.value_or("");
  send_to_made(response, std::move(set));
}

void WorksheetServer::State::show_scores(const std::string& name, const httplib::Request& request,
                                         httplib::Response& response, const Visitor& visitor) {
  std::optional<std::vector<PupilNewestSheet>> sheets = service.class_sheets(name, visitor.teacher);
  if (!sheets) return no_such_class(response, name);
  ScoresView view{name, std::move(*sheets)};
  view.saved = request.has_param("saved");
  view.today = local_today();
  view.done_on = view.today;
  send_html(response, 200, scores_page(view, visitor.signed_in));
}

void WorksheetServer::State::post_scores(const std::string& name, const httplib::Request& request,
                                         httplib::Response& response, const Visitor& visitor) {
  std::optional<std::multimap<std::string, std::string>> posted = posted_fields(request, response);
  if (!posted) return;
  std::optional<std::vector<PupilNewestSheet>> sheets = service.class_sheets(name, visitor.teacher);
  if (!sheets) return no_such_class(response, name);
  ScoresView view{name, std::move(*sheets)};
  for (const auto& [field, value] : *posted) view.entered.emplace(field, value);
  view.entered.emplace("", "");  // the form was sent: its empty fields show empty
  view.today = local_today();
  view.done_on = sent_field(*posted, kDoneOnField);
  view.done_on_refusal = done_on_problem(view.done_on, view.today);
  if (!view.done_on_refusal.empty()) {
    send_html(response, 400, scores_page(view, visitor.signed_in));
    return;
  }
  const auto refuse = [&](long set_id, const std::string& message) {
    view.refused_set = set_id;
    view.refusal = message;
    send_html(response, 400, scores_page(view, visitor.signed_in));
  };
  std::vector<EnteredScore> scores;
  for (const auto& [field, value] : *posted) {
    if (!field.starts_with("correct-")) continue;
    const std::optional<int> set_id = number_in(std::string_view(field).substr(8), 1, 999'999'999);
    if (!set_id) return refuse(0, "the form names no sheet " + field.substr(8));
    if (value.empty()) continue;  // not entered: its sheet keeps what it has
    auto sheet = std::ranges::find(view.sheets, std::optional<long>(*set_id), &PupilNewestSheet::set_id);
    if (sheet == view.sheets.end()) return refuse(*set_id, "sheet " + std::to_string(*set_id) + " is no pupil's of this class");
    const std::optional<int> correct = number_in(value, 0, sheet->problems);
    if (!correct) {
      return refuse(*set_id, sheet->pupil.name + ": the correct count is 0 to " + std::to_string(sheet->problems) +
                                 ", the sheet's problems");
    }
    EnteredScore score{*set_id, *correct};
    const std::string time = sent_field(*posted, time_field(*set_id));
    if (!time.empty()) {
      score.seconds = parse_minutes_seconds(time);
      if (!score.seconds) return refuse(*set_id, sheet->pupil.name + ": " + kTimeAsMinutesSeconds);
    }
    scores.push_back(score);
  }
  if (std::optional<std::pair<long, std::string>> refused =
          service.save_scores(name, visitor.teacher, scores, view.done_on)) {
    return refuse(refused->first, refused->second);
  }
  response.set_redirect(class_path(name) + "/scores?saved", 303);
}

void WorksheetServer::State::send_progress(const std::string& name, httplib::Response& response,
                                           const Visitor& visitor) {
  std::optional<std::string> pdf = service.class_progress_pdf(name, visitor.teacher);
  if (!pdf) return no_such_class(response, name);
  send_pdf(response, *pdf, "sumforge-progress.pdf");
}

void WorksheetServer::State::report(const httplib::Request& request, const std::string& what) {
  std::lock_guard lock(errors_mutex);
  errors << "sumforge serve: " << request.method << " " << request.path << ": " << what << std::endl;
}

WorksheetServer::WorksheetServer(WorksheetService& service, std::ostream& errors, const ServerLimits& limits,
                                 const std::optional<TlsFiles>& tls, const PublicAccess& access)
    : state_(std::make_unique<State>(service, errors, limits, tls, access)) {}

WorksheetServer::~WorksheetServer() = default;

std::optional<int> WorksheetServer::bind(const ListenAddress& address) { return state_->transport.bind(address); }

bool WorksheetServer::run() { return state_->transport.run(); }

void WorksheetServer::stop() {
  // First the makes under way, which would otherwise hold the stop until they end.
  state_->stopping = true;
  state_->transport.stop();
}

int serve(WorksheetService& service, const ServeOptions& options, std::ostream& out, std::ostream& errors,
          const ServerLimits& limits) {
  std::optional<ListenAddress> address = parse_listen_address(options.listen);
  if (!address) {
    errors << "sumforge serve: --listen takes ADDR:PORT, for example " << kDefaultListen << " or 0.0.0.0:8421, not "
           << options.listen << std::endl;
    return kServeBadArguments;
  }
  if (const std::string refusal = refusal_to_serve(service, address->host, options.access.proxy.has_value());
      !refusal.empty()) {
    errors << "sumforge serve: " << refusal << std::endl;
    return kServeFailed;
  }
  // The break signals are blocked here, before the server's threads start and inherit the mask, so
  // that they reach only the thread that waits for them.
  sigset_t breaks;
  sigemptyset(&breaks);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&breaks, number);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &breaks, &previous);

  std::optional<WorksheetServer> server;
  try {
    server.emplace(service, errors, limits, options.tls, options.access);
  } catch (const TlsRefused& refusal) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errors << "sumforge serve: " << refusal.what() << std::endl;
    return kServeFailed;
  }
  std::optional<int> port = server->bind(*address);
  if (!port) {
    const int reason = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errors << "sumforge serve: cannot listen on " << options.listen << ": "
           << (reason != 0 ? std::strerror(reason) : "no such address here") << std::endl;
    return kServeFailed;
  }
  address->port = *port;
  const bool tls = options.tls.has_value();
  if (!tls && listens_beyond_this_computer(address->host)) {
    errors << "sumforge serve: warning: plain HTTP beyond this computer: anyone on the network can read the "
              "pages, the answer keys and the passwords on their way; serve with --tls-cert and --tls-key, or "
              "behind a reverse proxy with TLS (see the README)"
           << std::endl;
  }
  const std::vector<std::string> urls = reachable_urls(*address, tls);
  out << "Serving worksheets on ";
  for (std::size_t i = 0; i < urls.size(); ++i) {
    out << (i == 0 ? "" : i + 1 == urls.size() ? " and " : ", ") << urls[i];
  }
  out << " (Ctrl-C stops)" << std::endl;

  // The waiter looks up now and then, so that it also ends when run() ends without a signal.
  std::atomic<bool> run_ended{false};
  std::thread signal_waiter([&] {
    const timespec look_up_every{0, 200'000'000};
    while (!run_ended) {
      if (sigtimedwait(&breaks, nullptr, &look_up_every) > 0) {
        server->stop();
        return;
      }
    }
  });
  const bool served = server->run();
  run_ended = true;
  signal_waiter.join();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (!served) {
    errors << "sumforge serve: the server stopped taking connections" << std::endl;
    return kServeFailed;
  }
  out << "Stopped." << std::endl;
  return kServeStopped;
}

int serve(WorksheetService& service, std::string_view listen, std::ostream& out, std::ostream& errors,
          const ServerLimits& limits) {
  return serve(service, ServeOptions{std::string(listen), std::nullopt, {}}, out, errors, limits);
}

}  // namespace sumforge
