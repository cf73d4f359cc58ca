// The pictogram kinds both program visualisers sort calls into: 65 kinds,
// each with a display name, one of 14 groups and a colour, and the
// classifier from a called name to its kind. Pure lookups over constant
// tables.
#pragma once

#include <cstdint>
#include <string_view>

namespace tovu::viz {

using VizKind = std::uint8_t;

inline constexpr VizKind kKindCount = 65;
inline constexpr VizKind kFnCallKind = 62;  // every name the classifier does not know
inline constexpr VizKind kLoopKind = 63;
inline constexpr VizKind kConstKind = 64;

std::string_view viz_kind_name(VizKind kind);
// "code" for every kind above 61.
std::string_view viz_group_name(VizKind kind);
// "#rrggbb", seven bytes.
std::string_view viz_kind_color(VizKind kind);
// An exact name first, then the longest known prefix, else kFnCallKind.
// Names compare as bytes: no case folding, trimming or normalisation.
VizKind viz_kind_of(std::string_view name);

}  // namespace tovu::viz
