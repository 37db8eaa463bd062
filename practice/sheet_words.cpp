#include "practice/sheet_words.h"

#include <boost/locale/generator.hpp>
#include <boost/locale/message.hpp>

#include <array>
#include <filesystem>
#include <locale>
#include <system_error>

#include "practice/sheet_language.h"

namespace sumforge::practice {

namespace {

constexpr char kDomain[] = "sumforge";

// The catalogues beside the running program (bin/../share/locale in the build), else where the
// package installs them.
std::string catalogue_place() {
  std::error_code failure;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
  if (!failure) {
    for (const char* up : {"..", "../.."}) {
      const std::filesystem::path beside = self.parent_path() / up / "share" / "locale";
      if (std::filesystem::exists(beside / "de" / "LC_MESSAGES" / (std::string(kDomain) + ".mo"), failure)) {
        return beside.lexically_normal().string();
      }
    }
  }
  return SUMFORGE_LOCALE_DIR;
}

// One std::locale for each language, its catalogue loaded: ICU's, so that no locale of the
// machine's is needed.
const std::locale& language_locale(Language language) {
  static const std::array<std::locale, 5> locales = [] {
    boost::locale::generator generator;
    generator.add_messages_path(catalogue_place());
    generator.add_messages_domain(kDomain);
    std::array<std::locale, 5> made;
    for (std::size_t index = 0; index < made.size(); ++index) {
      made[index] = generator(std::string(language_name(static_cast<Language>(index))) + ".UTF-8");
    }
    return made;
  }();
  return locales[static_cast<std::size_t>(language)];
}

}  // namespace

std::string sheet_word(Language language, std::string_view english) {
  // The empty text's entry in a catalogue is its header, not a word.
  if (language == Language::en || english.empty()) return std::string(english);
  return boost::locale::translate(std::string(english)).str(language_locale(language));
}

}  // namespace sumforge::practice
