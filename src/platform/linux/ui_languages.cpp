/*
 * Turns locale names into language tags, in their original order.
 */
#include "platform/linux/ui_languages.hpp"

#include <algorithm>

namespace vantello {

std::vector<std::string> languages_from_locale_names(const std::vector<std::string>& names) {
  std::vector<std::string> languages;
  for (const auto& name : names) {
    // Cuts at the first "." or "@", or keeps the whole name; "en_US.UTF-8" and "en_US" both give
    // "en-US", and the repeat is dropped below.
    std::string language = name.substr(0, name.find_first_of(".@"));
    if (language.empty() || language == "C" || language == "POSIX") continue;
    std::replace(language.begin(), language.end(), '_', '-');
    if (std::find(languages.begin(), languages.end(), language) == languages.end()) {
      languages.push_back(std::move(language));
    }
  }
  return languages;
}

}  // namespace vantello
