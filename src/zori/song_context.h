// What a Zori production run knows of the song it works for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovu::zori {

struct NovaSongContext {
    std::string genre = "edm";
    double tempo = 120.0;
    std::uint64_t seed = 0;
    float pump = 0.0f;  // 0..1, the genre's sidechain amount scaled
    std::uint8_t tonic = 0;
};

// 0.6 for a Zori genre that has no pump of its own; then held to 0..1 at
// 0.85 (the hardest pumping genres) and above.
float genre_pump(std::string_view genre);
// The tempo when finite and above 30 BPM, else 120.
double context_tempo(double project_tempo);

}  // namespace tovu::zori
