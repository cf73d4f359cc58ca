// The eight mix roles the assistant gives tracks, the words users and
// language models write for them, and the sound labels the production of
// an imported song puts on its tracks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "daw/project/model.h"

namespace tovu::mix {

// 0 drums, 1 bass, 2 vocal, 3 lead, 4 chords, 5 pad, 6 fx, 7 other; 255 no role.
using MixRole = std::uint8_t;
inline constexpr MixRole kRoleDrums = 0, kRoleBass = 1, kRoleVocal = 2, kRoleLead = 3, kRoleChords = 4,
                         kRolePad = 5, kRoleFx = 6, kRoleOther = 7, kNoRole = 255;

// "drums" .. "other"; "" for a code without a word.
std::string_view mix_role_word(MixRole role);

// A role word (trimmed, any case, whole): "Drums " is drums, "Bass Guitar"
// is no role (255).
MixRole mix_role_of_word(std::string_view word);
// A sound label exactly as given ("rolling bass" is bass, "lead" alone is
// other); 7 when unknown.
MixRole mix_role_of_sound_label(std::string_view label);

// "fx / percussion", "bass", "pad", "pluck / keys", "lead" or "" from plain
// substring tests on the lower-cased "<second> <name>".
std::string_view sound_label_of_words(std::string_view name, std::string_view second);

// The sound label of a track: "texture" for audio, "voice", a label from
// its Zori patch, else what the import's part classifier says of its notes.
std::string track_sound_label(const daw::Track& track);

struct TrackRoleEntry {
    std::string label;
    std::size_t track = 0;
    MixRole role = kNoRole;
};
// One entry per index below the track count, in the indices' order.
std::vector<TrackRoleEntry> track_role_entries(std::span<const daw::Track> tracks,
                                               std::span<const std::size_t> indices);
// The entry of one index; role 255 and no label past the last track.
TrackRoleEntry track_role_entry(std::span<const daw::Track> tracks, std::size_t index);

}  // namespace tovu::mix
