// The General MIDI Level 1 program names in the short spellings the
// workstation shows (program 0 is "Acoustic Grand Piano"). Shared by the
// instrument banks and by the texts that describe imported songs.
#pragma once

#include <span>
#include <string_view>

namespace tovu::music {

// Always 128 entries, indexed by the 0-based program number.
std::span<const std::string_view> gm_program_names();

}  // namespace tovu::music
