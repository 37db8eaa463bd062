#include "serve/answer_pages.h"

#include <algorithm>

#include "serve/class_pages.h"
#include "service/journal_access.h"

namespace sumforge {
namespace {

// A page of the pupil's: no links to the teacher's pages, its own style sheet.
std::string pupil_page(std::string_view title, std::string_view body) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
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

std::string answer_box(std::string_view field, int number, std::string_view label, std::string_view value, bool enabled) {
  return "<input class=\"box\" type=\"text\" inputmode=\"decimal\" autocomplete=\"off\"" + html_attribute("name", field) +
         html_attribute("id", field) + html_attribute("aria-label", std::string(label) + " " + std::to_string(number)) +
         html_attribute("value", value) + (enabled ? "" : " disabled") + ">";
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
  const std::string answer = answer_box("a" + index, number, "Answer", sent ? sent->answer : "", enabled);
  const std::string remainder =
      problem.remainder
          ? "<span class=\"remainder\">R " + answer_box("r" + index, number, "Remainder", sent ? sent->remainder : "", enabled) +
                "</span>"
          : "";
  const std::string first = shown(problem.first, mark);
  const std::string second = problem.missing_part ? "" : shown(problem.second, mark);
  std::string html = "<li class=\"problem\"><span class=\"number\">" + index + ".</span>";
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
    html += sent->right ? "<span class=\"mark right\">\xE2\x9C\x93 right</span>"
                        : "<span class=\"mark wrong\">\xE2\x9C\x97 not right</span>";
  }
  return html + "</li>\n";
}

std::string clock(std::int64_t time) { return local_date_time(time).substr(11, 5); }

}  // namespace

std::string code_page(std::string_view form_token, std::string_view message) {
  std::string body = "<h1>Answer your sheet</h1>\n";
  if (!message.empty()) body += "<p class=\"message\" role=\"alert\">" + html_escape(message) + "</p>\n";
  body += "<form method=\"post\" action=\"/answer\">" + token_input(form_token) +
          "<label for=\"code\">The code on your sheet</label>"
          "<input class=\"code\" id=\"code\" name=\"code\" type=\"text\" maxlength=\"12\" autocomplete=\"off\" "
          "autocapitalize=\"characters\" spellcheck=\"false\" required>"
          "<button type=\"submit\">Open my sheet</button></form>\n";
  return pupil_page("Answer your sheet", body);
}

std::string pupil_sheet_page(const PupilSheetView& view, std::string_view form_token) {
  const practice::DrawnSheet& sheet = view.sheet;
  const bool answering = view.next_attempt > 0;
  const Submission* last = view.last ? &*view.last : nullptr;
  std::string body = "<h1>Sheet " + std::to_string(sheet.sheet_number) +
                     (view.pupil.empty() ? "" : " \xC2\xB7 " + html_escape(view.pupil)) + "</h1>\n";
  if (last) {
    body += "<p class=\"message\" role=\"status\">";
    body += view.marks_shown ? "You got " + std::to_string(last->correct) + " of " + std::to_string(last->problems) +
                                   " right."
                             : std::string("Your answers are in. Your teacher will show you your marks.");
    if (answering) body += " You may try once more.";
    body += "</p>\n";
  }
  if (answering) {
    body += "<form method=\"post\" action=\"/answer/submit\">" + token_input(form_token) +
            "<input type=\"hidden\" name=\"attempt\"" + html_attribute("value", std::to_string(view.next_attempt)) +
            ">\n";
  }
  int number = 0;
  for (const practice::DrawnSection& section : sheet.sections) {
    if (!section.instruction.empty()) body += "<p class=\"instruction\">" + html_escape(section.instruction) + "</p>\n";
    body += "<ol class=\"problems\">\n";
    for (const practice::Problem& problem : section.problems) {
      ++number;
      const TypedAnswer* sent =
          last && !answering && number <= static_cast<int>(last->answers.size()) ? &last->answers[number - 1] : nullptr;
      body += problem_html(problem, section.layout, sheet.decimal, number, sent, answering, view.marks_shown);
    }
    body += "</ol>\n";
  }
  if (answering) body += "<button type=\"submit\">Send my answers</button></form>\n";
  return pupil_page("Sheet " + std::to_string(sheet.sheet_number), body);
}

