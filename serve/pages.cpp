#include "serve/pages.h"

#include <array>

#include "practice/sheet_language.h"
#include "serve/page_language.h"

namespace sumforge {
namespace {

// The same header on every page: where each of the page's jobs is.
std::string site_header() {
  return "<header class=\"site\"><div class=\"site-inner\"><a class=\"brand\" href=\"/\">" +
         html_escape(page_word("Sumforge worksheets")) + "</a>\n<nav" +
         html_attribute("aria-label", page_word("The worksheets' pages")) + "><a href=\"/\">" +
         html_escape(page_word("Class sets")) + "</a> <a href=\"/practice\">" +
         html_escape(page_word("Practice sheets")) + "</a> <a href=\"/classes\">" +
         html_escape(page_word("Classes")) + "</a> <a href=\"/sets\">" + html_escape(page_word("Your sets")) +
         "</a></nav></div></header>\n";
}

// What a field's control says about it: its hint, and the refusal when it is the field refused.
std::string described_by(const FormField& field, bool refused) {
  // These ids must match the ones hint_and_refusal gives its paragraphs. A refused copies field is
  // described by "copies-hint copies-refusal"; the second id is named only when that paragraph
  // exists.
  std::string ids = std::string(field.name) + "-hint";
  if (refused) ids += " " + std::string(field.name) + "-refusal";
  return html_attribute("aria-describedby", ids);
}

std::string hint_and_refusal(const FormField& field, const std::optional<Refusal>& refusal) {
  std::string html = "<p class=\"hint\"" + html_attribute("id", std::string(field.name) + "-hint") + ">" +
                     html_escape(page_word(field.hint)) + "</p>\n";
  if (refusal && refusal->field == field.name) {
    html += "<p class=\"refusal\"" + html_attribute("id", std::string(field.name) + "-refusal") + ">" +
            html_escape(refusal->message) + "</p>\n";
  }
  return html;
}

std::string choice_field(const FormField& field, const std::string& value, const std::optional<Refusal>& refusal) {
  const bool refused = refusal && refusal->field == field.name;
  std::string html = "<fieldset class=\"field\"" + html_attribute("id", field.name) + described_by(field, refused) +
                     ">\n<legend>" + html_escape(page_word(field.label)) + "</legend>\n<div class=\"choices\">\n";
  for (const FieldChoice& choice : field.choices) {
    html += "<label><input type=\"radio\"" + html_attribute("name", field.name) + html_attribute("value", choice.value);
    if (choice.value == value) html += " checked";
    if (refused && &choice == &field.choices.front()) html += " aria-invalid=\"true\" autofocus";
    html += "> " + html_escape(page_word(choice.label)) + "</label>\n";
  }
  return html + "</div>\n" + hint_and_refusal(field, refusal) + "</fieldset>\n";
}

std::string input_field(const FormField& field, const std::string& value, const std::optional<Refusal>& refusal) {
  const bool refused = refusal && refusal->field == field.name;
  const bool number = field.kind == FieldKind::number;
  std::string html = "<div class=\"field";
  if (!number) html += " wide";
  html += "\">\n<label" + html_attribute("for", field.name) + ">" + html_escape(page_word(field.label)) + "</label>\n<input" +
          html_attribute("id", field.name) + html_attribute("name", field.name) + html_attribute("value", value);
  if (number) {
    html += " type=\"number\" inputmode=\"numeric\"" + html_attribute("min", std::to_string(field.min)) +
            html_attribute("max", std::to_string(field.max)) + html_attribute("step", std::to_string(field.step));
    // Whole numbers take no decimal places: the field may be left empty for them.
    if (field.name != kFieldPlaces) html += " required";
  } else {
    html += " type=\"text\" autocomplete=\"off\"";
  }
  html += described_by(field, refused);
  if (refused) html += " aria-invalid=\"true\" autofocus";
  return html + ">\n" + hint_and_refusal(field, refusal) + "</div>\n";
}

// Where the sets' list gets each column's heading, and on a phone each line's label.
constexpr std::array<std::string_view, 8> kSetColumns = {"Set",    "Made",     "Exercise", "Digits",
                                                         "Places", "Problems", "Sheet #",  "Reprint"};

std::string cell(std::size_t column, std::string_view html) {
  return "<td" + html_attribute("data-label", page_word(kSetColumns[column])) + ">" + std::string(html) + "</td>";
}

// A set made together's sheet numbers, each with its pupil when the list names them and a link to
// that sheet's worksheet again: "358 Ann Lee, 932 Bo Ng".
std::string together_sheets(const RecentSet& set) {
  std::string html;
  for (std::size_t index = 0; index < set.sheet_numbers.size(); ++index) {
    if (index > 0) html += ", ";
    const std::string number = std::to_string(set.sheet_numbers[index]);
    html += index < set.sheet_ids.size()
                ? "<a" + html_attribute("href", "/reprint/" + std::to_string(set.sheet_ids[index]) + "/sheet") +
                      html_attribute("aria-label", page_text("reprint sheet {1}", {number})) + ">" + number + "</a>"
                : number;
    if (index < set.pupils.size() && !set.pupils[index].empty()) html += " " + html_escape(set.pupils[index]);
  }
  return html;
}

// The set's page of answers on a screen, where it is opened for them; none for sets answered on paper.
std::string answers_link(const RecentSet& set, const std::string& id) {
  if (!set.answered_on_screen) return "";
  return " <a" + html_attribute("href", "/sets/" + id + "/answers") +
         html_attribute("aria-label", page_text("answers on a screen of set {1}", {id})) + ">" + html_word("answers") +
         "</a>";
}

std::string sets_table(const std::vector<RecentSet>& sets) {
  std::string html = "<table>\n<thead><tr>";
  for (std::string_view column : kSetColumns) html += "<th scope=\"col\">" + html_escape(page_word(column)) + "</th>";
  html += "</tr></thead>\n<tbody>\n";
  for (const RecentSet& entry : sets) {
    const std::string id = std::to_string(entry.id);
    const std::string sheet = std::to_string(entry.sheet_number);
    const std::string made_for = entry.class_name.empty() ? "" : page_text(", class {1}", {entry.class_name});
    html += "<tr>" + cell(0, id) + cell(1, html_escape(entry.when)) + cell(2, html_escape(entry.exercise + made_for));
    const WorksheetParameters& parameters = entry.parameters;
    // A range of numbers, as practice sheets take, has no count of digits.
    auto digits = [](int count) { return count > 0 ? std::to_string(count) : std::string("-"); };
    html += cell(3, digits(parameters.first_digits) + ", " + digits(parameters.second_digits));
    html += cell(4, parameters.decimal_places > 0 ? std::to_string(parameters.decimal_places) : "-");
    html += cell(5, std::to_string(parameters.problem_count));
    if (entry.sheet_numbers.size() <= 1) {
      html += cell(6, sheet);
      html += cell(7, "<a" + html_attribute("href", "/reprint/" + id + "/key") +
                          html_attribute("aria-label", page_text("reprint key of sheet {1}", {sheet})) + ">" +
                          html_escape(page_word("reprint key")) + "</a> <a" +
                          html_attribute("href", "/reprint/" + id + "/sheet") +
                          html_attribute("aria-label", page_text("reprint sheet {1}", {sheet})) + ">" +
                          html_escape(page_word("reprint sheet")) + "</a>" + answers_link(entry, id));
    } else {
      html += cell(6, together_sheets(entry));
      html += cell(7, "<a" + html_attribute("href", "/sets/" + id + "/keys.pdf") +
                          html_attribute("aria-label", page_text("reprint the keys of set {1}", {id})) + ">" +
                          html_escape(page_word("reprint keys")) + "</a> <a" +
                          html_attribute("href", "/sets/" + id + "/pupils.pdf") +
                          html_attribute("aria-label", page_text("reprint the sheets of set {1}", {id})) + ">" +
                          html_escape(page_word("reprint sheets")) + "</a>" + answers_link(entry, id));
    }
    html += "</tr>\n";
  }
  return html + "</tbody>\n</table>\n";
}

std::string recent_sets(const std::vector<RecentSet>& recent, std::string_view journal_fault) {
  std::string html = "<section aria-labelledby=\"recent\">\n<h2 id=\"recent\">" +
                     html_escape(page_word("Recent sets")) + "</h2>\n";
  if (!journal_fault.empty()) {
    return html + "<p class=\"refusal\" role=\"alert\">" +
           html_escape(page_text("The journal cannot be read just now, so sets made now may not be kept to reprint: {1}",
                                 {journal_fault})) +
           "</p>\n</section>\n";
  }
  if (recent.empty()) {
    return html + "<p>" + html_escape(page_word("None yet: every set made is kept here, to reprint.")) +
           "</p>\n</section>\n";
  }
  return html + sets_table(recent) + "<p><a href=\"/sets\">" +
         html_escape(page_word("All your sets, and a search by sheet number")) + "</a></p>\n</section>\n";
}

}  // namespace

std::string html_page(std::string_view title, std::string_view body) {
  std::string html =
      "<!DOCTYPE html>\n<html" + html_attribute("lang", practice::language_name(page_language())) +
      ">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  html += html_escape(title);
  html += "</title>\n<link rel=\"stylesheet\" href=\"/style.css\">\n</head>\n<body>\n" + site_header() +
          "<main>\n";
  html += body;
  html += "</main>\n</body>\n</html>\n";
  return html;
}

// Starts with a space, so that calls can be strung together after a tag's name: "min" and "3" give
// min="3" with a space before it. The double quotes around the value are why html_escape has to
// replace them.
std::string html_attribute(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + html_escape(value) + "\"";
}

// Gives nothing when nobody is signed in, so forms can add it without asking. It belongs inside a
// form element, or the token is not sent with it.
std::string csrf_input(const SignedInOrNot& signed_in) {
  if (!signed_in) return "";
  return "<input type=\"hidden\"" + html_attribute("name", kCsrfField) +
         html_attribute("value", signed_in->csrf_token) + ">\n";
}

std::string signed_in_line(const SignedInOrNot& signed_in) {
  if (!signed_in) return "";
  return "<footer class=\"signed-in\">" + html_escape(page_word("Signed in as")) + " <strong>" +
         html_escape(signed_in->teacher) + "</strong>\n<form method=\"post\" action=\"/sign-out\">\n" +
         csrf_input(signed_in) + "<button type=\"submit\">" + html_escape(page_word("Sign out")) +
         "</button>\n</form>\n</footer>\n";
}

// Goes over the text once and writes to a new string, so the ampersands it adds are not escaped
// again. The characters replaced are all ASCII and never occur inside a longer UTF-8 sequence, so
// other letters pass through whole. The result is at least as long as the text: a three-character
// tag such as an opening i becomes nine.
std::string html_escape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string form_page(const FormValues& values, const std::optional<Refusal>& refusal,
                      const std::vector<RecentSet>& recent, const SignedInOrNot& signed_in,
                      std::string_view journal_fault) {
  std::string body = "<h1>" + html_escape(page_word("Arithmetic worksheets")) + "</h1>\n<p>" +
                     html_escape(page_word("A class set: a different sheet for each pupil, so that neighbours cannot "
                                           "copy, then the answer keys in the same order.")) +
                     "</p>\n";
  if (refusal) {
    body += "<p class=\"refusal\" role=\"alert\">" + html_escape(page_word("Not made:")) + " <a" + html_attribute("href", "#" + refusal->field) + ">" +
            html_escape(refusal->message) + "</a></p>\n";
  }
  body += "<form method=\"post\" action=\"/make\" accept-charset=\"utf-8\">\n" + csrf_input(signed_in) +
          "<div class=\"fields\">\n";
  for (const FormField& field : form_fields()) {
    auto value = values.find(field.name);
    const std::string& text = value != values.end() ? value->second : std::string();
    body += field.kind == FieldKind::choice ? choice_field(field, text, refusal) : input_field(field, text, refusal);
  }
  body += "</div>\n<button type=\"submit\">" + html_escape(page_word("Make")) +
          "</button>\n</form>\n<p><a href=\"/practice\">" + html_escape(page_word("Practice sheets")) + "</a>: " +
          html_escape(page_word("several sections on a sheet, regrouping and carrying as chosen, large print, presets "
                                "by curriculum and grade")) +
          "</p>\n<p><a href=\"/classes\">" + html_escape(page_word("Classes")) + "</a>: " +
          html_escape(page_word("the class lists, their scores and progress charts")) + "</p>\n" +
          recent_sets(recent, journal_fault) + signed_in_line(signed_in);
  return html_page(refusal ? page_title("Not made") : page_word("Sumforge worksheets"), body);
}

std::string made_page(std::string_view set_path, const std::vector<int>& sheet_numbers, std::string_view again,
                      const SignedInOrNot& signed_in, bool journaled) {
  std::string sheets;
  for (int number : sheet_numbers) sheets += (sheets.empty() ? "" : ", ") + std::to_string(number);
  const std::string path(set_path);
  std::string body =
      "<h1>" + html_word("Your class set is ready") + "</h1>\n<p>" +
      html_escape(page_text(sheet_numbers.size() == 1 ? "{1} sheet, sheet numbers {2}." : "{1} sheets, sheet numbers {2}.",
                            {std::to_string(sheet_numbers.size()), sheets})) +
      "</p>\n<ul class=\"downloads\">\n<li><a" + html_attribute("href", path + "/pupils.pdf") +
      " type=\"application/pdf\">" + html_word("Pupils' sheets (PDF)") + "</a></li>\n<li><a" +
      html_attribute("href", path + "/keys.pdf") + " type=\"application/pdf\">" + html_word("Answer keys (PDF)") +
      "</a></li>\n</ul>\n" +
      (journaled ? "<p class=\"hint\">" +
                       html_word("Open a PDF and print it from the browser's viewer. These two links hold while the "
                                 "server runs, for the sets made lately; every set stays in the list of recent sets, "
                                 "to reprint.") +
                       "</p>\n"
                 : "<p class=\"refusal\" role=\"alert\">" +
                       html_word("The journal could not keep these sets: their sheets and answer keys cannot be "
                                 "reprinted later. Save or print both PDFs now; these links hold only while the "
                                 "server runs.") +
                       "</p>\n") +
      "<p><a" + html_attribute("href", again) + ">" + html_word("Make another set") + "</a> " +
      html_word("(with the same choices)") + "</p>\n" + signed_in_line(signed_in);
  return html_page(page_title("Class set ready"), body);
}

std::string sets_page(const SetsView& view, const SignedInOrNot& signed_in) {
  std::string body = "<h1>" + html_word("Your sets") +
                     "</h1>\n<form class=\"search\" method=\"get\" action=\"/sets\" role=\"search\">\n"
                     "<div class=\"field\"><label for=\"sheet\">" +
                     html_word("Sheet number") +
                     "</label>\n<input id=\"sheet\" name=\"sheet\" type=\"search\" inputmode=\"numeric\" "
                     "autocomplete=\"off\"" +
                     html_attribute("value", view.sheet ? std::to_string(*view.sheet) : view.search_text) +
                     "></div>\n<button type=\"submit\">" + html_word("Search") + "</button>\n</form>\n";
  if (!view.search_text.empty() && !view.sheet) {
    body += "<p class=\"refusal\" role=\"alert\">" + html_word("Sheet numbers are whole numbers from 0 to 999.") +
            "</p>\n";
  }
  const std::string search = view.sheet ? "sheet=" + std::to_string(*view.sheet) + "&" : "";
  if (view.sets.empty()) {
    body += "<p>" +
            (view.sheet ? html_escape(page_text("None of your sets has sheet number {1}.", {std::to_string(*view.sheet)}))
                        : html_word("No sets here.")) +
            "</p>\n";
  } else {
    body += sets_table(view.sets);
  }
  std::string pages;
  if (view.page > 1) {
    pages += "<a" + html_attribute("href", "/sets?" + search + "page=" + std::to_string(view.page - 1)) + ">" +
             html_word("Newer sets") + "</a>";
  }
  if (view.older) {
    pages += "<a" + html_attribute("href", "/sets?" + search + "page=" + std::to_string(view.page + 1)) + ">" +
             html_word("Older sets") + "</a>";
  }
  if (!pages.empty()) body += "<p class=\"pages\">" + pages + "</p>\n";
  body += "<p><a href=\"/\">" + html_word("Back to the form") + "</a></p>\n" + signed_in_line(signed_in);
  return html_page(page_title("Your sets"), body);
}

std::string sign_in_page(std::string_view name, std::string_view problem) {
  std::string body = "<h1>" + html_word("Sign in") + "</h1>\n<p>" +
                     html_word("The worksheets and their answer keys are for teachers.") + "</p>\n";
  if (!problem.empty()) body += "<p class=\"refusal\" role=\"alert\">" + html_word(problem) + "</p>\n";
  body += "<form class=\"sign-in\" method=\"post\" action=\"/sign-in\" accept-charset=\"utf-8\">\n"
          "<div class=\"field\"><label for=\"name\">" +
          html_word("Name") +
          "</label>\n<input id=\"name\" name=\"name\" type=\"text\" autocomplete=\"username\" "
          "autocapitalize=\"none\" required" +
          html_attribute("value", name) + (name.empty() ? " autofocus" : "") +
          "></div>\n<div class=\"field\"><label for=\"password\">" + html_word("Password") +
          "</label>\n<input id=\"password\" name=\"password\" type=\"password\" "
          "autocomplete=\"current-password\" required" +
          (name.empty() ? "" : " autofocus") + "></div>\n<button type=\"submit\">" + html_word("Sign in") +
          "</button>\n</form>\n";
  return html_page(page_title("Sign in"), body);
}

std::string message_page(std::string_view heading, std::string_view message) {
  // The messages written alike each time are in the catalogues; one made of what was sent stays as it is.
  return html_page(page_word(heading), "<h1>" + html_word(heading) + "</h1>\n<p>" + html_word(message) +
                                           "</p>\n<p><a href=\"/\">" + html_word("Back to the worksheets") +
                                           "</a></p>\n");
}

std::string html_word(std::string_view english) { return html_escape(page_word(english)); }

std::string page_title(std::string_view english) {
  return page_word(english) + " - " + page_word("Sumforge worksheets");
}

}  // namespace sumforge
