// The language the page answers a request in, the first of the sheets' languages its browser asks
// for (Accept-Language), English else; and the page's words in it, from the same catalogues as the
// sheets' (po/). The router sets it for the request answered on its thread, so that every page and
// message made while answering it is in that language.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "practice/drawn_sheet.h"

namespace sumforge {

// While it lives, the page's language on this thread is `language`.
class PageLanguageScope {
 public:
  explicit PageLanguageScope(practice::Language language);
  ~PageLanguageScope();
  PageLanguageScope(const PageLanguageScope&) = delete;
  PageLanguageScope& operator=(const PageLanguageScope&) = delete;

 private:
  practice::Language before_;
};

practice::Language page_language();

// `english` in the page's language; a text the catalogue lacks stays English.
std::string page_word(std::string_view english);

// page_word(english) with {1}, {2}, ... replaced by `parts` in order: the parts are put in after
// the translation, so that no name or number typed changes what is looked up.
std::string page_text(std::string_view english, std::initializer_list<std::string_view> parts);

}  // namespace sumforge
