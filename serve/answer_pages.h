// The pages of answers on a screen: the pupil's (their code, their own sheet's problems with a box
// under each, what they see after) and the teacher's (open, close, who has submitted and their
// marks, each problem's share of right answers). Plain HTML under the page's policy, no script;
// every text from outside escaped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "serve/pages.h"
#include "service/answers.h"

namespace sumforge {

// The pupil's pages' style sheet, /answer.css: boxes a finger can reach, from a phone's width up.
std::string_view answer_style_sheet();

// The teacher's page of answers, /answers.js: while they are open, its tables of marks fetched
// again every few seconds and put in place, where a browser runs scripts; the page is whole without.
std::string_view answers_script();

// The one answer to a code that opens nothing, whatever the reason.
inline constexpr std::string_view kNoOpenSheet = "No open sheet has this code.";

// The pupil's first page: the code's field, and a line above it when there is one to say.
std::string code_page(std::string_view form_token, std::string_view message = {});
// The pupil's sheet: its problems laid out as on paper with a box under each (a1..aN, r1..rN where
// a remainder is asked for), for the attempt given; or, with none left, what they sent.
std::string pupil_sheet_page(const PupilSheetView& view, std::string_view form_token);

// The teacher's opening of sheets for answers under `path` (its /open), or their Close and the link
// to `path` while they are open.
std::string answers_section(std::string_view path, const std::optional<AnswerOpening>& open,
                            const SignedInOrNot& signed_in);
// That section for the class's page, its opening open at `now` found through the desk as the
// viewer's.
std::string class_answers_section(AnswerDesk& answers, std::string_view class_name, const Viewer& viewer,
                                  const SignedInOrNot& signed_in, std::int64_t now);
// The teacher's page of the answers under `path` (a class's or a set's): that section; each sheet's
// pupil, whether submitted and the mark; each problem's share of right answers; `back` links to
// the class or the sets.
std::string opening_page(const std::optional<OpeningState>& state, std::string_view title, std::string_view path,
                         std::string_view back, const SignedInOrNot& signed_in, std::int64_t now);

}  // namespace sumforge
