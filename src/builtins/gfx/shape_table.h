// The rasteriser's shape table behind the dispatcher's shape-name fallback
// (runtime/shapes.h), installed with the built-in library.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tovu::runtime {

struct Interpreter;

// Canonical shape name for a shape name in any of its spellings.
std::optional<std::string_view> shape_table_kind(std::string_view name);

// Places the named shape's cached mesh and queues it in drawing mode `mode`
// (0 faces, 1 edges, 2 both; others draw nothing); does nothing when no
// mesh can be built.
void shape_table_draw(Interpreter& interp, std::string_view kind, const std::array<float, 9>& transform,
                      std::int32_t mode, const std::array<float, 3>& params);

}  // namespace tovu::runtime
