// Cinematic effect cues for the joins of a medley: impacts where the
// energy jumps, sub drops after builds, swells into vocal entries, whooshes
// where the source song changes, downlifters after peaks, ambience beds and
// one braam in epic pieces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::medley {

struct CinemaSection {
    std::optional<std::string> source;
    std::string name;
    double start = 0.0, end = 0.0;
    double energy = 0.0;
    int tonic = 0;
};

struct CinemaCue {
    std::string name;  // impact, sub drop, swell, whoosh, downlifter, ambience, braam
    double start = 0.0, length = 0.0;
    float level = 0.0f;
    std::uint8_t note = 0;
};

// Vocal flags count only when there is one per section.
std::vector<CinemaCue> medley_cinema_events(const std::vector<CinemaSection>& sections,
                                            const std::vector<bool>& vocal, std::string_view genre);

}  // namespace tovu::medley
