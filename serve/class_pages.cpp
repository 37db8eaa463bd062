#include "serve/class_pages.h"

#include <httplib.h>

namespace sumforge {
namespace {

std::string cell(std::string_view text) { return "<td>" + html_escape(text) + "</td>"; }

std::string minutes_seconds(int seconds) {
  const std::string rest = std::to_string(seconds % 60);
  return std::to_string(seconds / 60) + ":" + (rest.size() == 1 ? "0" : "") + rest;
}

}  // namespace

std::string class_path(std::string_view name) {
  return "/classes/" + httplib::detail::encode_query_param(std::string(name));
}

std::string classes_page(const std::vector<ListedClass>& classes, const SignedInOrNot& signed_in) {
  std::string body = "<h1>Classes</h1>\n";
  if (classes.empty()) {
    body += "<p>No class list is kept yet: add one with sumforge class add NAME FILE.csv</p>\n";
  } else {
    body += "<table>\n<thead><tr><th>Class</th><th>Pupils</th><th>Added</th></tr></thead>\n<tbody>\n";
    for (const ListedClass& listed : classes) {
      body += "<tr><td><a" + html_attribute("href", class_path(listed.name)) + ">" + html_escape(listed.name) +
              "</a></td>" + cell(std::to_string(listed.pupils)) + cell(listed.added) + "</tr>\n";
    }
    body += "</tbody>\n</table>\n";
  }
  body += "<p><a href=\"/\">Make a class set</a></p>\n" + signed_in_line(signed_in);
  return html_page("Classes - Sumforge worksheets", body);
}

std::string class_page(const ClassList& list, const SignedInOrNot& signed_in) {
  const std::string path = class_path(list.name);
  std::string body = "<h1>Class " + html_escape(list.name) + "</h1>\n";
  body += "<table>\n<thead><tr><th>Pupil</th><th>Tier</th><th>Print</th><th>Notes</th></tr></thead>\n<tbody>\n";
  for (const Pupil& pupil : list.pupils) {
    body += "<tr>" + cell(pupil.name) + cell(pupil.tier) + cell(pupil.large_print ? "large" : "normal") +
            cell(pupil.notes) + "</tr>\n";
  }
  body += "</tbody>\n</table>\n<ul class=\"downloads\">\n<li><a" + html_attribute("href", path + "/scores") +
          ">Enter scores</a></li>\n<li><a" + html_attribute("href", path + "/progress.pdf") +
          " type=\"application/pdf\">Progress charts (PDF)</a></li>\n</ul>\n<p><a href=\"/classes\">All classes</a></p>\n" +
          signed_in_line(signed_in);
  return html_page("Class " + list.name + " - Sumforge worksheets", body);
}

std::string correct_field(long set_id) { return "correct-" + std::to_string(set_id); }
std::string time_field(long set_id) { return "time-" + std::to_string(set_id); }

std::string scores_page(const ScoresView& view, const SignedInOrNot& signed_in) {
  std::string body = "<h1>Scores of class " + html_escape(view.class_name) + "</h1>\n";
  if (view.saved) body += "<p class=\"done\" role=\"status\">The scores are saved.</p>\n";
  if (view.refused_set) {
    body += "<p class=\"refusal\" role=\"alert\">Nothing is saved: " + html_escape(view.refusal) + "</p>\n";
  }
  body += "<form method=\"post\"" + html_attribute("action", class_path(view.class_name) + "/scores") +
          " accept-charset=\"utf-8\">\n" + csrf_input(signed_in) +
          "<table>\n<thead><tr><th>Pupil</th><th>Sheet</th><th>Correct</th><th>Time (M:SS)</th></tr></thead>\n"
          "<tbody>\n";
  for (const PupilNewestSheet& sheet : view.sheets) {
    body += "<tr>" + cell(sheet.pupil.name);
    if (!sheet.set_id) {
      body += "<td colspan=\"3\">No sheet made yet</td></tr>\n";
      continue;
    }
    const std::string correct = correct_field(*sheet.set_id);
    const std::string time = time_field(*sheet.set_id);
    const auto entered = [&](const std::string& field, const std::optional<std::string>& kept) {
      if (view.entered.empty()) return kept.value_or("");
      auto value = view.entered.find(field);
      return value == view.entered.end() ? std::string() : value->second;
    };
    const bool refused = view.refused_set == sheet.set_id;
    const std::string note_id = "refusal-" + std::to_string(*sheet.set_id);
    const std::string invalid =
        refused ? html_attribute("aria-describedby", note_id) + " aria-invalid=\"true\" autofocus" : "";
    body += cell("#" + std::to_string(sheet.sheet) + ", " + std::to_string(sheet.problems) + " problems");
    body += "<td><input type=\"text\" inputmode=\"numeric\" autocomplete=\"off\" size=\"4\"" +
            html_attribute("name", correct) +
            html_attribute("aria-label", sheet.pupil.name + ": correct of " + std::to_string(sheet.problems)) +
            html_attribute("value", entered(correct, sheet.correct ? std::optional(std::to_string(*sheet.correct))
                                                                   : std::nullopt)) +
            invalid + ">";
    if (refused) body += "<p class=\"refusal\"" + html_attribute("id", note_id) + ">" + html_escape(view.refusal) + "</p>";
    body += "</td><td><input type=\"text\" autocomplete=\"off\" size=\"6\"" + html_attribute("name", time) +
            html_attribute("aria-label", sheet.pupil.name + ": time") +
            html_attribute("value", entered(time, sheet.seconds ? std::optional(minutes_seconds(*sheet.seconds))
                                                                : std::nullopt)) +
            "></td></tr>\n";
  }
  body += "</tbody>\n</table>\n<button type=\"submit\">Save the scores</button>\n</form>\n<p><a" +
          html_attribute("href", class_path(view.class_name)) + ">Back to the class</a></p>\n" +
          signed_in_line(signed_in);
  return html_page("Scores of class " + view.class_name + " - Sumforge worksheets", body);
}

}  // namespace sumforge
