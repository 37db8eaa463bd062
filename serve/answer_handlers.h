// The routes of answers on a screen. The pupil's, /answer, need no account: the code on the paper is
// the credential, tried at most 10 times a minute from one address; a right code of an open sheet
// starts a pupil's session (a cookie) bound to that sheet alone, which reaches nothing else. The
// teacher's, under /classes/NAME/answers, are the class's owner's.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "serve/handler_kit.h"
#include "serve/public_access.h"
#include "serve/routes.h"
#include "service/answers.h"

namespace sumforge {


// Codes tried from one address within a minute; the next is refused until the oldest is a minute old.
inline constexpr std::size_t kCodesAMinute = 10;

class AnswerHandlers {
 public:
  using SourceOf = std::function<RequestSource(const httplib::Request&)>;
  AnswerHandlers(ServerParts& parts, SourceOf source_of) : parts_(parts), source_of_(std::move(source_of)) {}

  void send_style(const Routed& routed, httplib::Response& response);
  void send_script(const Routed& routed, httplib::Response& response);
  // GET /answer: the pupil's sheet in their session, else the code's form.
  void show(const Routed& routed, httplib::Response& response);
  // POST /answer: a code typed.
  void enter_code(const Routed& routed, httplib::Response& response);
  // POST /answer/submit: the answers of the session's sheet.
  void submit(const Routed& routed, httplib::Response& response);

  // /classes/NAME/answers and /sets/ID/answers: the newest opening of the class's sheets or of the
  // set made together; and opening them, closing them, releasing their marks.
  void show_answers(const Routed& routed, httplib::Response& response);
  void open_answers(const Routed& routed, httplib::Response& response);
  void close_answers(const Routed& routed, httplib::Response& response);
  void release_answers(const Routed& routed, httplib::Response& response);

 private:
  struct PupilSession {
    std::int64_t opening_id = 0;
    std::int64_t set_id = 0;
    std::string form_token;
    std::int64_t started = 0;
  };
  AnswerDesk* desk(httplib::Response& response);
  std::int64_t now() const;
  std::optional<PupilSession> session_of(const httplib::Request& request);
  // The code form's token, from its cookie, or a new one given to the browser.
  std::string form_token(const httplib::Request& request, httplib::Response& response);
  // Counts a try of a code from the request's address: false when it is one too many.
  bool may_try(const httplib::Request& request);
  void send_code_page(const httplib::Request& request, httplib::Response& response, int status,
                      std::string_view message);
  // The class or set of the route's first part, when the visitor's and the page takes answers;
  // else the 404 or 503 sent.
  struct Target {
    AnswerOpeningRequest which;
    std::string title;
    std::string path;  // of its answers
    std::string back;
  };
  std::optional<Target> target_of(const Routed& routed, httplib::Response& response);

  ServerParts& parts_;
  SourceOf source_of_;
  std::mutex mutex_;
  std::map<std::string, PupilSession> sessions_;  // by a hash of the cookie's token
  std::map<std::string, std::deque<std::int64_t>> tries_;  // by address: the times of its tries
};

}  // namespace sumforge
