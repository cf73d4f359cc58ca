// A sung recording on a beat grid: the notes transcribed from the audio
// (split at re-articulations, snapped to onsets, tuned to concert pitch),
// then the tempo, the downbeat and the song skeleton around them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "music/song_records.h"

namespace tovu::songan {

struct SungTranscription {
    std::vector<music::SungNote> notes;
    double tuning_cents = 0;
};

// Interleaved stereo at the sample rate; silent audio gives no notes.
SungTranscription transcribe_sung_notes(std::span<const float> stereo, std::uint32_t sample_rate);

// Nothing when fewer than 4 notes were sung; a hint above 0 is the tempo.
std::optional<music::AudioTranscription> estimate_beat_grid(std::span<const float> stereo, std::uint32_t sample_rate,
                                                            double tempo_hint);

}  // namespace tovu::songan
