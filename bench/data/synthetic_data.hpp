#pragma once
// Deterministic stand-ins for the kinds of data file, at their real sizes and in the shapes that
// cost a sorted writer most.

#include <cstddef>
#include <string>

namespace vantello::bench {

// A map's point cloud: one object holding a long array of [x, y, z] rows.
std::string point_cloud(std::size_t bytes);
// The pro list as a tool writes it indented: many small objects whose keys arrive out of order
// (sid, name, team, maps, ...), names spelled with \u escapes.
std::string index_file(std::size_t bytes);
// A match's rounds, out of order at every level around big members: the first top-level key sorts
// last and the last first, every round lists its members in reverse order, and each player object
// holds a 3 KB base64 recording between keys out of order.
std::string scene_file(std::size_t bytes);

}  // namespace vantello::bench
