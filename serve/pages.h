// The HTML the server answers with: the make form with the teacher's recent sets, the page of a
// made set, the list of all the teacher's sets, the sign-in page, and short pages for what went
// wrong. Plain HTML and one style sheet, no script: every choice is a form field or a link. Every
// text from outside is escaped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serve/form.h"
#include "service/worksheet_service.h"

namespace sumforge {

// `text` with & < > " ' as character references, safe in element content and quoted attributes.
std::string html_escape(std::string_view text);
// `english` in the page's language (serve/page_language.h), escaped.
std::string html_word(std::string_view english);
// A page's title: `english` in the page's language, then the worksheets' name.
std::string page_title(std::string_view english);

// The teacher signed in, and the token that every form of their session carries. None when the
// server has no accounts.
struct SignedIn {
  std::string teacher;
  std::string csrf_token;
};
using SignedInOrNot = std::optional<SignedIn>;

// The name of the field that carries the session's token in every form.
inline constexpr std::string_view kCsrfField = "csrf";

// The parts every page is made of: the whole page around its body, one attribute with its value
// escaped, the hidden field of the session's token, and the line that says who is signed in (last
// on the page, so that the keyboard reaches the form first).
std::string html_page(std::string_view title, std::string_view body);
std::string html_attribute(std::string_view name, std::string_view value);
std::string csrf_input(const SignedInOrNot& signed_in);
std::string signed_in_line(const SignedInOrNot& signed_in);

// The form filled in with `values`; with a refusal, its message at the top and beside its field.
// Below it, the newest of the teacher's sets, or with a journal fault the fault in their place.
std::string form_page(const FormValues& values, const std::optional<Refusal>& refusal,
                      const std::vector<RecentSet>& recent, const SignedInOrNot& signed_in,
                      std::string_view journal_fault = {});

// The links to a made set's two PDFs, which lie under `set_path` (pupils.pdf and keys.pdf), and one
// to the form again with the same choices (`again`); when the journal did not keep the sets, the
// page says that they cannot be reprinted.
std::string made_page(std::string_view set_path, const std::vector<int>& sheet_numbers, std::string_view again,
                      const SignedInOrNot& signed_in, bool journaled = true);

// One page of the list of all the teacher's sets, newest first.
struct SetsView {
  std::vector<RecentSet> sets;
  std::optional<int> sheet;  // the sheet number searched for
  std::string search_text;   // as it was typed, when it was no sheet number
  int page = 1;
  bool older = false;  // whether a next page holds older sets
};
std::string sets_page(const SetsView& view, const SignedInOrNot& signed_in);

// The sign-in form, with the name tried before and why it did not sign in, when it did not.
std::string sign_in_page(std::string_view name, std::string_view problem);

// A page of one heading and one line, for errors, each in the page's language where the catalogue
// has it.
std::string message_page(std::string_view heading, std::string_view message);

// The style sheet of every page.
std::string_view style_sheet();

}  // namespace sumforge
