#include "lib/language.hpp"

namespace vantello {

namespace {

// Lower-cases for the language test. Besides ASCII, only two code points lower-case into ASCII
// letters (U+0130 and U+212A KELVIN SIGN); every other non-ASCII character stays non-ASCII, so it
// cannot change the outcome of the ASCII substring tests and is kept as it is.
std::string lower_for_language_test(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (text.substr(i, 3) == "\xE2\x84\xAA") {  // KELVIN SIGN
      out += 'k';
      i += 2;
    } else if (text.substr(i, 2) == "\xC4\xB0") {  // CAPITAL I WITH DOT ABOVE
      out += "i\xCC\x87";
      i += 1;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

LanguageCode ui_language(const Config& config, const std::vector<std::string>& preferred) {
  if (config.lang) {
    const std::string& lang = *config.lang;
    for (LanguageCode code : {"zh-cn", "zh-tw"}) {
      if (lang == code) return code;
    }
    return "en";
  }
  const std::string entry =
      preferred.empty() ? std::string() : lower_for_language_test(preferred.front());
  if (!entry.starts_with("zh")) return "en";
  for (std::string_view mark : {"tw", "hk", "mo", "hant"}) {
    if (entry.find(mark) != std::string::npos) return "zh-tw";
  }
  return "zh-cn";
}

std::string_view host_of(std::string_view address) {
  if (auto scheme = address.find("://"); scheme != std::string_view::npos) {
    address.remove_prefix(scheme + 3);
  }
  address = address.substr(0, address.find_first_of("/?#"));
  if (auto at = address.rfind('@'); at != std::string_view::npos) address.remove_prefix(at + 1);
  if (address.starts_with("[")) return address.substr(0, address.find(']') + 1);
  return address.substr(0, address.find(':'));
}

ShellTexts shell_texts(std::string_view code, std::string_view site) {
  const std::string host(host_of(site));
  if (code == "zh-tw") {
    return {"選擇選手與地圖…", "暫停桌布",      "繼續播放",         "開機時自動啟動",
            "開啟 " + host,    "結束 VANTELLO", "VANTELLO 動態桌布"};
  }
  if (code == "zh-cn") {
    return {"选择选手与地图…", "暂停壁纸",      "继续播放",         "开机时自动启动",
            "打开 " + host,    "退出 VANTELLO", "VANTELLO 动态壁纸"};
  }
  return {"Choose pro and map…", "Pause wallpaper", "Resume wallpaper",       "Start at login",
          "Open " + host,        "Quit VANTELLO",   "VANTELLO Live Wallpaper"};
}

}  // namespace vantello
