#include "serve/set_handlers.h"

#include <charconv>

#include "serve/class_forms.h"
#include "serve/class_pages.h"
#include "serve/page_language.h"
#include "serve/pages.h"
#include "serve/practice_form.h"
#include "serve/responses.h"
#include "service/visibility.h"

namespace sumforge {
namespace {

constexpr std::string_view kSetGone =
    "This server no longer holds that set: make it again, or reprint its sheets from the list of recent sets.";
constexpr int kMostPages = 1'000'000;

// A download name that tells the sets apart: "sumforge-sheet-235" or "sumforge-30-sheets-from-235".
std::string file_stem(const std::vector<int>& sheet_numbers) {
  if (sheet_numbers.empty()) return "sumforge";
  const std::string first = std::to_string(sheet_numbers.front());
  if (sheet_numbers.size() == 1) return "sumforge-sheet-" + first;
  return "sumforge-" + std::to_string(sheet_numbers.size()) + "-sheets-from-" + first;
}

}  // namespace

std::string SetHandlers::form_with_recent(const FormValues& values, const std::optional<Refusal>& refusal,
                                          const Visitor& visitor) {
  try {
    const std::vector<RecentSet> recent = parts_.service.sets(
        {visitor.teacher, std::nullopt, 0, static_cast<std::size_t>(std::max(parts_.limits.recent_sets, 0))});
    return form_page(values, refusal, recent, visitor.signed_in);
  } catch (const std::exception& fault) {
    return form_page(values, refusal, {}, visitor.signed_in, fault.what());
  }
}

void SetHandlers::show_form(const Routed& routed, httplib::Response& response) {
  // "Make another set" comes back with the last set's choices in the query.
  FormValues values = form_values_of(parts_.service.defaults());
  if (!routed.request.params.empty()) {
    std::variant<FormValues, MalformedForm> asked = read_form_values(routed.request.params);
    if (auto* choices = std::get_if<FormValues>(&asked)) values = std::move(*choices);
  }
  send_html(response, 200, form_with_recent(values, std::nullopt, routed.visitor));
}

void SetHandlers::make(const Routed& routed, httplib::Response& response) {
  std::optional<std::multimap<std::string, std::string>> posted = posted_fields(routed.request, response);
  if (!posted) return;
  std::variant<FormValues, MalformedForm> read = read_form_values(*posted);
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
    refusal = parts_.service.check(std::get<ClassSetOrder>(parsed));
  }
  if (refusal) {
    send_html(response, 400, form_with_recent(values, refusal, routed.visitor));
    return;
  }
  const ClassSetOrder& asked = std::get<ClassSetOrder>(parsed);
  MadeSet set = parts_.service.make(asked, routed.visitor.teacher.value_or(""));
  set.teacher = routed.visitor.teacher.value_or("");
  set.request = asked;
  send_to_made(parts_, response, std::move(set));
}

std::shared_ptr<const MadeSet> SetHandlers::made_set_of(const std::string& token, const Visitor& visitor) {
  std::shared_ptr<const MadeSet> set = parts_.made.find(token);
  if (set && !visible_to(visitor.teacher, set->teacher, set->class_name.empty() ? Holds::sheets : Holds::pupils)) {
    return nullptr;
  }
  return set;
}

void SetHandlers::show_made(const Routed& routed, httplib::Response& response) {
  const std::string& token = routed.parts[0];
  std::shared_ptr<const MadeSet> set = made_set_of(token, routed.visitor);
  if (!set) {
    send_html(response, 404, message_page("No longer here", kSetGone));
    return;
  }
  const SignedInOrNot& signed_in = routed.visitor.signed_in;
  if (!set->class_name.empty()) {
    send_html(response, 200,
              class_made_page("/made/" + token, set->class_name, set->sheet_numbers.size(), signed_in, set->journaled));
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
  send_html(response, 200, made_page("/made/" + token, set->sheet_numbers, again, signed_in, set->journaled));
}

void SetHandlers::send_made_pdf(const Routed& routed, httplib::Response& response) {
  std::shared_ptr<const MadeSet> set = made_set_of(routed.parts[0], routed.visitor);
  if (!set) {
    send_html(response, 404, message_page("No longer here", kSetGone));
    return;
  }
  const bool keys = routed.parts[1] == "keys";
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

void SetHandlers::show_sets(const Routed& routed, httplib::Response& response) {
  SetsView view;
  const std::string sheet = routed.request.get_param_value("sheet");
  if (std::optional<int> number = number_in(sheet, 0, 999)) {
    view.sheet = number;
  } else {
    view.search_text = sheet;
  }
  view.page = number_in(routed.request.get_param_value("page"), 1, kMostPages).value_or(1);
  const std::size_t a_page = parts_.limits.sets_a_page;
  view.sets = parts_.service.sets(
      {routed.visitor.teacher, view.sheet, static_cast<std::size_t>(view.page - 1) * a_page, a_page + 1});
  view.older = view.sets.size() > a_page;
  if (view.older) view.sets.pop_back();
  send_html(response, 200, sets_page(view, routed.visitor.signed_in));
}

void SetHandlers::reprint(const Routed& routed, httplib::Response& response) {
  const std::string& id_text = routed.parts[0];
  long id = 0;
  std::from_chars(id_text.data(), id_text.data() + id_text.size(), id);
  const bool key = routed.parts[1] == "key";
  const Reprinted reprinted = parts_.service.reprint(id, key, routed.visitor.teacher);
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
  send_html(response, 404, message_page("No such set", page_text("There is no set {1} of yours to reprint.", {id_text})));
}

void SetHandlers::reprint_set(const Routed& routed, httplib::Response& response) {
  const std::string& id_text = routed.parts[0];
  long id = 0;
  std::from_chars(id_text.data(), id_text.data() + id_text.size(), id);
  const bool keys = routed.parts[1] == "keys";
  const Reprinted reprinted = parts_.service.reprint_set(id, keys, routed.visitor.teacher);
  switch (reprinted.outcome) {
    case Reprinted::Outcome::done:
      send_pdf(response, reprinted.pdf,
               "sumforge-set-" + id_text + "-from-sheet-" + std::to_string(reprinted.sheet_number) +
                   (keys ? "-keys.pdf" : "-pupils.pdf"));
      return;
    case Reprinted::Outcome::not_printed:
      send_html(response, 404,
                message_page("Not printed", std::string("The printing of set ") + id_text + " ended before its " +
                                                (keys ? "answer keys" : "worksheets") + ": there is none to reprint."));
      return;
    case Reprinted::Outcome::no_such_set:
      break;
  }
  send_html(response, 404, message_page("No such set", page_text("There is no set {1} of yours to reprint.", {id_text})));
}

}  // namespace sumforge
