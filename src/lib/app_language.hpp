#pragma once
// The interface language of a record on this system, and the page each window loads for it.

#include <string>

#include "lib/app.hpp"
#include "lib/language.hpp"

namespace vantello {

LanguageCode app_language(App& app, const Config& config);
ShellTexts app_shell_texts(App& app, const Config& config);

// The embedded page for a language: "<code>/wall.html".
std::string page_path(LanguageCode code);

}  // namespace vantello
