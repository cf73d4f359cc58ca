// The records the song-feel tools share: a song section in beats, a note of
// a track at its absolute place, and the six part classes the feel is
// shaped by.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovu::feel {

struct SectionSpan {
    std::string name;
    double start = 0;
    double end = 0;
    bool operator==(const SectionSpan&) const = default;
};

// A note of a track: clip start plus note start, its length and velocity.
struct NoteEvent {
    double start = 0;
    double length = 0;
    float velocity = 0;
};

enum class PartClass : std::uint8_t { Drums = 0, Bass = 1, Pads = 2, Chords = 3, Lead = 4, Voice = 5 };

// "drums", "bass", "pads", "chords", "lead", "voice parts".
std::string_view part_class_word(PartClass c);

}  // namespace tovu::feel
