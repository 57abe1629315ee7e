#pragma once
// The user's interface languages from the locale names GLib lists (LANGUAGE, then LC_ALL,
// LC_MESSAGES and LANG, each with its less specific variants).

#include <string>
#include <vector>

namespace vantello {

// "zh_TW.UTF-8@mod" becomes "zh-TW"; "C" and "POSIX" are left out, as are repeats, keeping the
// first place a language appears.
std::vector<std::string> languages_from_locale_names(const std::vector<std::string>& names);

}  // namespace vantello
