#pragma once
// Deterministic stand-ins for the three kinds of data file, at their real sizes.

#include <cstddef>
#include <string>

namespace vantello::bench {

// A map's point cloud: one object holding a long array of [x, y, z] rows.
std::string point_cloud(std::size_t bytes);
// The pro list: objects whose keys arrive in the order sid, name, team, maps, ...
std::string index_file(std::size_t bytes);
// A match's rounds: nested objects with many frames of positions, angles and health.
std::string scene_file(std::size_t bytes);

}  // namespace vantello::bench
