// The source side of "Vizazed Aridizarud": the built-in growl, loading and
// conditioning a source file, and its analysis into per-frame smoothed
// spectra and 24 band levels that the effect scans over time.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovu::daw {

struct GrowlSource {
    std::string name;                           // the file path; empty for the built-in growl
    std::vector<float> samples;                 // mono, peak 0.7, at most 20 s
    std::vector<float> envelopes;               // frame_count x 1025
    std::vector<std::array<float, 24>> bands;   // normalised band levels per frame
    std::size_t frame_count = 0;
};

inline constexpr std::size_t kGrowlBins = 1025;

// floor(3 sr) samples of a vowel-sweeping buzz.
std::vector<float> default_growl_source(float sample_rate);
// The 25 band edges as bins of a 2048-point transform at sr.
std::array<std::size_t, 25> growl_band_edges(float sample_rate);
GrowlSource analyse_growl_source(std::vector<float> samples, std::string name, float sample_rate);
// Decodes, mixes to mono and resamples to sr; nothing when the file cannot
// be read or holds fewer than 64 frames.
std::optional<GrowlSource> load_growl_source_file(const std::string& path, float sample_rate);

void source_envelope_at(const GrowlSource& s, float pos, std::span<float> out);
float source_band_at(const GrowlSource& s, float pos, std::size_t band);

}  // namespace tovu::daw
