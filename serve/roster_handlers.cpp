#include "serve/roster_handlers.h"

#include "runtime/ascii_case.h"
#include "serve/class_pages.h"
#include "serve/page_language.h"
#include "serve/responses.h"

namespace sumforge {
namespace {

// The name a browser gives a file, without the folders some send with it, in small letters: it
// only says which of the roster's files it is, and is never a path here.
std::string file_name_of(std::string_view sent) {
  const std::size_t slash = sent.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? sent : sent.substr(slash + 1));
  for (char& c : name) c = ascii_lower(c);
  return name;
}

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") + 1 - first));
}

}  // namespace

std::variant<RosterUpload, Refusal> read_roster_upload(const httplib::Request& request) {
  RosterUpload upload;
  const auto add = [&](const std::string& name, std::string content) -> std::optional<Refusal> {
    if (!upload.files.emplace(name, std::move(content)).second) {
      return Refusal{"roster", page_text("{1} is sent twice: choose each of the roster's files once", {name})};
    }
    return std::nullopt;
  };
  const auto [first, last] = request.files.equal_range("roster");
  for (auto part = first; part != last; ++part) {
    const std::string name = file_name_of(part->second.filename);
    if (name.empty() && part->second.content.empty()) continue;  // no file chosen
    std::optional<Refusal> refused;
    if (name.ends_with(".zip")) {
      try {
        for (auto& [inner, content] : roster_zip_files(part->second.content, name, kMostRosterUnpackedBytes)) {
          if (!refused) refused = add(file_name_of(inner), std::move(content));
        }
      } catch (const RosterError& error) {
        refused = Refusal{"roster", error.what()};
      }
    } else if (name.ends_with(".csv")) {
      refused = add(name, part->second.content);
    } else {
      refused = Refusal{"roster", page_text("{1}: a roster's files are CSV files, or a ZIP of them", {name})};
    }
    if (refused) return *refused;
  }
  if (upload.files.empty()) return Refusal{"roster", page_word("choose the roster's files")};
  if (upload.files.contains("manifest.csv")) upload.format = RosterFormat::oneroster;
  return upload;
}

void RosterHandlers::post_roster(const Routed& routed, httplib::Response& response) {
  std::optional<std::multimap<std::string, std::string>> posted = posted_fields(routed.request, response);
  if (!posted) return;
  const Visitor& visitor = routed.visitor;
  const std::string teacher = visitor.teacher.value_or("");
  RosterChoiceView view{sent_field(*posted, "upload"),
                        {},
                        trimmed(sent_field(*posted, "class_id")),
                        {},
                        trimmed(sent_field(*posted, "name"))};
  // A refusal of the files themselves: the classes' page again, its upload form saying why.
  const auto refuse_files = [&](Refusal refusal) {
    ClassImportView import;
    import.roster = {view.class_id, view.name, std::move(refusal)};
    send_html(response, 400, classes_page(parts_.service.classes(visitor.teacher), import, visitor.signed_in));
  };
  std::shared_ptr<const RosterUpload> upload;
  if (!view.upload.empty()) {
    upload = uploads_.find(view.upload, teacher);
    if (!upload)
      return refuse_files({"roster", page_word("the roster's files are no longer held here: choose them again")});
  } else {
    std::variant<RosterUpload, Refusal> read = read_roster_upload(routed.request);
    if (Refusal* refused = std::get_if<Refusal>(&read)) return refuse_files(*refused);
    std::optional<std::string> token = uploads_.add(teacher, std::move(std::get<RosterUpload>(read)));
    if (!token) return refuse_files({"roster", page_word("the roster's files are larger than this server holds")});
    view.upload = *token;
    upload = uploads_.find(view.upload, teacher);
  }
  const RosterFiles files = [upload](std::string_view name) -> std::optional<std::string> {
    const auto found = upload->files.find(std::string(name));
    return found == upload->files.end() ? std::nullopt : std::optional(found->second);
  };
  try {
    view.classes = roster_classes(upload->format, files);
  } catch (const RosterError& error) {
    return refuse_files({"roster", error.what()});
  }
  if (view.class_id.empty() && view.classes.size() == 1) view.class_id = view.classes.front().id;
  const auto show = [&](int status) { send_html(response, status, roster_choice_page(view, visitor.signed_in)); };
  if (view.class_id.empty()) return show(200);
  try {
    view.pupils = read_roster_class(upload->format, files, view.class_id);
  } catch (const RosterError& error) {
    view.refusal = Refusal{"class_id", error.what()};
    return show(400);
  }
  if (view.name.empty()) {
    // The roster's title names the class here too, when it can.
    auto listed = std::ranges::find(view.classes, view.class_id, &RosterClass::id);
    if (listed != view.classes.end() && class_name_problem(listed->title).empty()) view.name = listed->title;
  }
  const std::string action = sent_field(*posted, "action");
  if (action != "add" && action != "replace") return show(200);
  if (std::string problem = class_name_problem(view.name); !problem.empty()) {
    view.refusal = Refusal{"name", problem};
    return show(400);
  }
  switch (parts_.service.import_class({view.name, view.pupils}, action == "replace", visitor.teacher)) {
    case ClassImport::added:
    case ClassImport::replaced:
      response.set_redirect(class_path(view.name), 303);
      return;
    case ClassImport::kept_already:
      view.refusal = Refusal{"name", page_text("your class {1} is kept already: Replace the pupils puts these in "
                                               "its place",
                                               {view.name})};
      return show(400);
    case ClassImport::name_taken:
      break;
  }
  // Another teacher's class, or no one's: whether it is there is not the visitor's to know.
  view.refusal = Refusal{"name", page_word("choose another name for this class")};
  show(400);
}

}  // namespace sumforge
