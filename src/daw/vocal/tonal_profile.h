// What the key tools measure of an audio clip: its pitch-class profile,
// tuning offset, level and how many independent pitches sound at once; and
// how much of it is steadily pitched (a melody rather than a mix).
#pragma once

#include <array>
#include <span>

namespace tovu::daw::vocal {

struct AudioTonalProfile {
    // The pitch classes of the notes heard, overtones left out; sums to 1,
    // or all 0 when nothing was measured.
    std::array<double, 12> chroma{};
    double tuning_cents = 0.0;        // -50 .. 50
    double rms = 0.0;
    double polyphony = 1.0;
};

struct VoicingStats {
    double voiced_fraction = 0.0;
    double steady_fraction = 0.0;
};

// Interleaved stereo input.
AudioTonalProfile detect_audio_key(std::span<const float> stereo, float sample_rate);
VoicingStats voicing_stats(std::span<const float> stereo, float sample_rate);

// A clip counts as one melodic line (to be retuned note by note) rather than a mix.
bool is_melodic_audio(const VoicingStats& v, const AudioTonalProfile& p);

}  // namespace tovu::daw::vocal
