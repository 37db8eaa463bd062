#include "serve/mark_page.h"

#include <algorithm>

#include "serve/class_pages.h"
#include "serve/page_language.h"
#include "serve/server.h"

namespace sumforge {
namespace {

bool scanned_whole(const ScanMarking& marking, const std::string& code) {
  return std::ranges::any_of(marking.sheets, [&](const ScannedSheet& sheet) {
    return sheet.code == code && sheet.pages_scanned == sheet.pages;
  });
}

std::string back_link(std::string_view class_name) {
  if (class_name.empty()) return "<p><a href=\"/classes\">" + html_word("All classes") + "</a></p>\n";
  return "<p><a" + html_attribute("href", class_path(class_name)) + ">" + html_word("Back to the class") + "</a></p>\n";
}

std::string class_field(std::string_view class_name) {
  return "<input type=\"hidden\" name=\"class\"" + html_attribute("value", class_name) + ">\n";
}

std::string sheets_table(const ScanMarking& marking) {
  std::string html = "<table>\n<thead><tr><th>" + html_word("Sheet") + "</th><th>" + html_word("Pupil") + "</th><th>" +
                     html_word("Right") + "</th><th>" + html_word("Wrong") + "</th><th>" + html_word("Unsure") +
                     "</th></tr></thead>\n<tbody>\n";
  for (const ScannedSheet& sheet : marking.sheets) {
    std::string pupil = sheet.pupil.empty() ? "" : page_text("{1}, {2}", {sheet.pupil, sheet.class_name});
    if (sheet.pages_scanned < sheet.pages) {
      pupil += " (" +
               page_text("{1} of its {2} pages scanned: no score until all are",
                         {std::to_string(sheet.pages_scanned), std::to_string(sheet.pages)}) +
               ")";
    }
    html += "<tr><td>" + html_escape(sheet.code) + "</td><td>" + html_escape(pupil) + "</td><td>" +
            std::to_string(sheet.right) + "</td><td>" + std::to_string(sheet.wrong) + "</td><td>" +
            std::to_string(sheet.unsure) + "</td></tr>\n";
  }
  return html + "</tbody>\n</table>\n";
}

std::string crops_html(const ScannedProblem& problem) {
  std::string html = "<span class=\"crops\">";
  for (std::size_t box = 0; box < problem.crops.size(); ++box) {
    html += "<img" + html_attribute("src", problem.crops[box]) +
            html_attribute("alt", page_text("box {1} as written", {std::to_string(box + 1)})) + ">";
  }
  return html + "</span>";
}

// An unsure problem: its boxes beside the key's answer, right or wrong to choose.
std::string unsure_html(const ScannedProblem& problem, bool needed) {
  const std::string field = mark_field(problem);
  std::string html = "<fieldset>\n<legend>" +
                     html_escape(page_text("{1}, problem {2}: the key says {3}",
                                           {problem.code, std::to_string(problem.problem), problem.key})) +
                     "</legend>\n" + crops_html(problem) + "\n";
  for (const char* choice : {"right", "wrong"}) {
    html += "<label><input type=\"radio\"" + html_attribute("name", field) + html_attribute("value", choice) +
            (needed ? " required" : "") + "> " + html_word(choice == std::string_view("right") ? "Right" : "Wrong") +
            "</label>\n";
  }
  return html + "</fieldset>\n";
}

// A decided problem: its mark, with the box to flip it.
std::string decided_html(const ScannedProblem& problem) {
  const bool right = problem.verdict == "right";
  return "<li><label><input type=\"checkbox\"" + html_attribute("name", mark_field(problem)) + " value=\"flip\"> " +
         html_escape(page_text(right ? "{1}, problem {2}: read {3}, right; flip to wrong"
                                     : "{1}, problem {2}: read {3}, wrong; flip to right",
                               {problem.code, std::to_string(problem.problem), problem.read})) +
         "</label> " + crops_html(problem) + "</li>\n";
}

}  // namespace

std::string marks_path(std::string_view token) { return std::string(kScansPath) + "/" + std::string(token); }

std::string mark_field(const ScannedProblem& problem) {
  return "mark-" + problem.code + "-" + std::to_string(problem.problem);
}

std::string mark_scans_form(std::string_view class_name, const SignedInOrNot& signed_in) {
  return "<h2>" + html_word("Mark scanned sheets") + "</h2>\n<p class=\"hint\">" +
         html_word(
             "A PDF of the practice sheets as scanned, in any order: each is marked against its key, and you "
             "confirm the marks before they are saved.") +
         "</p>\n<form method=\"post\"" + html_attribute("action", kScansPath) +
         " enctype=\"multipart/form-data\" accept-charset=\"utf-8\">\n" + csrf_input(signed_in) +
         class_field(class_name) + "<label for=\"scans\">" + html_word("The scans (PDF)") +
         "</label>\n<input type=\"file\" id=\"scans\" name=\"scans\" required accept=\".pdf,application/pdf\">\n"
         "<button type=\"submit\">" +
         html_word("Mark the scans") + "</button>\n</form>\n";
}

std::string scans_refused_page(std::string_view class_name, std::string_view reason, const SignedInOrNot& signed_in) {
  const std::string body = "<h1>" + html_word("The scans are not marked") +
                           "</h1>\n<p class=\"refusal\" role=\"alert\">" + html_escape(reason) + "</p>\n" +
                           back_link(class_name) + signed_in_line(signed_in);
  return html_page(page_title("The scans are not marked"), body);
}

std::string marks_review_page(const ScanMarking& marking, std::string_view token, std::string_view class_name,
                              std::string_view refusal, const SignedInOrNot& signed_in) {
  std::string body = "<h1>" + html_word("Marks to review") + "</h1>\n";
  if (!refusal.empty()) body += "<p class=\"refusal\" role=\"alert\">" + html_escape(refusal) + "</p>\n";
  if (!marking.pages.empty()) {
    body += "<ul class=\"pages\">\n";
    for (const std::string& page : marking.pages) body += "<li>" + html_escape(page) + "</li>\n";
    body += "</ul>\n";
  }
  body += sheets_table(marking);
  body += "<form method=\"post\"" + html_attribute("action", marks_path(token)) + " accept-charset=\"utf-8\">\n" +
          csrf_input(signed_in) + class_field(class_name);
  std::string unsure;
  std::string decided;
  for (const ScannedProblem& problem : marking.problems) {
    if (problem.verdict == "unsure") {
      unsure += unsure_html(problem, scanned_whole(marking, problem.code));
    } else {
      decided += decided_html(problem);
    }
  }
  body += "<h2>" + html_word("Unsure: mark each") + "</h2>\n" +
          (unsure.empty() ? "<p>" + html_word("Nothing is unsure.") + "</p>\n" : unsure);
  if (!decided.empty()) {
    body += "<details>\n<summary>" + html_word("The marks decided, each to flip") +
            "</summary>\n<ul class=\"marks\">\n" + decided + "</ul>\n</details>\n";
  }
  body += "<button type=\"submit\">" + html_word("Save the marks") + "</button>\n</form>\n" + back_link(class_name) +
          signed_in_line(signed_in);
  return html_page(page_title("Marks to review"), body);
}

}  // namespace sumforge
