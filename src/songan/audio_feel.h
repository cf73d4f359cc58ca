// The last stage of reading a song from audio: how each section feels
// (happy or sad, calm or excited, major or minor), whether a voice sings a
// steady pitch in it, how swung the eighths are, and the kind of bass and
// lead sound of its peak sections.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "music/song_records.h"
#include "songan/audio_frames.h"
#include "songan/report_types.h"

namespace tovu::songan {

// What the section feel judge reads; the references stay valid while the
// report is filled.
struct AudioFeelSetup {
    const std::vector<std::array<double, 12>>* bar_chroma = nullptr;
    std::uint8_t mode = 1;
    std::uint8_t tonic = 9;
    const std::vector<double>* bar_centroid = nullptr;
    double song_centroid = 0;
    double largest_energy = 1e-9;
};

SectionFeel section_feel_of_audio(const AudioFeelSetup& setup, const music::SectionStats& section);

// 0 straight .. 1 triplet eighths, from where the strongest onset falls
// between beats; 0 with fewer than 8 such onsets.
double swing_of_flux(const std::vector<double>& flux, double beat_period, double first_downbeat);

// 0..1 per section: how much of the four seconds around its middle carry a
// steady sung pitch.
std::vector<double> section_vocal_presence(std::span<const float> mono, std::uint32_t sample_rate,
                                           const std::vector<music::SectionStats>& sections, double bar_length,
                                           double frame_rate, double downbeat_seconds);

struct SoundWords {
    std::string bass;  // "sub", "growl", "reese" or empty
    std::string lead;  // "screech", "pluck", "supersaw", "soft" or empty
};

// From the frames of the sections labelled "drop" or "chorus"; empty words
// when there are none.
SoundWords sound_words_of_sections(const AudioFrames& frames, const std::vector<music::SectionStats>& sections,
                                   const std::vector<std::string>& labels, double bar_length, double first_downbeat);

}  // namespace tovu::songan
