#include "serve/practice_handlers.h"

#include <algorithm>

#include "practice/sheet_language.h"
#include "serve/page_language.h"
#include "serve/pages.h"
#include "serve/practice_page.h"
#include "serve/responses.h"

namespace sumforge {
namespace {

// At 60 dots an inch a picture of 510 by 660 for Letter.
constexpr double kPracticePreviewDpi = 60;

}  // namespace

std::optional<std::string> PracticeHandlers::refused(const PracticeFormValues& values) const {
  std::variant<PracticeOrder, Refusal> order = read_practice_order(values);
  if (const auto* wrong = std::get_if<Refusal>(&order)) return wrong->message;
  return parts_.service.practice_check(std::get<PracticeOrder>(order));
}

PracticeFormValues PracticeHandlers::with_first_seed(PracticeFormValues values) {
  if (!values.first_seed.empty()) return values;
  std::variant<PracticeOrder, Refusal> order = read_practice_order(values);
  if (const auto* asked = std::get_if<PracticeOrder>(&order)) {
    values.first_seed = std::to_string(parts_.service.practice_seed(*asked));
  }
  return values;
}

std::string PracticeHandlers::practice_html(const PracticeFormValues& values, const std::optional<Refusal>& refusal,
                                            bool asked_to_make, const Visitor& visitor,
                                            practice::Language page_language) {
  PracticeView view;
  view.language = page_language;
  // The preview draws sheet 1 of the set that Make will make: the seed chosen now stays in the form.
  view.values = with_first_seed(values);
  view.refusal = refusal;
  view.asked_to_make = asked_to_make;
  if (std::optional<std::string> no_sheet = refused(view.values)) {
    view.no_preview = "No preview: " + *no_sheet;
  } else {
    view.preview = "/practice/preview.png?" + query_of(practice_fields(view.values));
    if (view.preview.size() > kLongestPreviewAddress) {
      view.preview.clear();
      view.no_preview = "No preview: the form's texts are too long to show it; Make works all the same.";
    }
  }
  for (const ListedPreset& listed : parts_.service.practice_presets(visitor.teacher)) {
    view.presets.push_back(preset_link(listed));
  }
  return practice_page(view, visitor.signed_in);
}

void PracticeHandlers::show_practice(const Routed& routed, httplib::Response& response) {
  const httplib::Request& request = routed.request;
  PracticeFormValues values = practice_values_of(parts_.service.practice_defaults());
  // A new form's sheets are in the browser's language.
  const std::optional<practice::Language> browser =
      practice::accepted_language(request.get_header_value("Accept-Language"));
  if (browser && request.params.empty()) write_sheet_in(*browser, values);
  if (request.has_param("preset")) {
    const std::string name = request.get_param_value("preset");
    const std::vector<ListedPreset> presets = parts_.service.practice_presets(routed.visitor.teacher);
    auto preset = std::ranges::find_if(presets, [&](const ListedPreset& listed) { return listed.preset.name == name; });
    if (request.params.size() != 1 || preset == presets.end()) {
      send_html(response, 404, message_page("No such preset", page_text("There is no preset {1} here.", {name})));
      return;
    }
    PracticeOrder order = parts_.service.practice_defaults();
    order.description = preset->preset.description;
    values = practice_values_of(order);
    if (browser && !order.description.language) write_sheet_in(*browser, values);
  } else if (!request.params.empty()) {
    // "Make another set" comes back with the last set's values in the query.
    std::variant<PracticeFormValues, MalformedForm> asked = read_practice_values(request.params);
    if (auto* sent = std::get_if<PracticeFormValues>(&asked)) values = std::move(*sent);
  }
  send_html(response, 200,
            practice_html(values, std::nullopt, false, routed.visitor, browser.value_or(practice::Language::en)));
}

void PracticeHandlers::post_practice(const Routed& routed, httplib::Response& response) {
  const practice::Language page_language =
      practice::accepted_language(routed.request.get_header_value("Accept-Language")).value_or(practice::Language::en);
  std::optional<std::multimap<std::string, std::string>> posted = posted_fields(routed.request, response);
  if (!posted) return;
  std::variant<PracticePost, MalformedForm> read = read_practice_post(*posted);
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
    case PracticeAction::make:
      return make(post.values, response, routed.visitor, page_language);
  }
  send_html(response, 200, practice_html(post.values, std::nullopt, false, routed.visitor, page_language));
}

void PracticeHandlers::make(PracticeFormValues& values, httplib::Response& response, const Visitor& visitor,
                            practice::Language page_language) {
  std::variant<PracticeOrder, Refusal> parsed = read_practice_order(values);
  std::optional<Refusal> refusal;
  if (const auto* refused = std::get_if<Refusal>(&parsed)) {
    refusal = *refused;
  } else if (std::optional<std::string> count = parts_.service.practice_check(std::get<PracticeOrder>(parsed))) {
    refusal = Refusal{"", *count};
  }
  if (refusal) {
    send_html(response, 400, practice_html(values, refusal, true, visitor, page_language));
    return;
  }
  PracticeOrder& order = std::get<PracticeOrder>(parsed);
  order.teacher = visitor.teacher.value_or("");
  std::variant<MadeSet, Refusal> made_set = parts_.service.make_practice(order, order.teacher, parts_.stop_asked);
  if (const auto* refused = std::get_if<Refusal>(&made_set)) {
    send_html(response, 400, practice_html(values, *refused, true, visitor, page_language));
    return;
  }
  MadeSet& set = std::get<MadeSet>(made_set);
  set.teacher = order.teacher;
  set.practice = order;
  send_to_made(parts_, response, std::move(set));
}

void PracticeHandlers::send_preview(const Routed& routed, httplib::Response& response) {
  std::variant<PracticeFormValues, MalformedForm> read = read_practice_values(routed.request.params);
  if (const auto* malformed = std::get_if<MalformedForm>(&read)) {
    send_html(response, 400, message_page(status_heading(400), "Not the practice form: " + malformed->message));
    return;
  }
  const PracticeFormValues& values = std::get<PracticeFormValues>(read);
  if (std::optional<std::string> no_sheet = refused(values)) {
    send_html(response, 400, message_page("No preview", *no_sheet));
    return;
  }
  std::string png;
  {
    const Slot slot(previewing_);
    png = parts_.service.practice_preview(std::get<PracticeOrder>(read_practice_order(values)), kPracticePreviewDpi);
  }
  response.set_content(std::move(png), "image/png");
}

}  // namespace sumforge
