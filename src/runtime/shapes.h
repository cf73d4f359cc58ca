// Hooks of the rasteriser that the dispatcher's shape-name fallback uses;
// they forward to the installed library's shape table (runtime/builtin_library.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tovu::runtime {

struct Interpreter;

// Canonical shape name for a shape name in any of its spellings.
std::optional<std::string_view> shape_kind_from_name(std::string_view name);

// Builds the named shape's mesh from a transform (position xyz, scale xyz,
// rotation xyz in radians) and three shape parameters and draws its edges
// in `colour`. Does nothing when no mesh can be built.
void draw_named_shape(Interpreter& interp, std::string_view kind, const std::array<float, 9>& transform,
                      std::int32_t colour, const std::array<float, 3>& params);

}  // namespace tovu::runtime
