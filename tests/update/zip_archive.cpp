/*
 * Writes the given entries, in order and with UTF-8 names, into a libzip archive backed by an
 * in-memory buffer source, then returns that buffer as a string. zip_source_keep holds the source
 * past zip_close so it can be reopened, sized by stat and read whole. A failure to open, add or
 * close throws runtime_error.
 */
#include "zip_archive.hpp"

#include <zip.h>

#include <stdexcept>

namespace vantello::testing_support {

std::string zip_archive(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip open");
  zip_source_keep(target);
  for (const auto& [name, contents] : entries) {
    zip_source_t* data = zip_source_buffer(archive, contents.data(), contents.size(), 0);
    if (!data || zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8) < 0) {
      throw std::runtime_error("zip add " + name);
    }
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip close");
  zip_source_open(target);
  zip_stat_t stat;
  zip_source_stat(target, &stat);
  std::string bytes(static_cast<std::size_t>(stat.size), '\0');
  zip_source_read(target, bytes.data(), bytes.size());
  zip_source_close(target);
  zip_source_free(target);
  zip_error_fini(&error);
  return bytes;
}

}  // namespace vantello::testing_support
