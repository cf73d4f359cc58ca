// The lyric-word lexicon of moods (valence sad..happy, energy calm..excited)
// and the six canonical section names songs are planned with.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovu::assist {

struct Mood {
    float valence = 0;
    float energy = 0;
};

Mood mood_of_text(std::string_view text);
std::optional<Mood> emotion_word_index(std::string_view word);

// "intro", "verse", "pre", "chorus", "bridge" or "outro".
std::string_view canonical_section_name(std::string_view word);
bool is_bridge_section(std::string_view word);

std::uint32_t mood_note_count(Mood mood, std::uint32_t n);
struct MoodLevels {
    double low, mid, high;
};
MoodLevels mood_levels(Mood mood);

}  // namespace tovu::assist
