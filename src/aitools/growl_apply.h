// The Zarad skin applied to one track of a project: its notes in a beat
// range re-cut into the skin's hits and its instrument's lanes shaped there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "daw/project/model.h"

namespace tovu::aitools {

inline constexpr std::string_view kSkinNoCutoff =
    "This track's instrument has no filter cutoff to shape: the skin is made for Tovu Zarad";
inline constexpr std::string_view kSkinNoNotes = "No notes to skin in this track (or in the loop range)";

// The plan's report, one of the two messages above, or "" for a track index
// out of range. The caller holds the engine lock.
std::string apply_growl_skin(daw::Project& p, std::size_t track, double from, double to, std::string_view style_word,
                             float amount, float motion, std::uint64_t seed);

}  // namespace tovu::aitools
