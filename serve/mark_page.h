// The pages of scans marked on the page: the upload form on a class's page, and the marks proposed
// for the teacher to review (a summary of each sheet, each unsure problem's boxes as scanned beside
// the key's answer, a click to flip any mark) and save.
#pragma once

#include <string>
#include <string_view>

#include "serve/pages.h"
#include "service/marking_desk.h"

namespace sumforge {

// The address the scans are sent to; a proposal's page is under it, at /marks/TOKEN.
std::string marks_path(std::string_view token);

// The form on a class's page that sends a PDF of scans to mark; `class_name` is the page to come
// back to.
std::string mark_scans_form(std::string_view class_name, const SignedInOrNot& signed_in);

// Scans that were not marked, and why, with the way back to the class.
std::string scans_refused_page(std::string_view class_name, std::string_view reason, const SignedInOrNot& signed_in);

// The form's field of a problem: its decision when unsure ("right" or "wrong"), or its flip when
// decided ("flip").
std::string mark_field(const ScannedProblem& problem);

// The proposal under `token`, to review and save; with the reason the last save was refused.
std::string marks_review_page(const ScanMarking& marking, std::string_view token, std::string_view class_name,
                              std::string_view refusal, const SignedInOrNot& signed_in);

}  // namespace sumforge
