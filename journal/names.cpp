#include "journal/names.h"

#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>

namespace sumforge {

struct NameOrder::Collation {
  std::unique_ptr<icu::Collator> collator;
};

namespace {

icu::UnicodeString unicode(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
}

std::string utf8(const icu::UnicodeString& text) {
  std::string bytes;
  text.toUTF8String(bytes);
  return bytes;
}

void check(UErrorCode status, std::string_view what) {
  if (U_FAILURE(status)) throw std::runtime_error("Unicode names: " + std::string(what) + ": " + u_errorName(status));
}

const icu::Normalizer2& normalizer(UNormalization2Mode mode) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* found =
      mode == UNORM2_COMPOSE ? icu::Normalizer2::getNFCInstance(status) : icu::Normalizer2::getNFDInstance(status);
  check(status, "no normalisation data");
  return *found;
}

icu::UnicodeString normalized(const icu::UnicodeString& text, UNormalization2Mode mode) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString result = normalizer(mode).normalize(text, status);
  check(status, "normalisation");
  return result;
}

// As POSIX has it for collation; a variable set empty counts as unset.
std::string locale_of_process() {
  for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return "";
}

std::shared_ptr<const NameOrder::Collation> collation_of(std::string_view locale) {
  // A collator takes some milliseconds to build: one for each locale, for the life of the process.
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const NameOrder::Collation>, std::less<>> built;
  std::lock_guard lock(mutex);
  if (auto found = built.find(locale); found != built.end()) return found->second;
  // ICU reads POSIX's forms ("de_DE.UTF-8@euro") and BCP 47's; "C" and "POSIX" find no language.
  std::string canonical(ULOC_FULLNAME_CAPACITY, '\0');
  UErrorCode status = U_ZERO_ERROR;
  const std::string given(locale);
  const std::int32_t length = uloc_canonicalize(given.c_str(), canonical.data(), ULOC_FULLNAME_CAPACITY, &status);
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
    canonical.clear();
  } else {
    canonical.resize(static_cast<std::size_t>(length));
  }
  status = U_ZERO_ERROR;
  auto collation = std::make_shared<NameOrder::Collation>();
  collation->collator.reset(icu::Collator::createInstance(icu::Locale(canonical.c_str()), status));
  check(status, "no collation for " + given);
  // Names kept before they were composed sort with their composed spellings.
  collation->collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
  check(status, "collation");
  return built.emplace(given, std::move(collation)).first->second;
}

}  // namespace

std::string composed_name(std::string_view name) { return utf8(normalized(unicode(name), UNORM2_COMPOSE)); }

// Unicode's canonical caseless match (its definition D145): fold the decomposed name, as some
// foldings take a letter apart, and compare the results' normal forms.
std::string name_match_key(std::string_view name) {
  icu::UnicodeString folded = normalized(unicode(name), UNORM2_DECOMPOSE);
  folded.foldCase(U_FOLD_CASE_DEFAULT);
  return utf8(normalized(folded, UNORM2_COMPOSE));
}

bool same_name(std::string_view one, std::string_view other) {
  return one == other || name_match_key(one) == name_match_key(other);
}

bool is_invisible(char32_t character) {
  const auto code = static_cast<UChar32>(character);
  return u_isUWhiteSpace(code) || u_hasBinaryProperty(code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

bool is_bidi_control(char32_t character) {
  return u_hasBinaryProperty(static_cast<UChar32>(character), UCHAR_BIDI_CONTROL);
}

NameOrder::NameOrder(std::string_view locale) : collation_(collation_of(locale)) {}

NameOrder NameOrder::of_process() { return NameOrder(locale_of_process()); }

std::string NameOrder::sort_key(std::string_view name) const {
  const icu::UnicodeString text = unicode(name);
  const icu::Collator& collator = *collation_->collator;
  std::string key(64, '\0');
  for (;;) {
    const std::int32_t length =
        collator.getSortKey(text, reinterpret_cast<std::uint8_t*>(key.data()), static_cast<std::int32_t>(key.size()));
    if (length <= 0) throw std::runtime_error("Unicode names: no sort key");
    if (static_cast<std::size_t>(length) <= key.size()) {
      key.resize(static_cast<std::size_t>(length) - 1);  // without the key's closing zero
      return key;
    }
    key.assign(static_cast<std::size_t>(length), '\0');
  }
}

}  // namespace sumforge
