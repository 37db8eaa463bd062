#include "serve/class_handlers.h"

#include <algorithm>
#include <chrono>

#include "runtime/calendar_day.h"
#include "serve/answer_pages.h"
#include "serve/class_forms.h"
#include "serve/page_language.h"
#include "serve/pages.h"
#include "serve/responses.h"

namespace sumforge {
namespace {

void no_such_class(httplib::Response& response, const std::string& name) {
  send_html(response, 404, message_page("No such class", page_text("No class list of yours is named {1}.", {name})));
}

}  // namespace

void ClassHandlers::show_classes(const Routed& routed, httplib::Response& response) {
  send_html(response, 200, classes_page(parts_.service.classes(routed.visitor.teacher), {}, routed.visitor.signed_in));
}

void ClassHandlers::import_class(const Routed& routed, httplib::Response& response) {
  std::optional<std::multimap<std::string, std::string>> posted = posted_fields(routed.request, response);
  if (!posted) return;
  const Visitor& visitor = routed.visitor;
  // A file chosen stands in for the text pasted.
  const std::string file = sent_field(*posted, "csv_file");
  ClassImportView view{sent_field(*posted, "name"), file.empty() ? sent_field(*posted, "csv") : file,
                       sent_field(*posted, "replace") == "yes"};
  const auto refuse = [&](Refusal refusal) {
    view.refusal = std::move(refusal);
    send_html(response, 400, classes_page(parts_.service.classes(visitor.teacher), view, visitor.signed_in));
  };
  std::variant<ClassList, Refusal> read = read_class_import(view.name, view.csv);
  if (Refusal* refused = std::get_if<Refusal>(&read)) return refuse(*refused);
  const ClassList& list = std::get<ClassList>(read);
  switch (parts_.service.import_class(list, view.replace, visitor.teacher)) {
    case ClassImport::added:
    case ClassImport::replaced:
      response.set_redirect(class_path(list.name), 303);
      return;
    case ClassImport::kept_already:
      return refuse(
          {"name", page_text("your class {1} is kept already: tick Replace to put this list in its place", {list.name})});
    case ClassImport::name_taken:
      break;
  }
  // Another teacher's class, or no one's: whether it is there is not the visitor's to know.
  refuse({"name", page_word("choose another name for this class")});
}

void ClassHandlers::send_class_page(httplib::Response& response, int status, const ClassList& list,
                                    ClassSheetsView view, const Visitor& visitor) {
  view.presets = parts_.service.practice_presets(visitor.teacher);
  std::string answers;
  if (AnswerDesk* desk = parts_.service.answer_desk()) {
    answers = class_answers_section(*desk, list.name, visitor.teacher, visitor.signed_in,
                                    std::chrono::duration_cast<std::chrono::seconds>(parts_.limits.clock().time_since_epoch()).count());
  }
  send_html(response, status, class_page(list, view, visitor.signed_in, answers));
}

void ClassHandlers::show_class(const Routed& routed, httplib::Response& response) {
  const std::string& name = routed.parts[0];
  std::optional<ClassList> list = parts_.service.class_list(name, routed.visitor.teacher);
  if (!list) return no_such_class(response, name);
  send_class_page(response, 200, *list, {}, routed.visitor);
}

void ClassHandlers::make_class_sheets(const Routed& routed, httplib::Response& response) {
  std::optional<std::multimap<std::string, std::string>> posted = posted_fields(routed.request, response);
  if (!posted) return;
  const std::string& name = routed.parts[0];
  const Visitor& visitor = routed.visitor;
  std::optional<ClassList> list = parts_.service.class_list(name, visitor.teacher);
  if (!list) return no_such_class(response, name);
  ClassSheetsView view{{}, read_class_sheets_choice(*list, *posted)};
  std::variant<ClassSheetsRequest, Refusal> read =
      read_class_sheets(*list, view.choice, parts_.service.practice_presets(visitor.teacher));
  if (Refusal* refused = std::get_if<Refusal>(&read)) {
    view.refusal = *refused;
    return send_class_page(response, 400, *list, std::move(view), visitor);
  }
  std::variant<MadeSet, Refusal> made_sheets =
      parts_.service.make_class_sheets(std::get<ClassSheetsRequest>(read), visitor.teacher, parts_.stop_asked);
  if (Refusal* refused = std::get_if<Refusal>(&made_sheets)) {
    view.refusal = *refused;
    return send_class_page(response, 400, *list, std::move(view), visitor);
  }
  MadeSet& set = std::get<MadeSet>(made_sheets);
  set.teacher = visitor.teacher.value_or("");
  send_to_made(parts_, response, std::move(set));
}

void ClassHandlers::show_scores(const Routed& routed, httplib::Response& response) {
  const std::string& name = routed.parts[0];
  std::optional<std::vector<PupilNewestSheet>> sheets = parts_.service.class_sheets(name, routed.visitor.teacher);
  if (!sheets) return no_such_class(response, name);
  ScoresView view{name, std::move(*sheets)};
  view.saved = routed.request.has_param("saved");
  view.today = local_today();
  view.done_on = view.today;
  send_html(response, 200, scores_page(view, routed.visitor.signed_in));
}

void ClassHandlers::post_scores(const Routed& routed, httplib::Response& response) {
  std::optional<std::multimap<std::string, std::string>> posted = posted_fields(routed.request, response);
  if (!posted) return;
  const std::string& name = routed.parts[0];
  const Visitor& visitor = routed.visitor;
  std::optional<std::vector<PupilNewestSheet>> sheets = parts_.service.class_sheets(name, visitor.teacher);
  if (!sheets) return no_such_class(response, name);
  ScoresView view{name, std::move(*sheets)};
  view.today = local_today();
  if (posted->contains(kSheetField)) return post_sheet_score(routed, *posted, std::move(view), response);
  for (const auto& [field, value] : *posted) view.entered.emplace(field, value);
  view.entered.emplace("", "");  // the form was sent: its empty fields show empty
  view.done_on = sent_field(*posted, kDoneOnField);
  ScoresReading reading = read_scores(*posted, view.sheets, view.today);
  if (reading.refusals.empty()) {
    if (std::optional<std::pair<long, std::string>> refused =
            parts_.service.save_scores(name, visitor.teacher, reading.scores, view.done_on)) {
      reading.refusals.push_back({correct_field(refused->first), refused->second});
    }
  }
  if (!reading.refusals.empty()) {
    view.refusals = std::move(reading.refusals);
    send_html(response, 400, scores_page(view, visitor.signed_in));
    return;
  }
  response.set_redirect(class_path(name) + "/scores?saved", 303);
}

void ClassHandlers::post_sheet_score(const Routed& routed, const std::multimap<std::string, std::string>& posted,
                                     ScoresView view, httplib::Response& response) {
  for (const auto& [field, value] : posted) view.sheet_entered.emplace(field, value);
  view.done_on = view.today;
  std::variant<SheetScoreReading, Refusal> read = read_sheet_score(posted, view.today);
  if (const SheetScoreReading* reading = std::get_if<SheetScoreReading>(&read)) {
    std::variant<SavedSheetScore, Refusal> saved =
        parts_.service.save_sheet_score(view.class_name, routed.visitor.teacher, reading->score, reading->done_on);
    if (std::holds_alternative<SavedSheetScore>(saved)) {
      response.set_redirect(class_path(view.class_name) + "/scores?saved", 303);
      return;
    }
    Refusal refused = std::get<Refusal>(saved);
    read = Refusal{sheet_score_field(refused.field), refused.message};
  }
  view.sheet_refusal = std::get<Refusal>(read);
  send_html(response, 400, scores_page(view, routed.visitor.signed_in));
}

void ClassHandlers::send_progress(const Routed& routed, httplib::Response& response) {
  const std::string& name = routed.parts[0];
  std::optional<std::string> pdf = parts_.service.class_progress_pdf(name, routed.visitor.teacher);
  if (!pdf) return no_such_class(response, name);
  send_pdf(response, *pdf, "sumforge-progress.pdf");
}

void ClassHandlers::send_pupil_export(const Routed& routed, httplib::Response& response) {
  const std::optional<std::string> json =
      parts_.service.pupil_export(routed.parts[0], routed.parts[1], routed.visitor.teacher);
  if (!json) return send_not_found(response);
  // The file's name holds no pupil's name: a header is no place for it.
  response.set_header("Content-Disposition", "attachment; filename=\"sumforge-pupil.json\"");
  response.set_content(*json, "application/json; charset=utf-8");
}

}  // namespace sumforge
