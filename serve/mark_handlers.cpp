#include "serve/mark_handlers.h"

#include <algorithm>

#include "serve/class_pages.h"
#include "serve/mark_page.h"
#include "serve/page_language.h"
#include "serve/responses.h"
#include "service/marking_desk.h"

namespace sumforge {
namespace {

void send_not_marking(httplib::Response& response) {
  send_html(response, 404, message_page(status_heading(404), "This server marks no scans."));
}

bool scanned_whole(const ScanMarking& marking, const std::string& code) {
  return std::ranges::any_of(marking.sheets, [&](const ScannedSheet& sheet) {
    return sheet.code == code && sheet.pages_scanned == sheet.pages;
  });
}

}  // namespace

std::string MarkHandlers::own_class(const std::string& sent, const Visitor& visitor) {
  if (sent.empty() || !parts_.service.class_list(sent, visitor.teacher)) return "";
  return sent;
}

void MarkHandlers::post_scans(const Routed& routed, httplib::Response& response) {
  std::optional<std::multimap<std::string, std::string>> posted = posted_fields(routed.request, response);
  if (!posted) return;
  MarkingDesk* desk = parts_.service.marking_desk();
  if (!desk) return send_not_marking(response);
  const Visitor& visitor = routed.visitor;
  const std::string class_name = own_class(sent_field(*posted, "class"), visitor);
  const auto scans = routed.request.files.find("scans");
  if (scans == routed.request.files.end() || scans->second.content.empty()) {
    return send_html(response, 400,
                     scans_refused_page(class_name, page_word("choose the PDF of the scans"), visitor.signed_in));
  }
  std::variant<std::string, MarkingRefusal> proposed = desk->propose(scans->second.content, visitor.teacher);
  if (const MarkingRefusal* refused = std::get_if<MarkingRefusal>(&proposed)) {
    return send_html(response, 400, scans_refused_page(class_name, refused->reason, visitor.signed_in));
  }
  std::string address = marks_path(std::get<std::string>(proposed));
  if (!class_name.empty()) address += "?" + query_of({{"class", class_name}});
  response.set_redirect(address, 303);
}

void MarkHandlers::show_marks(const Routed& routed, httplib::Response& response) {
  MarkingDesk* desk = parts_.service.marking_desk();
  if (!desk) return send_not_marking(response);
  const std::optional<ScanMarking> marking = desk->proposal(routed.parts[0], routed.visitor.teacher);
  if (!marking) return send_not_found(response);
  const std::string class_name = own_class(routed.request.get_param_value("class"), routed.visitor);
  send_html_with_pictures(response, 200,
                          marks_review_page(*marking, routed.parts[0], class_name, "", routed.visitor.signed_in));
}

void MarkHandlers::save_marks(const Routed& routed, httplib::Response& response) {
  std::optional<std::multimap<std::string, std::string>> posted = posted_fields(routed.request, response);
  if (!posted) return;
  MarkingDesk* desk = parts_.service.marking_desk();
  if (!desk) return send_not_marking(response);
  const Visitor& visitor = routed.visitor;
  const std::string& token = routed.parts[0];
  const std::optional<ScanMarking> marking = desk->proposal(token, visitor.teacher);
  if (!marking) return send_not_found(response);
  const std::string class_name = own_class(sent_field(*posted, "class"), visitor);
  std::vector<ScanDecision> decisions;
  std::string undecided;
  for (const ScannedProblem& problem : marking->problems) {
    const std::string sent = sent_field(*posted, mark_field(problem));
    if (problem.verdict == "unsure") {
      if (sent == "right" || sent == "wrong") {
        decisions.push_back({problem.code, problem.problem, sent == "right"});
      } else if (scanned_whole(*marking, problem.code)) {
        undecided += (undecided.empty() ? "" : ", ") + problem.code + "/" + std::to_string(problem.problem);
      }
    } else if (sent == "flip") {
      decisions.push_back({problem.code, problem.problem, problem.verdict != "right"});
    }
  }
  const auto refuse = [&](const std::string& reason) {
    send_html_with_pictures(response, 400, marks_review_page(*marking, token, class_name, reason, visitor.signed_in));
  };
  if (!undecided.empty()) return refuse(page_text("Mark each unsure problem right or wrong: {1}", {undecided}));
  if (std::optional<MarkingRefusal> refused = desk->confirm(token, visitor.teacher, decisions)) {
    return refuse(refused->reason);
  }
  response.set_redirect(class_name.empty() ? "/classes" : class_path(class_name) + "/scores", 303);
}

}  // namespace sumforge
