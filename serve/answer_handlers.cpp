#include "serve/answer_handlers.h"

#include <sodium.h>

#include <array>
#include <chrono>
#include <limits>

#include "journal/sheet_code.h"
#include "serve/answer_pages.h"
#include "serve/class_pages.h"
#include "serve/page_language.h"
#include "serve/responses.h"
#include "serve/sessions.h"
#include "serve/sign_in.h"
#include "service/answers.h"

namespace sumforge {
namespace {

constexpr std::chrono::seconds kPupilSessionLife = std::chrono::hours(12);
constexpr std::size_t kMostPupilSessions = 10'000;
constexpr std::size_t kMostAddressesCounted = 10'000;

std::string_view pupil_cookie_name(bool secure) { return secure ? "__Host-sumforge-pupil" : "sumforge-pupil"; }
std::string_view form_cookie_name(bool secure) { return secure ? "__Host-sumforge-answer-form" : "sumforge-answer-form"; }

std::string cookie(std::string_view name, bool secure, std::string_view value, long seconds) {
  std::string text = std::string(name) + "=" + std::string(value) + "; Path=/; Max-Age=" + std::to_string(seconds) +
                     "; HttpOnly; SameSite=Strict";
  if (secure) text += "; Secure";
  return text;
}

// What the server keeps of a pupil's token: a hash, so that its memory gives no cookie away.
std::string hashed(std::string_view token) {
  std::array<unsigned char, crypto_generichash_BYTES> hash{};
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                     nullptr, 0);
  return std::string(reinterpret_cast<const char*>(hash.data()), hash.size());
}

const char kTooManyCodes[] = "Too many codes were tried from this device: wait a minute, then type your code again.";

}  // namespace

AnswerDesk* AnswerHandlers::desk(httplib::Response& response) {
  AnswerDesk* answers = parts_.service.answer_desk();
  if (!answers) send_html(response, 503, message_page("Not here", "This server takes no answers: its journal is off."));
  return answers;
}

std::int64_t AnswerHandlers::now() const {
  return std::chrono::duration_cast<std::chrono::seconds>(parts_.limits.clock().time_since_epoch()).count();
}

void AnswerHandlers::send_style(const Routed&, httplib::Response& response) {
  response.set_content(std::string(answer_style_sheet()), "text/css; charset=utf-8");
}

void AnswerHandlers::send_script(const Routed&, httplib::Response& response) {
  response.set_content(std::string(answers_script()), "text/javascript; charset=utf-8");
}

std::optional<AnswerHandlers::PupilSession> AnswerHandlers::session_of(const httplib::Request& request) {
  const std::optional<std::string> token =
      cookie_value(request.get_header_value("Cookie"), pupil_cookie_name(source_of_(request).https));
  if (!token || token->empty()) return std::nullopt;
  std::lock_guard lock(mutex_);
  const auto found = sessions_.find(hashed(*token));
  if (found == sessions_.end()) return std::nullopt;
  if (now() - found->second.started > kPupilSessionLife.count()) {
    sessions_.erase(found);
    return std::nullopt;
  }
  return found->second;
}

std::string AnswerHandlers::form_token(const httplib::Request& request, httplib::Response& response) {
  const bool secure = source_of_(request).https;
  std::optional<std::string> token = cookie_value(request.get_header_value("Cookie"), form_cookie_name(secure));
  if (token && token->size() == 64) return *token;
  const std::string fresh = random_hex(32);
  response.set_header("Set-Cookie", cookie(form_cookie_name(secure), secure, fresh, kPupilSessionLife.count()));
  return fresh;
}

bool AnswerHandlers::may_try(const httplib::Request& request) {
  const std::string address = throttled_address(source_of_(request).address);
  const std::int64_t time = now();
  std::lock_guard lock(mutex_);
  if (tries_.size() >= kMostAddressesCounted && !tries_.contains(address)) {
    std::erase_if(tries_, [&](const auto& entry) { return entry.second.empty() || entry.second.back() <= time - 60; });
  }
  std::deque<std::int64_t>& times = tries_[address];
  while (!times.empty() && times.front() <= time - 60) times.pop_front();
  if (times.size() >= kCodesAMinute) return false;
  times.push_back(time);
  return true;
}

