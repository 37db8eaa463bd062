// The HTML the server answers with: one page with the make form and the journal's recent sets, the
// page of a made set, and short pages for what went wrong. Plain HTML and one style sheet, no
// script: every choice is a form field or a link. Every text from outside is escaped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serve/form.h"
#include "serve/worksheet_service.h"

namespace sumforge {

// `text` with & < > " ' as character references, safe in element content and quoted attributes.
std::string html_escape(std::string_view text);

// The form filled in with `values`; with a refusal, its message at the top and beside its field.
// With a journal fault, the fault in place of the list.
std::string form_page(const FormValues& values, const std::optional<Refusal>& refusal,
                      const std::vector<RecentSet>& recent, std::string_view journal_fault = {});

// The links to a made set's two PDFs, which lie under `set_path` (pupils.pdf and keys.pdf); when
// the journal did not keep the sets, the page says that they cannot be reprinted.
std::string made_page(std::string_view set_path, const std::vector<int>& sheet_numbers, bool journaled = true);

// A page of one heading and one line, for errors.
std::string message_page(std::string_view heading, std::string_view message);

// The style sheet of every page.
std::string_view style_sheet();

}  // namespace sumforge
