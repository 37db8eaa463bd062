#include "serve/roster_page.h"

#include "serve/page_language.h"

namespace sumforge {
namespace {

std::string refusal_line(const std::optional<Refusal>& refusal, std::string_view lead) {
  if (!refusal) return "";
  return "<p class=\"refusal\" role=\"alert\">" + html_escape(page_word(lead)) + " <a" +
         html_attribute("href", "#" + refusal->field) + ">" + html_escape(refusal->message) + "</a></p>\n";
}

// A field's label, control and hint, with its refusal when it is the field refused; `control` is
// the control's HTML up to its id, which this adds with the rest.
std::string field_html(std::string_view name, std::string_view label, std::string_view hint,
                       const std::optional<Refusal>& refusal, const std::string& control,
                       std::string_view content = {}) {
  const std::string id(name);
  const bool refused = refusal && refusal->field == name;
  std::string html = "<div class=\"field wide\">\n<label" + html_attribute("for", id) + ">" +
                     html_escape(page_word(label)) + "</label>\n" + control + html_attribute("id", id) +
                     html_attribute("name", id) +
                     html_attribute("aria-describedby", id + "-hint" + (refused ? " " + id + "-refusal" : ""));
  if (refused) html += " aria-invalid=\"true\" autofocus";
  html += ">" + std::string(content);
  if (control.starts_with("<select")) html += "</select>";
  html += "\n<p class=\"hint\"" + html_attribute("id", id + "-hint") + ">" + html_escape(page_word(hint)) + "</p>\n";
  if (refused) {
    html +=
        "<p class=\"refusal\"" + html_attribute("id", id + "-refusal") + ">" + html_escape(refusal->message) + "</p>\n";
  }
  return html + "</div>\n";
}

std::string class_label(const RosterClass& listed) {
  return listed.title.empty() ? listed.id : listed.title + " (" + listed.id + ")";
}

}  // namespace

std::string roster_upload_form(const RosterUploadView& view, const SignedInOrNot& signed_in) {
  std::string html = "<h2>" + html_escape(page_word("Import a class from the school's roster")) + "</h2>\n" +
                     refusal_line(view.refusal, "Not read:") + "<p class=\"hint\">" +
                     html_escape(page_word("School Data Sync: its users.csv, classes.csv and enrollments.csv, or a "
                                           "ZIP of them. OneRoster 1.1: its ZIP. The files are read here and kept "
                                           "nowhere; only the class's pupils are kept.")) +
                     "</p>\n";
  html += "<form method=\"post\"" + html_attribute("action", kRosterImportPath) +
          " enctype=\"multipart/form-data\" accept-charset=\"utf-8\">\n" + csrf_input(signed_in);
  html += field_html("roster", "The roster's files", "Choose the three CSV files together, or one ZIP", view.refusal,
                     "<input type=\"file\" multiple required accept=\".csv,.zip,text/csv,application/zip\"");
  html += field_html("class_id", "The class's sourcedId",
                     "When you know it; otherwise choose the class from the roster's list next", view.refusal,
                     "<input type=\"text\" autocomplete=\"off\"" + html_attribute("value", view.class_id));
  return html + "<button type=\"submit\">" + html_escape(page_word("Read the roster")) + "</button>\n</form>\n";
}

std::string roster_choice_page(const RosterChoiceView& view, const SignedInOrNot& signed_in) {
  std::string body = "<h1>" + html_escape(page_word("A class from the roster")) + "</h1>\n" +
                     refusal_line(view.refusal, view.pupils.empty() ? "Not read:" : "Not kept:");
  body += "<form method=\"post\"" + html_attribute("action", kRosterImportPath) + " accept-charset=\"utf-8\">\n" +
          csrf_input(signed_in) + "<input type=\"hidden\" name=\"upload\"" + html_attribute("value", view.upload) +
          ">\n";
  std::string options;
  if (view.class_id.empty()) {
    options += "<option value=\"\" selected>" + html_escape(page_word("Choose a class")) + "</option>\n";
  }
  for (const RosterClass& listed : view.classes) {
    options += "<option" + html_attribute("value", listed.id) + (listed.id == view.class_id ? " selected" : "") + ">" +
               html_escape(class_label(listed)) + "</option>\n";
  }
  body += field_html("class_id", "The roster's class",
                     page_text("{1} classes in the roster", {std::to_string(view.classes.size())}), view.refusal,
                     "<select required", options);
  body += "<button type=\"submit\" name=\"action\" value=\"preview\">" + html_escape(page_word("Show its pupils")) +
          "</button>\n";
  if (!view.pupils.empty()) {
    body += "<h2>" + html_escape(page_text("{1} pupils", {std::to_string(view.pupils.size())})) +
            "</h2>\n<p class=\"hint\">" +
            html_escape(page_word("Every pupil comes at tier 1 in normal print: change them in the class's list "
                                  "afterwards.")) +
            "</p>\n<table>\n<thead><tr><th>" + html_escape(page_word("Pupil")) + "</th></tr></thead>\n<tbody>\n";
    for (const Pupil& pupil : view.pupils) {
      body +=
          "<tr><td" + html_attribute("data-label", page_word("Pupil")) + ">" + html_escape(pupil.name) + "</td></tr>\n";
    }
    body += "</tbody>\n</table>\n";
    body += field_html("name", "Class", "1 to 40 characters, as 3B or Year 3 Oak", view.refusal,
                       "<input type=\"text\" autocomplete=\"off\" required" + html_attribute("value", view.name));
    body += "<button type=\"submit\" name=\"action\" value=\"add\">" + html_escape(page_word("Add the class")) +
            "</button>\n<button type=\"submit\" name=\"action\" value=\"replace\">" +
            html_escape(page_word("Replace the pupils")) + "</button>\n<p class=\"hint\">" +
            html_escape(page_word("Replace the pupils puts these in place of the pupils of your class of this name; "
                                  "they keep their sheets and scores.")) +
            "</p>\n";
  }
  body += "</form>\n<p><a href=\"/classes\">" + html_escape(page_word("All classes")) + "</a></p>\n" +
          signed_in_line(signed_in);
  return html_page(page_word("A class from the roster") + " - Sumforge", body);
}

}  // namespace sumforge
