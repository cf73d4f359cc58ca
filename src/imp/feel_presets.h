// A player's feel for imported parts: named presets that pull notes
// towards a 16th or triplet grid, add random and systematic timing offsets
// (swing, late snares, pushed or laid-back playing, strummed chords),
// reshape velocities and scale note lengths.
#pragma once

#include <cstdint>
#include <string_view>

#include "daw/project/model.h"

namespace tovu::imp {

struct FeelPreset {
    double quantize = 0;
    double jitter = 0;
    double push = 0;
    double swing = 0;
    double snare_delay = 0;
    double length_scale = 1.0;
    double strum = 0;
    double expression = 0;  // strength of the articulation pass
    float vel_random = 0;
    float accent = 0;
    float flatten = 0;
    float arc = 0;
    bool operator==(const FeelPreset&) const = default;
};

// The preset of a word (trimmed, lower-cased): "off", "tight", "natural",
// "live"/"live player", "laid back"/"laid-back", "pushed"/"pushing",
// "expressive", "robotic"; any other word gives the "off" preset.
FeelPreset feel_preset(std::string_view word);

struct FeelCounts {
    std::uint64_t notes = 0;
    std::uint64_t moved = 0;   // start changed by more than 1e-5 beat
    std::uint64_t pulled = 0;  // pulled towards the grid
    bool operator==(const FeelCounts&) const = default;
};

// Applies the preset to the notes of the track's MIDI clips in place. All
// tracks of a song share one timing pattern (the song seed); velocities
// vary per track.
FeelCounts apply_feel(daw::Track& track, std::string_view word, double amount, std::uint64_t seed,
                      std::uint64_t track_index);

// The production pipeline's view: whether anything was applied, and the
// counts. The preset "off" applies nothing.
struct HumaniseResult {
    bool applied = false;
    std::uint64_t moved = 0;
    std::uint64_t pulled = 0;
};
HumaniseResult humanise_track(daw::Track& track, std::string_view preset, double amount, std::uint64_t seed,
                              std::uint64_t track_index);
// The articulation strength of a humanise preset: 0.6 for "expressive",
// 0.35 for "live player", 0 for the others.
double humanise_articulation_amount(std::string_view preset);

}  // namespace tovu::imp
