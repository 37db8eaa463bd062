#include "serve/class_pages.h"

#include <httplib.h>

#include "runtime/minutes_seconds.h"
#include "serve/class_forms.h"
#include "service/set_size.h"

namespace sumforge {
namespace {

std::string cell(std::string_view text) { return "<td>" + html_escape(text) + "</td>"; }

// A field's label, control and hint, and its refusal when it is the field refused; `control` is
// the control's HTML up to its closing '>' or its content, which this adds.
std::string form_field_html(std::string_view name, std::string_view label, std::string_view hint,
                            const std::optional<Refusal>& refusal, const std::string& control,
                            std::string_view content = {}, std::string_view close = {}) {
  const std::string id(name);
  const bool refused = refusal && refusal->field == name;
  std::string html = "<div class=\"field wide\">\n<label" + html_attribute("for", id) + ">" + html_escape(label) +
                     "</label>\n" + control + html_attribute("id", id) + html_attribute("name", id) +
                     html_attribute("aria-describedby", id + "-hint" + (refused ? " " + id + "-refusal" : ""));
  if (refused) html += " aria-invalid=\"true\" autofocus";
  html += ">" + std::string(content) + std::string(close) + "\n<p class=\"hint\"" + html_attribute("id", id + "-hint") +
          ">" + html_escape(hint) + "</p>\n";
  if (refused) {
    html += "<p class=\"refusal\"" + html_attribute("id", id + "-refusal") + ">" + html_escape(refusal->message) +
            "</p>\n";
  }
  return html + "</div>\n";
}

std::string import_form(const ClassImportView& import, const SignedInOrNot& signed_in) {
  std::string html = "<h2>Import a class list</h2>\n";
  if (import.refusal) {
    html += "<p class=\"refusal\" role=\"alert\">Not kept: <a" + html_attribute("href", "#" + import.refusal->field) +
            ">" + html_escape(import.refusal->message) + "</a></p>\n";
  }
  // Sent as multipart: a class list may be larger than an urlencoded form may be.
  html += "<form method=\"post\" action=\"/classes\" enctype=\"multipart/form-data\" accept-charset=\"utf-8\">\n" +
          csrf_input(signed_in);
  html += form_field_html("name", "Class", "1 to 40 characters, as 3B or Year 3 Oak", import.refusal,
                          "<input type=\"text\" autocomplete=\"off\" required" + html_attribute("value", import.name));
  html += form_field_html("csv", "Pupils (CSV)",
                          "The CSV text as a spreadsheet saves it: its first line name,tier,print,notes; print is "
                          "normal or large",
                          import.refusal, "<textarea rows=\"10\" cols=\"60\" spellcheck=\"false\"",
                          html_escape(import.csv), "</textarea>");
  html += form_field_html("csv_file", "Or its CSV file", "A file chosen stands in for the text above",
                          import.refusal, "<input type=\"file\" accept=\".csv,text/csv\"");
  html += "<div class=\"field wide\"><label><input type=\"checkbox\" name=\"replace\" value=\"yes\"" +
          std::string(import.replace ? " checked" : "") +
          "> Replace my class of this name (its pupils keep their sheets and scores)</label></div>\n"
          "<button type=\"submit\">Import the class list</button>\n</form>\n";
  return html;
}

std::string sheets_form(const ClassList& list, const ClassSheetsView& make, const SignedInOrNot& signed_in) {
  std::string html = "<h2>Make a sheet for each pupil</h2>\n";
  if (make.refusal) {
    html += "<p class=\"refusal\" role=\"alert\">Not made: <a" +
            html_attribute("href", "#" + (make.refusal->field.empty() ? std::string("preset") : make.refusal->field)) +
            ">" + html_escape(make.refusal->message) + "</a></p>\n";
  }
  std::string options = "<option value=\"\"" + std::string(make.preset.empty() ? " selected" : "") +
                        ">The sheets below</option>";
  for (const auto& [name, title] : make.presets) {
    options += "<option" + html_attribute("value", name) + (name == make.preset ? " selected" : "") + ">" +
               html_escape(title) + "</option>";
  }
  html += "<form method=\"post\"" + html_attribute("action", class_path(list.name) + "/make") +
          " enctype=\"multipart/form-data\" accept-charset=\"utf-8\">\n" + csrf_input(signed_in);
  html += form_field_html("preset", "Every tier's sheet", "A preset for every pupil, at their own print size",
                          make.refusal, "<select", options, "</select>");
  html += form_field_html("tiers", "Or each tier's sheet (TOML)",
                          "A [tier.NAME] table for each tier of the class, each a sheet's description or preset = "
                          "\"NAME\", as sumforge make --class --sheet reads it",
                          make.refusal,
                          "<textarea rows=\"8\" cols=\"60\" spellcheck=\"false\"" +
                              html_attribute("maxlength", std::to_string(kLongestTiersText)),
                          html_escape(make.tiers), "</textarea>");
  html += form_field_html("seed", "Seed (optional)", "The same seed makes the same sheets again; empty: new sheets",
                          make.refusal, "<input type=\"text\" inputmode=\"numeric\" autocomplete=\"off\"" +
                                            html_attribute("value", make.seed));
  return html + "<p class=\"hint\">The sheets of a class made here have " + html_escape(page_bound_text()) +
         "; sumforge make --class makes more.</p>\n<button type=\"submit\">Make the sheets</button>\n</form>\n";
}

}  // namespace

std::string class_path(std::string_view name) {
  return "/classes/" + httplib::detail::encode_query_param(std::string(name));
}

std::string classes_page(const std::vector<ListedClass>& classes, const ClassImportView& import,
                         const SignedInOrNot& signed_in) {
  std::string body = "<h1>Classes</h1>\n";
  if (classes.empty()) {
    body += "<p>No class list of yours is kept yet: import one below, or add one with sumforge class add NAME "
            "FILE.csv</p>\n";
  } else {
    body += "<table>\n<thead><tr><th>Class</th><th>Pupils</th><th>Added</th></tr></thead>\n<tbody>\n";
    for (const ListedClass& listed : classes) {
      body += "<tr><td><a" + html_attribute("href", class_path(listed.name)) + ">" + html_escape(listed.name) +
              "</a></td>" + cell(std::to_string(listed.pupils)) + cell(listed.added) + "</tr>\n";
    }
    body += "</tbody>\n</table>\n";
  }
  body += import_form(import, signed_in) + "<p><a href=\"/\">Make a class set</a></p>\n" + signed_in_line(signed_in);
  return html_page("Classes - Sumforge worksheets", body);
}

std::string class_page(const ClassList& list, const ClassSheetsView& make, const SignedInOrNot& signed_in) {
  const std::string path = class_path(list.name);
  std::string body = "<h1>Class " + html_escape(list.name) + "</h1>\n";
  body += "<table>\n<thead><tr><th>Pupil</th><th>Tier</th><th>Print</th><th>Notes</th></tr></thead>\n<tbody>\n";
  for (const Pupil& pupil : list.pupils) {
    // The pupil's name links to their data, for their family.
    body += "<tr><td><a" + html_attribute("href", path + "/pupils/" + httplib::detail::encode_query_param(pupil.name) +
                                                      ".json") +
            " download" + html_attribute("title", "Export " + pupil.name + "'s data (JSON)") + ">" +
            html_escape(pupil.name) + "</a></td>" + cell(pupil.tier) + cell(pupil.large_print ? "large" : "normal") +
            cell(pupil.notes) + "</tr>\n";
  }
  body += "</tbody>\n</table>\n<ul class=\"downloads\">\n<li><a" + html_attribute("href", path + "/scores") +
          ">Enter scores</a></li>\n<li><a" + html_attribute("href", path + "/progress.pdf") +
          " type=\"application/pdf\">Progress charts (PDF)</a></li>\n</ul>\n" + sheets_form(list, make, signed_in) +
          "<p><a href=\"/classes\">All classes</a></p>\n" + signed_in_line(signed_in);
  return html_page("Class " + list.name + " - Sumforge worksheets", body);
}

std::string class_made_page(std::string_view set_path, std::string_view class_name, std::size_t sheets,
                            const SignedInOrNot& signed_in, bool journaled) {
  const std::string path(set_path);
  const std::string stem = class_file_stem(class_name);
  std::string body = "<h1>The sheets of class " + html_escape(class_name) + " are ready</h1>\n<p>" +
                     std::to_string(sheets) + (sheets == 1 ? " sheet" : " sheets") +
                     ", one for each pupil, sorted by name; the keys are in the same order.</p>\n"
                     "<ul class=\"downloads\">\n<li><a" + html_attribute("href", path + "/pupils.pdf") +
                     " type=\"application/pdf\">Pupils' sheets: " + html_escape(stem) + "-sheets.pdf</a></li>\n<li><a" +
                     html_attribute("href", path + "/keys.pdf") + " type=\"application/pdf\">Answer keys: " +
                     html_escape(stem) + "-keys.pdf</a></li>\n</ul>\n";
  body += journaled ? "<p class=\"hint\">These links hold while the server runs; each pupil's sheet stays in the "
                      "journal, to score and to reprint.</p>\n"
                    : "<p class=\"refusal\" role=\"alert\">The journal could not keep these sheets: they cannot be "
                      "scored or reprinted later. Save or print both PDFs now.</p>\n";
  body += "<p><a" + html_attribute("href", class_path(class_name) + "/scores") + ">Enter their scores</a> &middot; <a" +
          html_attribute("href", class_path(class_name)) + ">Back to the class</a></p>\n" + signed_in_line(signed_in);
  return html_page("Sheets of class " + std::string(class_name) + " - Sumforge worksheets", body);
}

std::string correct_field(long set_id) { return "correct-" + std::to_string(set_id); }
std::string time_field(long set_id) { return "time-" + std::to_string(set_id); }

std::string scores_page(const ScoresView& view, const SignedInOrNot& signed_in) {
  std::string body = "<h1>Scores of class " + html_escape(view.class_name) + "</h1>\n";
  if (view.saved) body += "<p class=\"done\" role=\"status\">The scores are saved.</p>\n";
  if (view.refused_set) {
    body += "<p class=\"refusal\" role=\"alert\">Nothing is saved: " + html_escape(view.refusal) + "</p>\n";
  }
  const std::optional<Refusal> day_refusal =
      view.done_on_refusal.empty() ? std::nullopt : std::optional(Refusal{kDoneOnField, view.done_on_refusal});
  if (day_refusal) body += "<p class=\"refusal\" role=\"alert\">Nothing is saved: the day is refused.</p>\n";
  // Sent as multipart: a class of 200 pupils' scores is larger than an urlencoded form may be.
  body += "<form method=\"post\"" + html_attribute("action", class_path(view.class_name) + "/scores") +
          " enctype=\"multipart/form-data\" accept-charset=\"utf-8\">\n" + csrf_input(signed_in) +
          form_field_html(kDoneOnField, "Done on", "The day the pupils did these sheets, YYYY-MM-DD", day_refusal,
                          "<input type=\"date\" required" + html_attribute("max", view.today) +
                              html_attribute("value", view.done_on)) +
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
