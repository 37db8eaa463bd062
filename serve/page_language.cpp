#include "serve/page_language.h"

#include "practice/sheet_words.h"

namespace sumforge {
namespace {

thread_local practice::Language current = practice::Language::en;

}  // namespace

PageLanguageScope::PageLanguageScope(practice::Language language) : before_(current) { current = language; }

PageLanguageScope::~PageLanguageScope() { current = before_; }

practice::Language page_language() { return current; }

std::string page_word(std::string_view english) { return practice::sheet_word(current, english); }

std::string page_text(std::string_view english, std::initializer_list<std::string_view> parts) {
  const std::string translated = page_word(english);
  std::string text;
  for (std::size_t at = 0; at < translated.size(); ++at) {
    // {N}, N from 1 to 9: the N-th part; any other brace is itself.
    if (translated[at] == '{' && at + 2 < translated.size() && translated[at + 2] == '}' && translated[at + 1] >= '1' &&
        translated[at + 1] <= '9') {
      const std::size_t index = static_cast<std::size_t>(translated[at + 1] - '1');
      if (index < parts.size()) {
        text += *(parts.begin() + index);
        at += 2;
        continue;
      }
    }
    text += translated[at];
  }
  return text;
}

}  // namespace sumforge