void AnswerHandlers::send_code_page(const httplib::Request& request, httplib::Response& response, int status,
                                    std::string_view message) {
  send_html(response, status, code_page(form_token(request, response), message));
}

void AnswerHandlers::show(const Routed& routed, httplib::Response& response) {
  AnswerDesk* answers = desk(response);
  if (!answers) return;
  if (const std::optional<PupilSession> session = session_of(routed.request)) {
    if (std::optional<PupilSheetView> view = answers->sheet_in_opening(session->opening_id, session->set_id, now())) {
      return send_html(response, 200, pupil_sheet_page(*view, session->form_token));
    }
  }
  send_code_page(routed.request, response, 200, {});
}

void AnswerHandlers::enter_code(const Routed& routed, httplib::Response& response) {
  AnswerDesk* answers = desk(response);
  if (!answers) return;
  std::optional<std::multimap<std::string, std::string>> posted = posted_fields(routed.request, response);
  if (!posted) return;
  const bool secure = source_of_(routed.request).https;
  const std::optional<std::string> expected =
      cookie_value(routed.request.get_header_value("Cookie"), form_cookie_name(secure));
  if (!expected || !same_secret(*expected, sent_field(sent_fields(routed.request), std::string(kCsrfField)))) {
    return send_code_page(routed.request, response, 403, "This page was open too long: type your code again.");
  }
  if (!may_try(routed.request)) {
    response.set_header("Retry-After", "60");
    return send_code_page(routed.request, response, 429, kTooManyCodes);
  }
  std::string typed = sent_field(*posted, "code");
  std::erase_if(typed, [](char c) { return c == ' ' || c == '\t'; });
  const std::optional<std::string> code = sheet_code_of(typed);
  std::optional<PupilSheetView> view = code ? answers->sheet_for_code(*code, now()) : std::nullopt;
  if (!view) return send_code_page(routed.request, response, 404, kNoOpenSheet);
  const std::string token = random_hex(32);
  PupilSession session{view->opening_id, view->set_id, random_hex(32), now()};
  {
    std::lock_guard lock(mutex_);
    if (sessions_.size() >= kMostPupilSessions) {
      auto oldest = sessions_.begin();
      for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
        if (it->second.started < oldest->second.started) oldest = it;
      }
      sessions_.erase(oldest);
    }
    sessions_[hashed(token)] = session;
  }
  response.set_header("Set-Cookie", cookie(pupil_cookie_name(secure), secure, token, kPupilSessionLife.count()));
  send_html(response, 200, pupil_sheet_page(*view, session.form_token));
}

void AnswerHandlers::submit(const Routed& routed, httplib::Response& response) {
  AnswerDesk* answers = desk(response);
  if (!answers) return;
  std::optional<std::multimap<std::string, std::string>> posted = posted_fields(routed.request, response);
  if (!posted) return;
  const std::optional<PupilSession> session = session_of(routed.request);
  if (!session) return send_code_page(routed.request, response, 403, "Type the code on your sheet first.");
  if (!same_secret(session->form_token, sent_field(sent_fields(routed.request), std::string(kCsrfField)))) {
    return send_code_page(routed.request, response, 403, "This page was open too long: type your code again.");
  }
  const std::optional<int> attempt = number_in(sent_field(*posted, "attempt"), 1, 2);
  TypedAnswers typed;
  for (int i = 1; i <= 1000; ++i) {
    const std::string index = std::to_string(i);
    if (!posted->contains("a" + index) && !posted->contains("r" + index)) break;
    typed.emplace_back(sent_field(*posted, "a" + index), sent_field(*posted, "r" + index));
  }
  auto [kept, view] = answers->submit(session->opening_id, session->set_id, attempt.value_or(0), typed, now());
  if (kept == SubmissionKept::not_open || !view) return send_code_page(routed.request, response, 404, kNoOpenSheet);
  send_html(response, kept == SubmissionKept::kept ? 200 : 409, pupil_sheet_page(*view, session->form_token));
}

