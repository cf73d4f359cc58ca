// What the readers make of a glTF document's declared shape: the primitive
// modes read as triangles (lists, strips and fans, the last two unrolled into
// lists) and the documents no reader here can read whole (another major
// version, or an extension the file says it cannot be read without).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace tovu::gltf {

inline constexpr std::uint64_t kModeTriangles = 4, kModeTriangleStrip = 5, kModeTriangleFan = 6;

// Whether a primitive of this mode is read as triangles (absent: a list).
bool mode_is_triangles(std::optional<std::uint64_t> mode);

// A primitive's vertex order as a triangle list: a list's whole triangles
// (a trailing partial one left out), the strip's or fan's triangles in
// glTF's winding otherwise. Nothing for modes that are not triangles.
std::optional<std::vector<std::uint32_t>> triangle_list(std::optional<std::uint64_t> mode,
                                                        std::vector<std::uint32_t> order);

// The reason a document cannot be read, or nothing: an asset version other
// than 2.x, or a required extension (Draco compression, for one), whose data
// would otherwise be read as something else. A reader that words one
// extension itself, where it meets it, names it as `worded_elsewhere`.
std::optional<std::string> unreadable_document(const json::Value& doc, std::string_view worded_elsewhere = {});

}  // namespace tovu::gltf
