#include "serve/class_pages.h"

#include <httplib.h>

#include <algorithm>

#include "practice/preset.h"
#include "runtime/minutes_seconds.h"
#include "serve/class_forms.h"
#include "serve/mark_page.h"
#include "serve/page_language.h"
#include "service/set_size.h"

namespace sumforge {
namespace {

// A cell that a phone shows as a line of its own, headed by its column's name.
std::string labelled_cell(std::string_view column, std::string_view text) {
  return "<td" + html_attribute("data-label", page_word(column)) + ">" + html_escape(text) + "</td>";
}

// A field's label, control and hint, and its refusal when it is the field refused; `control` is
// the control's HTML up to its closing '>' or its content, which this adds.
std::string form_field_html(std::string_view name, std::string_view label, std::string_view hint,
                            const std::optional<Refusal>& refusal, const std::string& control,
                            std::string_view content = {}, std::string_view close = {}, bool wide = true) {
  const std::string id(name);
  const bool refused = refusal && refusal->field == name;
  std::string html = "<div class=\"field" + std::string(wide ? " wide" : "") + "\">\n<label" + html_attribute("for", id) + ">" + html_word(label) +
                     "</label>\n" + control + html_attribute("id", id) + html_attribute("name", id) +
                     html_attribute("aria-describedby", id + "-hint" + (refused ? " " + id + "-refusal" : ""));
  if (refused) html += " aria-invalid=\"true\" autofocus";
  html += ">" + std::string(content) + std::string(close) + "\n<p class=\"hint\"" + html_attribute("id", id + "-hint") +
          ">" + html_word(hint) + "</p>\n";
  if (refused) {
    html += "<p class=\"refusal\"" + html_attribute("id", id + "-refusal") + ">" + html_escape(refusal->message) +
            "</p>\n";
  }
  return html + "</div>\n";
}

std::string import_form(const ClassImportView& import, const SignedInOrNot& signed_in) {
  std::string html = "<h2>" + html_word("Import a class list") + "</h2>\n";
  if (import.refusal) {
    html += "<p class=\"refusal\" role=\"alert\">" + html_word("Not kept:") + " <a" + html_attribute("href", "#" + import.refusal->field) +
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
                          import.refusal, "<textarea rows=\"10\" spellcheck=\"false\"",
                          html_escape(import.csv), "</textarea>");
  html += form_field_html("csv_file", "Or its CSV file", "A file chosen stands in for the text above",
                          import.refusal, "<input type=\"file\" accept=\".csv,text/csv\"");
  html += "<div class=\"field wide\"><label class=\"tick\"><input type=\"checkbox\" name=\"replace\" value=\"yes\"" +
          std::string(import.replace ? " checked" : "") + "> " +
          html_word("Replace my class of this name (its pupils keep their sheets and scores)") +
          "</label></div>\n<button type=\"submit\">" + html_word("Import the class list") + "</button>\n</form>\n";
  return html;
}

// One sheet scored by the code printed on it, whichever of the pupil's sheets it is.
std::string sheet_score_form(const ScoresView& view, const SignedInOrNot& signed_in) {
  const auto value = [&](const char* field) {
    auto sent = view.sheet_entered.find(field);
    return sent == view.sheet_entered.end() ? std::string() : sent->second;
  };
  std::string html = "<h2>" + html_word("A sheet by its code") + "</h2>\n";
  if (view.sheet_refusal) {
    html += "<p class=\"refusal\" role=\"alert\">" + html_word("Not saved:") + " <a" +
            html_attribute("href", "#" + view.sheet_refusal->field) + ">" +
            html_escape(view.sheet_refusal->message) + "</a></p>\n";
  }
  const std::string done_on = view.sheet_entered.empty() ? view.done_on : value(kSheetDoneOnField);
  return html + "<form class=\"by-code\" method=\"post\"" +
         html_attribute("action", class_path(view.class_name) + "/scores") +
         " enctype=\"multipart/form-data\" accept-charset=\"utf-8\">\n" + csrf_input(signed_in) +
         "<div class=\"fields\">\n" +
         form_field_html(kSheetField, "Code", "The code printed on the sheet, as K7QF3M, or its sheet number",
                         view.sheet_refusal,
                         "<input type=\"text\" autocomplete=\"off\" autocapitalize=\"characters\" required" +
                             html_attribute("value", value(kSheetField)),
                         {}, {}, false) +
         form_field_html(kSheetCorrectField, "Correct", "Problems right", view.sheet_refusal,
                         "<input type=\"text\" inputmode=\"numeric\" autocomplete=\"off\" required" +
                             html_attribute("value", value(kSheetCorrectField)),
                         {}, {}, false) +
         form_field_html(kSheetTimeField, "Time", "M:SS, when timed", view.sheet_refusal,
                         "<input type=\"text\" autocomplete=\"off\"" + html_attribute("value", value(kSheetTimeField)),
                         {}, {}, false) +
         form_field_html(kSheetDoneOnField, "Done on", "The day the pupil did the sheet", view.sheet_refusal,
                         "<input type=\"date\" required" + html_attribute("max", view.today) +
                             html_attribute("value", done_on),
                         {}, {}, false) +
         "</div>\n<button type=\"submit\">" + html_word("Save this score") + "</button>\n</form>\n";
}

// Every preset as an option, grouped as the practice page lists them: by curriculum and grade.
std::string preset_options(const std::vector<ListedPreset>& presets, const std::string& chosen) {
  std::string html = "<option value=\"\"" + std::string(chosen.empty() ? " selected" : "") + ">" + html_word("Choose a sheet") + "</option>\n";
  std::string group;
  for (const ListedPreset& listed : presets) {
    const practice::Preset& preset = listed.preset;
    const std::string heading =
        practice::curriculum_heading(preset.curriculum) + ": " + practice::grade_text(preset.curriculum, preset.grade);
    if (heading != group) {
      if (!group.empty()) html += "</optgroup>\n";
      group = heading;
      html += "<optgroup" + html_attribute("label", heading) + ">\n";
    }
    html += "<option" + html_attribute("value", preset.name) + (preset.name == chosen ? " selected" : "") + ">" +
            html_escape(preset.description.title.empty() ? preset.name : preset.description.title) +
            (listed.own ? " " + html_word("(yours)") : "") + "</option>\n";
  }
  return group.empty() ? html : html + "</optgroup>\n";
}

std::string sheets_form(const ClassList& list, const ClassSheetsView& make, const SignedInOrNot& signed_in) {
  const std::vector<std::pair<std::string, int>> tiers = class_tiers(list);
  std::string html = "<h2>" + html_word("Make a sheet for each pupil") + "</h2>\n";
  if (make.refusal) {
    const std::string field =
        !make.refusal->field.empty() ? make.refusal->field : tiers.empty() ? "tiers" : tier_field(tiers.front().first);
    html += "<p class=\"refusal\" role=\"alert\">" + html_word("Not made:") + " <a" + html_attribute("href", "#" + field) + ">" +
            html_escape(make.refusal->message) + "</a></p>\n";
  }
  html += "<form method=\"post\"" + html_attribute("action", class_path(list.name) + "/make") +
          " enctype=\"multipart/form-data\" accept-charset=\"utf-8\">\n" + csrf_input(signed_in) +
          "<fieldset class=\"group\">\n<legend>" + html_word("Each tier's sheet") + "</legend>\n<p class=\"hint\">" +
          html_word("A preset for the pupils of each tier, each printed at their own print size.") +
          "</p>\n<div class=\"fields\">\n";
  for (const auto& [tier, pupils] : tiers) {
    auto chosen = make.choice.tier_presets.find(tier);
    html += form_field_html(tier_field(tier), page_text("Tier {1}", {tier}),
                            page_text(pupils == 1 ? "{1} pupil" : "{1} pupils", {std::to_string(pupils)}),
                            make.refusal, "<select",
                            preset_options(make.presets, chosen == make.choice.tier_presets.end() ? "" : chosen->second),
                            "</select>", false);
  }
  std::string languages = "<option value=\"\"" + std::string(make.choice.language.empty() ? " selected" : "") + ">" +
                          html_word("As each sheet says") + "</option>\n";
  for (const auto& [code, name] : {std::pair{"en", "English"}, std::pair{"de", "Deutsch"}, std::pair{"fr", "Fran\u00e7ais"},
                                   std::pair{"es", "Espa\u00f1ol"}, std::pair{"nl", "Nederlands"}}) {
    languages += "<option" + html_attribute("value", code) + (make.choice.language == code ? " selected" : "") + ">" +
                 name + "</option>\n";
  }
  html += form_field_html("language", "Language of the sheets",
                          "the words on every sheet and key, and its decimal mark where the sheet gives none",
                          make.refusal, "<select", languages, "</select>");
  const bool advanced = make.choice.tiers_text.find_first_not_of(" \t\r\n") != std::string::npos ||
                        !make.choice.seed.empty() ||
                        (make.refusal && (make.refusal->field == "tiers" || make.refusal->field == "seed"));
  html += "</div>\n</fieldset>\n<details class=\"advanced\"" + std::string(advanced ? " open" : "") +
          ">\n<summary>" + html_word("Advanced") + "</summary>\n";
  html += form_field_html("tiers", "Or each tier's sheet as TOML",
                          "In place of the lists: a [tier.NAME] table for each tier of the class, each a sheet's "
                          "description or preset = \"NAME\", as sumforge make --class --sheet reads it",
                          make.refusal,
                          "<textarea rows=\"8\" spellcheck=\"false\"" +
                              html_attribute("maxlength", std::to_string(kLongestTiersText)),
                          html_escape(make.choice.tiers_text), "</textarea>");
  html += form_field_html("seed", "The same sheets again: set number",
                          "Empty: new sheets. The same number with the same choices makes the same sheets again.",
                          make.refusal, "<input type=\"text\" inputmode=\"numeric\" autocomplete=\"off\"" +
                                            html_attribute("value", make.choice.seed));
  return html + "</details>\n<p class=\"hint\">" +
         html_escape(page_text("The sheets of a class made here have {1}; sumforge make --class makes more.",
                               {page_bound_text()})) +
         "</p>\n<button type=\"submit\">" + html_word("Make the sheets") + "</button>\n</form>\n";
}

}  // namespace

// The encoding turns '/' into %2F as well, so "Year 3/4" stays one segment:
// "/classes/Year%203%2F4". Callers add "/scores" and the like after this call, since a slash
// encoded with the name would no longer divide the path. The encoder is in httplib's detail
// namespace, which a new release may change without notice.
std::string class_path(std::string_view name) {
  return "/classes/" + httplib::detail::encode_query_param(std::string(name));
}

std::string classes_page(const std::vector<ListedClass>& classes, const ClassImportView& import,
                         const SignedInOrNot& signed_in) {
  std::string body = "<h1>" + html_word("Classes") + "</h1>\n";
  if (classes.empty()) {
    body += "<p>" +
            (signed_in ? html_escape(page_text("No class list of yours is kept yet: import one below, from a "
                                               "spreadsheet's CSV file or its text. On the server's command line, "
                                               "sumforge class add NAME FILE.csv --teacher {1} keeps one as yours, and "
                                               "sumforge class owner NAME {1} gives you a class kept already.",
                                               {signed_in->teacher}))
                       : html_word("No class list is kept yet: import one below, from a spreadsheet's CSV file or its "
                                   "text, or add one with sumforge class add NAME FILE.csv")) +
            "</p>\n";
  } else {
    body += "<table>\n<thead><tr><th>" + html_word("Class") + "</th><th>" + html_word("Pupils") + "</th><th>" +
            html_word("Added") + "</th></tr></thead>\n<tbody>\n";
    for (const ListedClass& listed : classes) {
      body += "<tr><td" + html_attribute("data-label", page_word("Class")) + "><a" + html_attribute("href", class_path(listed.name)) + ">" +
              html_escape(listed.name) + "</a></td>" + labelled_cell("Pupils", std::to_string(listed.pupils)) +
              labelled_cell("Added", listed.added) + "</tr>\n";
    }
    body += "</tbody>\n</table>\n";
  }
  body += import_form(import, signed_in) + roster_upload_form(import.roster, signed_in) + "<p><a href=\"/\">" +
          html_word("Make a class set") + "</a></p>\n" + signed_in_line(signed_in);
  return html_page(page_title("Classes"), body);
}

std::string class_page(const ClassList& list, const ClassSheetsView& make, const SignedInOrNot& signed_in,
                       std::string_view more) {
  const std::string path = class_path(list.name);
  std::string body = "<h1>" + html_escape(page_text("Class {1}", {list.name})) + "</h1>\n";
  body += "<table>\n<thead><tr><th>" + html_word("Pupil") + "</th><th>" + html_word("Tier") + "</th><th>" +
          html_word("Print") + "</th><th>" + html_word("Notes") + "</th></tr></thead>\n<tbody>\n";
  for (const Pupil& pupil : list.pupils) {
    // The pupil's name links to their data, for their family.
    body += "<tr><td" + html_attribute("data-label", page_word("Pupil")) + "><a" +
            html_attribute("href", path + "/pupils/" + httplib::detail::encode_query_param(pupil.name) + ".json") +
            " download" + html_attribute("title", page_text("Export the data of {1} (JSON)", {pupil.name})) + ">" +
            html_escape(pupil.name) + "</a></td>" + labelled_cell("Tier", pupil.tier) +
            labelled_cell("Print", page_word(pupil.large_print ? "large" : "normal")) + labelled_cell("Notes", pupil.notes) +
            "</tr>\n";
  }
  body += "</tbody>\n</table>\n<ul class=\"downloads\">\n<li><a" + html_attribute("href", path + "/scores") +
          ">" + html_word("Enter scores") + "</a></li>\n<li><a" + html_attribute("href", path + "/progress.pdf") +
          " type=\"application/pdf\">" + html_word("Progress charts (PDF)") + "</a></li>\n</ul>\n" +
          sheets_form(list, make, signed_in) + mark_scans_form(list.name, signed_in) + std::string(more) +
          "<p><a href=\"/classes\">" +
          html_word("All classes") + "</a></p>\n" +
          signed_in_line(signed_in);
  return html_page(page_title(page_text("Class {1}", {list.name})), body);
}

std::string class_made_page(std::string_view set_path, std::string_view class_name, std::size_t sheets,
                            const SignedInOrNot& signed_in, bool journaled) {
  const std::string path(set_path);
  const std::string stem = class_file_stem(class_name);
  std::string body =
      "<h1>" + html_escape(page_text("The sheets of class {1} are ready", {class_name})) + "</h1>\n<p>" +
      html_escape(page_text(sheets == 1 ? "{1} sheet, one for each pupil, sorted by name; the keys are in the same order."
                                        : "{1} sheets, one for each pupil, sorted by name; the keys are in the same order.",
                            {std::to_string(sheets)})) +
      "</p>\n<ul class=\"downloads\">\n<li><a" + html_attribute("href", path + "/pupils.pdf") +
      " type=\"application/pdf\">" + html_word("Pupils' sheets:") + " " + html_escape(stem) +
      "-sheets.pdf</a></li>\n<li><a" + html_attribute("href", path + "/keys.pdf") + " type=\"application/pdf\">" +
      html_word("Answer keys:") + " " + html_escape(stem) + "-keys.pdf</a></li>\n</ul>\n";
  body += journaled ? "<p class=\"hint\">" +
                          html_word("These links hold while the server runs; each pupil's sheet stays in the journal, "
                                    "to score and to reprint.") +
                          "</p>\n"
                    : "<p class=\"refusal\" role=\"alert\">" +
                          html_word("The journal could not keep these sheets: they cannot be scored or reprinted "
                                    "later. Save or print both PDFs now.") +
                          "</p>\n";
  body += "<p><a" + html_attribute("href", class_path(class_name) + "/scores") + ">" + html_word("Enter their scores") +
          "</a> &middot; <a" + html_attribute("href", class_path(class_name)) + ">" + html_word("Back to the class") +
          "</a></p>\n" + signed_in_line(signed_in);
  return html_page(page_title(page_text("Sheets of class {1}", {class_name})), body);
}

std::string scores_page(const ScoresView& view, const SignedInOrNot& signed_in) {
  std::string body = "<h1>" + html_escape(page_text("Scores of class {1}", {view.class_name})) + "</h1>\n";
  if (view.saved) body += "<p class=\"done\" role=\"status\">" + html_word("The scores are saved.") + "</p>\n";
  const auto refusal_of = [&](const std::string& field) -> std::optional<Refusal> {
    auto found = std::ranges::find(view.refusals, field, &Refusal::field);
    return found == view.refusals.end() ? std::nullopt : std::optional(*found);
  };
  if (!view.refusals.empty()) {
    body += "<div class=\"refusal\" role=\"alert\"><p>" +
            html_word(view.refusals.size() == 1 ? "Nothing is saved: a value is refused."
                                                : "Nothing is saved: these values are refused.") +
            "</p>\n<ul>\n";
    for (const Refusal& refusal : view.refusals) {
      body += "<li><a" + html_attribute("href", "#" + refusal.field) + ">" + html_escape(refusal.message) + "</a></li>\n";
    }
    body += "</ul></div>\n";
  }
  body += sheet_score_form(view, signed_in);
  // Sent as multipart: a class of 200 pupils' scores is larger than an urlencoded form may be.
  body += "<h2>" + html_word("Each pupil's newest sheet") + "</h2>\n<form method=\"post\"" + html_attribute("action", class_path(view.class_name) + "/scores") +
          " enctype=\"multipart/form-data\" accept-charset=\"utf-8\">\n" + csrf_input(signed_in) +
          form_field_html(kDoneOnField, "Done on", "The day the pupils did these sheets", refusal_of(kDoneOnField),
                          "<input type=\"date\" required" + html_attribute("max", view.today) +
                              html_attribute("value", view.done_on)) +
          "<table class=\"scores\">\n<thead><tr><th>" + html_word("Pupil") + "</th><th>" + html_word("Sheet") + "</th><th>" +
          html_word("Score") + "</th></tr></thead>\n<tbody>\n";
  const auto entered = [&](const std::string& field, const std::optional<std::string>& kept) {
    if (view.entered.empty()) return kept.value_or("");
    auto value = view.entered.find(field);
    return value == view.entered.end() ? std::string() : value->second;
  };
  // A score's input with its label before it, and its refusal after it when it is refused; the
  // first refused field takes the focus.
  bool focused = false;
  const auto score_input = [&](const std::string& field, std::string_view label, const std::string& spoken,
                               std::string_view size, const std::string& value, std::string_view after) {
    const std::optional<Refusal> refused = refusal_of(field);
    std::string html = "<label" + html_attribute("for", field) + ">" + html_word(label) + "</label> <input" +
                       html_attribute("id", field) + " type=\"text\" autocomplete=\"off\"" +
                       std::string(field.starts_with("correct-") ? " inputmode=\"numeric\"" : "") +
                       html_attribute("size", size) + html_attribute("name", field) +
                       html_attribute("aria-label", spoken) + html_attribute("value", value);
    if (refused) {
      html += html_attribute("aria-describedby", field + "-refusal") + " aria-invalid=\"true\"";
      if (!focused) html += " autofocus";
      focused = true;
    }
    html += ">" + std::string(after);
    if (refused) {
      html += "<span class=\"refusal\"" + html_attribute("id", field + "-refusal") + ">" +
              html_escape(refused->message) + "</span>";
    }
    return html;
  };
  for (const PupilNewestSheet& sheet : view.sheets) {
    body += "<tr>" + labelled_cell("Pupil", sheet.pupil.name);
    if (!sheet.set_id) {
      body += "<td colspan=\"2\">" + html_word("No sheet made yet") + "</td></tr>\n";
      continue;
    }
    const std::string correct = correct_field(*sheet.set_id);
    const std::string time = time_field(*sheet.set_id);
    const std::string problems = std::to_string(sheet.problems);
    body += labelled_cell("Sheet", page_text("#{1}, {2} problems", {std::to_string(sheet.sheet), problems}));
    body += "<td class=\"score\"><span class=\"score-part\">" +
            score_input(correct, "Correct", page_text("{1}: correct of {2}", {sheet.pupil.name, problems}), "4",
                        entered(correct, sheet.correct ? std::optional(std::to_string(*sheet.correct)) : std::nullopt),
                        " " + html_escape(page_text("of {1}", {problems}))) +
            "</span> <span class=\"score-part\">" +
            score_input(time, "Time", page_text("{1}: time", {sheet.pupil.name}), "6",
                        entered(time, sheet.seconds ? std::optional(minutes_seconds(*sheet.seconds)) : std::nullopt),
                        " <span class=\"hint\">M:SS</span>") +
            "</span></td></tr>\n";
  }
  body += "</tbody>\n</table>\n<button type=\"submit\">" + html_word("Save the scores") + "</button>\n</form>\n<p><a" +
          html_attribute("href", class_path(view.class_name)) + ">" + html_word("Back to the class") + "</a></p>\n" +
          signed_in_line(signed_in);
  return html_page(page_title(page_text("Scores of class {1}", {view.class_name})), body);
}

}  // namespace sumforge