std::string answers_section(std::string_view path, const std::optional<AnswerOpening>& open,
                            const SignedInOrNot& signed_in) {
  const std::string base(path);
  std::string html = "<section class=\"answers\" aria-labelledby=\"answers\"><h2 id=\"answers\">Answers on a screen</h2>\n";
  if (open) {
    html += "<p>Open for answers until " + clock(open->until) + ": pupils type their sheet's code at " +
            "<code>/answer</code>. <a" + html_attribute("href", base) + ">Who has submitted</a></p>\n" +
            "<form method=\"post\"" + html_attribute("action", base + "/close") + ">" + csrf_input(signed_in) +
            "<button type=\"submit\">Close</button></form>\n";
  } else {
    html += "<form method=\"post\"" + html_attribute("action", base + "/open") + ">" + csrf_input(signed_in) +
            "<label for=\"until\">Until (empty: the end of the day)</label><input id=\"until\" name=\"until\" "
            "type=\"time\"> <label><input type=\"checkbox\" name=\"marks\" value=\"later\"> Marks shown only once I "
            "release them</label> <label><input type=\"checkbox\" name=\"second_try\" value=\"yes\"> A second "
            "try</label> <button type=\"submit\">Open for answers</button></form>\n" +
            "<p><a" + html_attribute("href", base) + ">The answers so far</a></p>\n";
  }
  return html + "</section>\n";
}

std::string with_class_answers(std::string page, AnswerDesk& answers, std::string_view class_name,
                               const Viewer& viewer, const SignedInOrNot& signed_in, std::int64_t now) {
  std::optional<AnswerOpening> open;
  for (AnswerOpening& opening : answers.openings(viewer, now)) {
    if (opening.class_name == class_name) {
      open = std::move(opening);
      break;
    }
  }
  const std::size_t end = page.rfind("</main>");
  if (end == std::string::npos) return page;
  return page.insert(end, answers_section(class_path(class_name) + "/answers", open, signed_in));
}

std::string opening_page(const std::optional<OpeningState>& state, std::string_view title, std::string_view path,
                         std::string_view back, const SignedInOrNot& signed_in, std::int64_t now) {
  std::string body = "<h1>" + html_escape(title) + "</h1>\n";
  const bool open = state && state->opening.open_at(now);
  body += answers_section(path, open ? std::optional(state->opening) : std::nullopt, signed_in);
  if (!state) {
    body += "<p>None of these sheets has been open for answers yet.</p>\n";
  } else {
    const AnswerOpening& opening = state->opening;
    body += std::string(open ? "<p data-open>" : "<p>") +
            (open ? "Open until " + clock(opening.until) + ". <a" + html_attribute("href", path) + ">Refresh</a>"
                  : std::string("Closed.")) +
            "</p>\n<table id=\"submitted\"><thead><tr><th>Pupil</th><th>Sheet</th><th>Mark</th></tr></thead><tbody>\n";
    for (const OpeningSheetState& sheet : state->sheets) {
      body += "<tr><td data-label=\"Pupil\">" + html_escape(sheet.pupil) + "</td><td data-label=\"Sheet\">" +
              std::to_string(sheet.sheet_number) + "</td><td data-label=\"Mark\">" +
              (sheet.submission ? std::to_string(sheet.submission->correct) + "/" +
                                      std::to_string(sheet.submission->problems) +
                                      (sheet.submission->attempt == 2 ? " (second try)" : "")
                                : std::string("not yet")) +
              "</td></tr>\n";
    }
    body += "</tbody></table>\n";
    if (!state->right_by_problem.empty()) {
      body += "<h2>Right answers by problem</h2>\n<table id=\"by-problem\"><thead><tr><th>Problem</th><th>Right</th>"
              "</tr></thead><tbody>\n";
      for (std::size_t i = 0; i < state->right_by_problem.size(); ++i) {
        const auto [right, of] = state->right_by_problem[i];
        body += "<tr><td data-label=\"Problem\">" + std::to_string(i + 1) + "</td><td data-label=\"Right\">" +
                std::to_string(right) + " of " + std::to_string(of) + " (" +
                std::to_string(of ? right * 100 / of : 0) + " %)</td></tr>\n";
      }
      body += "</tbody></table>\n";
    }
    if (opening.marks == MarksShown::later && !opening.released_at) {
      body += "<form method=\"post\"" + html_attribute("action", std::string(path) + "/release") + ">" +
              csrf_input(signed_in) + "<button type=\"submit\">Show the pupils their marks</button></form>\n";
    }
  }
  if (open) body += "<script src=\"/answers.js\" defer></script>\n";
  body += "<p><a" + html_attribute("href", back) + ">Back</a></p>\n" + signed_in_line(signed_in);
  return html_page(title, body);
}

}  // namespace sumforge
