#pragma once
// Launch at login as the XDG autostart entry "<identifier>.desktop" in the user's autostart folder.

#include <filesystem>
#include <string>

#include "base/result.hpp"

namespace vantello {

class AutostartEntry {
 public:
  AutostartEntry(std::filesystem::path folder, std::string identifier, std::string name);

  Result<bool> is_enabled() const;
  // Writes the entry for `executable` through a temporary file renamed into place.
  Status enable(const std::filesystem::path& executable) const;
  Status disable() const;

  std::filesystem::path file() const;

 private:
  std::filesystem::path folder_;
  std::string identifier_;
  std::string name_;
};

}  // namespace vantello
