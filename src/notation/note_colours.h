// Note colours of the printed score: by pitch class on the circle of
// fifths, pastel, plain ink, or the track's colour shaded by octave.
#pragma once

#include <cstdint>

namespace tovu::daw::notation {

// 0xRRGGBB of the key's pitch class (C red, then round the circle of fifths).
std::uint32_t pitch_class_colour(std::uint8_t key);

struct NoteColours {
    std::uint32_t fill = 0;
    std::uint32_t accent = 0;
};

// scheme: 0 pitch, 1 pastel, 2 ink, 3 track.
NoteColours note_colours(bool dark, int scheme, std::uint32_t paper, std::uint32_t ink, std::uint8_t key,
                         std::uint32_t track_colour);

}  // namespace tovu::daw::notation
