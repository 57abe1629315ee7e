#pragma once
// Writing a downloaded body into the cache so that the cache file always holds one whole body.

#include <filesystem>
#include <string_view>

namespace vantello {

// The temporary name of `cache_file`: the file name followed by ".part", except that a bare
// ".json" counts as having no extension (".json.json.part"). Two cache names can share it, so each
// store writes a new file of its own, this name with the store's tag before ".part"
// ("index.json.<process>.<random>.part"), and renames that.
std::filesystem::path temporary_path(const std::filesystem::path& cache_file);

// What decides which stores of the cache wait for each other: one file, one key. Where the file
// system ignores case (`case_insensitive`, Windows), names that differ only in ASCII case are one
// file and get one key.
std::filesystem::path::string_type store_lock_key(const std::filesystem::path& cache_file,
                                                  bool case_insensitive);

// Creates the missing folders, writes the bytes as they are to a temporary file of this store's
// own and renames it over the cache file. Stores of one file never interleave. Returns false on
// any failure; the old copy is then left as it was, and the temporary file is gone.
bool store_cache_file(const std::filesystem::path& cache_file, std::string_view bytes);

}  // namespace vantello