std::optional<AnswerHandlers::Target> AnswerHandlers::target_of(const Routed& routed, httplib::Response& response) {
  AnswerDesk* answers = parts_.service.answer_desk();
  if (path_as_sent(routed.request).starts_with("/sets/")) {
    const std::optional<int> id = number_in(routed.parts[0], 1, std::numeric_limits<int>::max());
    const std::optional<std::int64_t> first =
        id && answers ? answers->first_set_of(*id, routed.visitor.teacher) : std::nullopt;
    if (!first) {
      // Without answers here, the set is still another teacher's to no one but them.
      const bool seen = id && !answers &&
                        parts_.service.reprint(*id, true, routed.visitor.teacher).outcome != Reprinted::Outcome::no_such_set;
      if (seen) {
        desk(response);
      } else {
        send_not_found(response);
      }
      return std::nullopt;
    }
    const std::string set = std::to_string(*first);
    return Target{{.set_id = *first}, page_text("Answers of set {1}", {set}), "/sets/" + set + "/answers", "/sets"};
  }
  const std::optional<ClassList> list = parts_.service.class_list(routed.parts[0], routed.visitor.teacher);
  if (!list) {
    send_not_found(response);
    return std::nullopt;
  }
  if (!desk(response)) return std::nullopt;
  return Target{{.class_name = list->name},
                page_text("Answers of class {1}", {list->name}),
                class_path(list->name) + "/answers",
                class_path(list->name)};
}

void AnswerHandlers::show_answers(const Routed& routed, httplib::Response& response) {
  const std::optional<Target> target = target_of(routed, response);
  if (!target) return;
  AnswerDesk* answers = parts_.service.answer_desk();
  std::optional<OpeningState> state;
  for (const AnswerOpening& opening : answers->openings(routed.visitor.teacher, std::nullopt)) {
    const bool its = target->which.set_id ? opening.first_set == *target->which.set_id
                                          : opening.class_name == target->which.class_name;
    if (its) {
      state = answers->state(opening.id, routed.visitor.teacher);
      break;
    }
  }
  send_html_with_own_scripts(response, 200,
                             opening_page(state, target->title, target->path, target->back, routed.visitor.signed_in, now()));
}

void AnswerHandlers::open_answers(const Routed& routed, httplib::Response& response) {
  std::optional<Target> target = target_of(routed, response);
  if (!target) return;
  AnswerDesk* answers = parts_.service.answer_desk();
  std::optional<std::multimap<std::string, std::string>> posted = posted_fields(routed.request, response);
  if (!posted) return;
  const std::int64_t time = now();
  AnswerOpeningRequest& request = target->which;
  request.until = end_of_day(time);
  if (const std::string until = sent_field(*posted, "until"); !until.empty()) {
    const std::optional<std::int64_t> today = time_today(until, time);
    if (!today) return send_html(response, 400, message_page("Not opened", "Until: a time later today, as HH:MM."));
    request.until = *today;
  }
  request.marks = sent_field(*posted, "marks") == "later" ? MarksShown::later : MarksShown::now;
  request.second_try = sent_field(*posted, "second_try") == "yes";
  std::variant<AnswerOpening, std::string> opened = answers->open(request, routed.visitor.teacher, time);
  if (const std::string* refusal = std::get_if<std::string>(&opened)) {
    return send_html(response, 400, message_page("Not opened", *refusal));
  }
  response.set_redirect(target->path, 303);
}

void AnswerHandlers::close_answers(const Routed& routed, httplib::Response& response) {
  const std::optional<Target> target = target_of(routed, response);
  if (!target) return;
  AnswerDesk* answers = parts_.service.answer_desk();
  answers->close(target->which, routed.visitor.teacher, now());
  response.set_redirect(target->path, 303);
}

void AnswerHandlers::release_answers(const Routed& routed, httplib::Response& response) {
  const std::optional<Target> target = target_of(routed, response);
  if (!target) return;
  AnswerDesk* answers = parts_.service.answer_desk();
  answers->release(target->which, routed.visitor.teacher, now());
  response.set_redirect(target->path, 303);
}

}  // namespace sumforge
