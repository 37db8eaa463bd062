// Environment variables set for one test and given back their values after it, for what reads the
// process's environment itself (the locale's collation).
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace sumforge {

class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    for (const auto& [variable, value] : saved_) {
      if (value) {
        setenv(variable.c_str(), value->c_str(), 1);
      } else {
        unsetenv(variable.c_str());
      }
    }
  }

  // Sets the variable, or unsets it when `value` is null.
  void set(const std::string& variable, const char* value) {
    if (!saved_.contains(variable)) {
      const char* before = std::getenv(variable.c_str());
      saved_[variable] = before ? std::optional<std::string>(before) : std::nullopt;
    }
    if (value) {
      setenv(variable.c_str(), value, 1);
    } else {
      unsetenv(variable.c_str());
    }
  }

  // The locale for collation alone, whatever the environment the test runs in.
  void set_collation_locale(const char* locale) {
    set("LC_ALL", locale);
    set("LC_COLLATE", nullptr);
    set("LANG", nullptr);
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace sumforge
