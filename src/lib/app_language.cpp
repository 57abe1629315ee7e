#include "lib/app_language.hpp"

namespace vantello {

LanguageCode app_language(App& app, const Config& config) {
  // A `lang` override decides without asking the system.
  if (config.lang) return ui_language(config, {});
  return ui_language(config, app.platform.preferred_ui_languages());
}

ShellTexts app_shell_texts(App& app, const Config& config) {
  return shell_texts(app_language(app, config), app.site());
}

std::string page_path(LanguageCode code) {
  return std::string(code) + "/wall.html";
}

}  // namespace vantello
