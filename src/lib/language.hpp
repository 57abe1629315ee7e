#pragma once
// The interface language in force and the host's own texts in it.

#include <string>
#include <string_view>
#include <vector>

#include "lib/config.hpp"

namespace vantello {

// One of "en", "zh-cn", "zh-tw": names the page folder and the text set.
using LanguageCode = std::string_view;

// `preferred` is the user's preferred interface languages, most preferred first; names that could
// not be decoded are already left out. Only the first one counts.
LanguageCode ui_language(const Config& config, const std::vector<std::string>& preferred);

struct ShellTexts {
  std::string_view choose_text;
  std::string_view pause_text;
  std::string_view resume_text;
  std::string_view autostart_text;
  std::string site_text;
  std::string_view quit_text;
  std::string_view title;
};

// `site` is the site's base address; its host name completes the "open the site" text.
ShellTexts shell_texts(std::string_view code, std::string_view site);

// The host part of an address: no scheme, user, port or path.
std::string_view host_of(std::string_view address);

}  // namespace vantello
