#include "serve/answer_pages.h"

#include <algorithm>

#include "practice/kinds/kinds.h"
#include "practice/sheet_language.h"
#include "serve/class_pages.h"
#include "serve/page_language.h"
#include "service/journal_access.h"

namespace sumforge {
namespace {

// A sentence of the catalogues, escaped, with {1} and {2} replaced by parts that are HTML already
// (a link or a code inside the sentence): each stands first as a control character, which no
// translation holds and escaping keeps.
std::string html_sentence(std::string_view english, std::string_view first, std::string_view second = {}) {
  std::string html = html_escape(page_text(english, {"\x01", "\x02"}));
  for (const auto& [marker, part] : {std::pair{'\x01', first}, std::pair{'\x02', second}}) {
    if (const std::size_t at = html.find(marker); at != std::string::npos) html.replace(at, 1, part);
  }
  return html;
}

// A page of the pupil's: no links to the teacher's pages, its own style sheet.
std::string pupil_page(std::string_view title, std::string_view body) {
  return "<!DOCTYPE html>\n<html" + html_attribute("lang", practice::language_name(page_language())) +
         ">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         html_escape(title) +
         "</title>\n<link rel=\"stylesheet\" href=\"/answer.css\">\n</head>\n<body class=\"pupil\">\n<main>\n" +
         std::string(body) + "</main>\n</body>\n</html>\n";
}

std::string token_input(std::string_view token) {
  return "<input type=\"hidden\"" + html_attribute("name", kCsrfField) + html_attribute("value", token) + ">";
}

// A number as the sheet prints it, with its decimal mark.
std::string shown(const practice::Decimal& number, practice::DecimalMark mark) {
  std::string text = practice::decimal_text(number);
  if (mark == practice::DecimalMark::comma) std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

std::string sign_of(frame::Operation operation) {
  switch (operation) {
    case frame::Operation::add:
      return "+";
    case frame::Operation::subtract:
      return "\xE2\x88\x92";
    case frame::Operation::multiply:
      return "\xC3\x97";
    case frame::Operation::divide:
      return "\xC3\xB7";
  }
  return "?";
}

std::string answer_box(std::string_view field, int number, std::string_view label, std::string_view value, bool enabled,
                       bool number_pad = true) {
  return "<input class=\"box\" type=\"text\"" + html_attribute("inputmode", number_pad ? "decimal" : "text") +
         " autocomplete=\"off\"" +
         html_attribute("name", field) + html_attribute("id", field) +
         html_attribute("aria-label", page_text(label, {std::to_string(number)})) + html_attribute("value", value) +
         (enabled ? "" : " disabled") + ">";
}

// A kind's problem as its line is printed, "□ + 7 = 12", with its numbers in the sheet's decimal
// mark and the answer's input in the box's place.
std::string kind_line(const practice::Problem& problem, practice::DecimalMark mark, const std::string& answer) {
  std::string text = problem.text;
  if (mark == practice::DecimalMark::comma) std::replace(text.begin(), text.end(), '.', ',');
  const std::size_t box = std::min(text.find(practice::kBox), text.size());
  const std::size_t after = std::min(box + practice::kBox.size(), text.size());
  return "<span class=\"line\">" + html_escape(text.substr(0, box)) + answer + html_escape(text.substr(after)) +
         "</span>";
}

// One problem as on paper: a vertical sum in columns, the others on a line; its boxes below or after.
std::string problem_html(const practice::Problem& problem, practice::Layout layout, practice::DecimalMark mark,
                         int number, const TypedAnswer* sent, bool enabled, bool marks_shown) {
  const std::string index = std::to_string(number);
  const practice::ProblemKind* kind = problem.kind.empty() ? nullptr : practice::problem_kind_named(problem.kind);
  const std::string answer = answer_box("a" + index, number, "Answer {1}", sent ? sent->answer : "", enabled,
                                        kind == nullptr || kind->answers_on_number_pad());
  const std::string remainder =
      problem.remainder
          ? "<span class=\"remainder\">R " +
                answer_box("r" + index, number, "Remainder {1}", sent ? sent->remainder : "", enabled) + "</span>"
          : "";
  const std::string first = shown(problem.first, mark);
  const std::string second = problem.missing_part ? "" : shown(problem.second, mark);
  const std::string marked = sent && marks_shown ? (sent->right ? " right" : " wrong") : "";
  std::string html = "<li class=\"problem" + marked + "\"><span class=\"number\">" + index + ".</span>";
  if (!problem.kind.empty()) {
    html += kind_line(problem, mark, answer);
  } else if (layout == practice::Layout::vertical && problem.operation != frame::Operation::divide &&
             !problem.missing_part) {
    html += "<span class=\"column\"><span class=\"operand\">" + first + "</span><span class=\"operand\">" +
            sign_of(problem.operation) + " " + second + "</span><span class=\"rule\"></span>" + answer + remainder +
            "</span>";
  } else if (problem.missing_part) {
    html += "<span class=\"line\">" + first + " " + sign_of(problem.operation) + " " + answer + " = " +
            shown(problem.answer, mark) + "</span>";
  } else {
    html += "<span class=\"line\">" + first + " " + sign_of(problem.operation) + " " + second + " = " + answer +
            remainder + "</span>";
  }
  if (sent && marks_shown) {
    html += sent->right ? "<span class=\"mark right\">\xE2\x9C\x93 " + html_word("right") + "</span>"
                        : "<span class=\"mark wrong\">\xE2\x9C\x97 " + html_word("not right") + "</span>";
  }
  return html + "</li>\n";
}

// The end of a day, when answers close by default, is 24:00 of that day, not 00:00 of the next,
// which reads as a time already past.
std::string clock(std::int64_t time) {
  const std::string at = local_date_time(time).substr(11, 5);
  return at == "00:00" ? "24:00" : at;
}

// A table's header cells, and a cell labelled (for the narrow layout) by its column's header.
std::string header_cells(std::initializer_list<std::string_view> headers) {
  std::string html;
  for (std::string_view header : headers) html += "<th scope=\"col\">" + html_word(header) + "</th>";
  return html;
}

std::string labelled_cell(std::string_view header, std::string_view html) {
  return "<td" + html_attribute("data-label", page_word(header)) + ">" + std::string(html) + "</td>";
}

bool has_places(const practice::Decimal& number) { return number.places > 0; }

// How to write a decimal, on a sheet whose numbers have places: as the sheet writes them, and the
// page's language's way too where that is the other mark (both are marked right).
std::string decimal_hint(const practice::DrawnSheet& sheet) {
  bool decimals = false;
  for (const practice::DrawnSection& section : sheet.sections) {
    for (const practice::Problem& problem : section.problems) {
      decimals = decimals || has_places(problem.answer) || has_places(problem.first) || has_places(problem.second);
    }
  }
  if (!decimals) return "";
  const practice::Decimal example{35, 1};
  const practice::DecimalMark spoken = practice::language_decimal_mark(page_language());
  const std::string sentence =
      spoken == sheet.decimal
          ? page_text("Write a decimal like this: {1}", {shown(example, sheet.decimal)})
          : page_text("Write a decimal like this: {1} or {2}", {shown(example, sheet.decimal), shown(example, spoken)});
  return "<p class=\"hint\">" + html_escape(sentence) + "</p>\n";
}

}  // namespace

std::string code_page(std::string_view form_token, std::string_view message) {
  std::string body = "<h1>" + html_word("Answer your sheet") + "</h1>\n";
  if (!message.empty()) body += "<p class=\"message\" role=\"alert\">" + html_word(message) + "</p>\n";
  body += "<form method=\"post\" action=\"/answer\">" + token_input(form_token) + "<label for=\"code\">" +
          html_word("The code on your sheet") +
          "</label>"
          "<input class=\"code\" id=\"code\" name=\"code\" type=\"text\" maxlength=\"12\" autocomplete=\"off\" "
          "autocapitalize=\"characters\" spellcheck=\"false\" required>"
          "<button type=\"submit\">" +
          html_word("Open my sheet") + "</button></form>\n";
  return pupil_page(page_word("Answer your sheet"), body);
}

std::string pupil_sheet_page(const PupilSheetView& view, std::string_view form_token) {
  const practice::DrawnSheet& sheet = view.sheet;
  const bool answering = view.next_attempt > 0;
  const Submission* last = view.last ? &*view.last : nullptr;
  const std::string title = page_word("Sheet") + " " + std::to_string(sheet.sheet_number);
  std::string body =
      "<h1>" + html_escape(title) + (view.pupil.empty() ? "" : " \xC2\xB7 " + html_escape(view.pupil)) + "</h1>\n";
  if (last) {
    body += "<p class=\"message\" role=\"status\">";
    body += view.marks_shown ? html_escape(page_text("You got {1} of {2} right.",
                                                     {std::to_string(last->correct), std::to_string(last->problems)}))
                             : html_word("Your answers are in. Your teacher will show you your marks.");
    if (answering) body += " " + html_word("You may try once more.");
    body += "</p>\n";
  }
  if (answering) {
    body += "<form method=\"post\" action=\"/answer/submit\">" + token_input(form_token) +
            "<input type=\"hidden\" name=\"attempt\"" + html_attribute("value", std::to_string(view.next_attempt)) +
            ">\n" + decimal_hint(sheet);
  }
  int number = 0;
  for (const practice::DrawnSection& section : sheet.sections) {
    // In the sheet's language, as printed, which may be another than the page's.
    if (!section.instruction.empty()) {
      body += "<p class=\"instruction\"" + html_attribute("lang", practice::language_name(sheet.language)) + ">" +
              html_escape(section.instruction) + "</p>\n";
    }
    body += "<ol class=\"problems\">\n";
    for (const practice::Problem& problem : section.problems) {
      ++number;
      const TypedAnswer* sent =
          last && !answering && number <= static_cast<int>(last->answers.size()) ? &last->answers[number - 1] : nullptr;
      body += problem_html(problem, section.layout, sheet.decimal, number, sent, answering, view.marks_shown);
    }
    body += "</ol>\n";
  }
  if (answering) body += "<button type=\"submit\">" + html_word("Send my answers") + "</button></form>\n";
  return pupil_page(title, body);
}

std::string answers_section(std::string_view path, const std::optional<AnswerOpening>& open,
                            const SignedInOrNot& signed_in) {
  const std::string base(path);
  std::string html = "<section class=\"answers\" aria-labelledby=\"answers\"><h2 id=\"answers\">" +
                     html_word("Answers on a screen") + "</h2>\n";
  if (open) {
    html += "<p>" +
            html_sentence("Open for answers until {1}: pupils type their sheet's code at {2}.", clock(open->until),
                          "<code>/answer</code>") +
            " <a" + html_attribute("href", base) + ">" + html_word("Who has submitted") + "</a></p>\n" +
            "<form method=\"post\"" + html_attribute("action", base + "/close") + ">" + csrf_input(signed_in) +
            "<button type=\"submit\">" + html_word("Close") + "</button></form>\n";
  } else {
    html += "<form method=\"post\"" + html_attribute("action", base + "/open") + ">" + csrf_input(signed_in) +
            "<label for=\"until\">" + html_word("Until (empty: the end of the day)") +
            "</label><input id=\"until\" name=\"until\" type=\"time\"> <label><input type=\"checkbox\" "
            "name=\"marks\" value=\"later\"> " +
            html_word("Marks shown only once I release them") +
            "</label> <label><input type=\"checkbox\" name=\"second_try\" value=\"yes\"> " + html_word("A second try") +
            "</label> <button type=\"submit\">" + html_word("Open for answers") + "</button></form>\n" + "<p><a" +
            html_attribute("href", base) + ">" + html_word("The answers so far") + "</a></p>\n";
  }
  return html + "</section>\n";
}

std::string class_answers_section(AnswerDesk& answers, std::string_view class_name, const Viewer& viewer,
                                  const SignedInOrNot& signed_in, std::int64_t now) {
  std::optional<AnswerOpening> open;
  for (AnswerOpening& opening : answers.openings(viewer, now)) {
    if (opening.class_name == class_name) {
      open = std::move(opening);
      break;
    }
  }
  return answers_section(class_path(class_name) + "/answers", open, signed_in);
}

std::string opening_page(const std::optional<OpeningState>& state, std::string_view title, std::string_view path,
                         std::string_view back, const SignedInOrNot& signed_in, std::int64_t now) {
  std::string body = "<h1>" + html_escape(title) + "</h1>\n";
  const bool open = state && state->opening.open_at(now);
  body += answers_section(path, open ? std::optional(state->opening) : std::nullopt, signed_in);
  if (!state) {
    body += "<p>" + html_word("None of these sheets has been open for answers yet.") + "</p>\n";
  } else {
    const AnswerOpening& opening = state->opening;
    body += std::string(open ? "<p data-open>" : "<p>") +
            (open ? html_escape(page_text("Open until {1}.", {clock(opening.until)})) + " <a" +
                        html_attribute("href", path) + ">" + html_word("Refresh") + "</a>"
                  : html_word("Closed.")) +
            "</p>\n<table id=\"submitted\"><thead><tr>" + header_cells({"Pupil", "Sheet", "Mark"}) +
            "</tr></thead><tbody>\n";
    for (const OpeningSheetState& sheet : state->sheets) {
      body += "<tr>" + labelled_cell("Pupil", html_escape(sheet.pupil)) +
              labelled_cell("Sheet", std::to_string(sheet.sheet_number)) +
              labelled_cell("Mark", sheet.submission
                                        ? std::to_string(sheet.submission->correct) + "/" +
                                              std::to_string(sheet.submission->problems) +
                                              (sheet.submission->attempt == 2 ? " " + html_word("(second try)") : "")
                                        : html_word("not yet")) +
              "</tr>\n";
    }
    body += "</tbody></table>\n";
    if (!state->right_by_problem.empty()) {
      body += "<h2>" + html_word("Right answers by problem") + "</h2>\n<table id=\"by-problem\"><thead><tr>" +
              header_cells({"Problem", "Right"}) + "</tr></thead><tbody>\n";
      for (std::size_t i = 0; i < state->right_by_problem.size(); ++i) {
        const auto [right, of] = state->right_by_problem[i];
        body +=
            "<tr>" + labelled_cell("Problem", std::to_string(i + 1)) +
            labelled_cell("Right",
                          html_escape(page_text("{1} of {2} ({3} %)", {std::to_string(right), std::to_string(of),
                                                                       std::to_string(of ? (right * 200 + of) / (2 * of) : 0)}))) +
            "</tr>\n";
      }
      body += "</tbody></table>\n";
    }
    if (opening.marks == MarksShown::later && !opening.released_at) {
      body += "<form method=\"post\"" + html_attribute("action", std::string(path) + "/release") + ">" +
              csrf_input(signed_in) + "<button type=\"submit\">" + html_word("Show the pupils their marks") +
              "</button></form>\n";
    }
  }
  if (open) body += "<script src=\"/answers.js\" defer></script>\n";
  body += "<p><a" + html_attribute("href", back) + ">" + html_word("Back") + "</a></p>\n" + signed_in_line(signed_in);
  return html_page(title, body);
}

}  // namespace sumforge
