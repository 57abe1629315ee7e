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

// Each shape below comes with an ascending twin, the same members already in the order the writer
// puts them, so that the two figures differ by what the disorder itself costs.
enum class Order { as_shaped, ascending };

// One object of `members` `"":0` members: every key repeats, so all but the last one go.
std::string repeated_empty_keys(std::size_t members);
// Twin of repeated_empty_keys: as many members, each with its own 4-byte key, ascending.
std::string distinct_short_keys(std::size_t members);
// One object of `members` members holding a 1 KB string each, keys descending (twin: ascending).
std::string reversed_kb_members(std::size_t members, Order order);
// An array of small objects, one key of each spelled with \u escapes, out of order (twin: in
// order).
std::string escaped_keys(std::size_t objects, Order order);
// 127 nested {"z": next level, "a": 1}, the innermost "z" a long string (twin: "a" first).
std::string nested_around_big(std::size_t string_bytes, Order order);

}  // namespace vantello::bench
