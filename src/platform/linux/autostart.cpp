/*
 * Reads, writes and removes the file folder/identifier.desktop; its text comes from
 * autostart_entry_text and is judged by autostart_entry_enabled. Each failure comes back as a
 * message that starts with the path involved.
 */
#include "platform/linux/autostart.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/linux/autostart_entry.hpp"

namespace vantello {

AutostartEntry::AutostartEntry(std::filesystem::path folder, std::string identifier,
                               std::string name)
    : folder_(std::move(folder)), identifier_(std::move(identifier)), name_(std::move(name)) {}

std::filesystem::path AutostartEntry::file() const {
  return folder_ / (identifier_ + ".desktop");
}

Result<bool> AutostartEntry::is_enabled() const {
  std::error_code error;
  // A missing file means off; only an error from the existence check itself is a failure.
  if (!std::filesystem::exists(file(), error)) {
    if (error) return fail(file().string() + ": " + error.message());
    return false;
  }
  std::ifstream in(file(), std::ios::binary);
  if (!in) return fail(file().string() + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  // Checked after the copy, so a read error partway through fails instead of judging a partial
  // text.
  if (in.bad()) return fail(file().string() + ": read failed");
  return autostart_entry_enabled(text.str());
}

Status AutostartEntry::enable(const std::filesystem::path& executable) const {
  auto text = autostart_entry_text(name_, executable);
  if (!text) return fail(text.error());
  std::error_code error;
  // An existing folder is not an error here.
  std::filesystem::create_directories(folder_, error);
  if (error) return fail(folder_.string() + ": " + error.message());
  // Writing a sibling file and renaming it over the entry leaves either the old text or the new
  // one, never a partial file; this name does not end in .desktop.
  const auto temporary = folder_ / ("." + identifier_ + ".desktop.part");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << *text;
    // Flushing first makes buffered write errors show in the stream state checked next.
    out.flush();
    if (!out) {
      std::filesystem::remove(temporary, error);
      return fail(temporary.string() + ": write failed");
    }
  }
  std::filesystem::rename(temporary, file(), error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return fail(file().string() + ": " + error.message());
  }
  return Done{};
}

Status AutostartEntry::disable() const {
  std::error_code error;
  // Removing a file that does not exist reports no error, so disabling an absent entry succeeds.
  std::filesystem::remove(file(), error);
  if (error) return fail(file().string() + ": " + error.message());
  return Done{};
}

}  // namespace vantello
