// Listening to a patch before it is offered for a part: six held probe
// notes and one low note played through the patch's instrument, measured
// for pitch, detuning from twelve-tone equal temperament, off-harmonic
// energy, brightness, attack, sustain and low end. The results are kept
// per patch file in memory and in the cache file (soundcat_cache.h), keyed
// by the path with '/' separators and checked against the file's size and
// modification time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daw/inst/instrument.h"
#include "daw/patch/patch_text.h"
#include "daw/util/workstation_text.h"

namespace tovu::daw {

inline constexpr float kProbeRate = 48000.0f;
inline constexpr std::size_t kProbeFftSize = std::size_t{1} << 18;

// One held note (velocity 0.8, tempo 120, no note-off) rendered at 48 kHz
// in blocks of 512 frames; the first floor(seconds x 48000) mono samples.
std::vector<float> render_probe_note(Instrument& inst, std::uint8_t key, float seconds);

struct MagnitudeSpectrum {
    std::vector<float> mags;  // kProbeFftSize / 2 bins
    float bin_hz = 0.0f;
};
// The Hann-windowed segment samples[start, start + length) zero-padded to
// 2^18 points; a start at or past the end gives all zeros.
MagnitudeSpectrum magnitude_spectrum(const std::vector<float>& samples, std::size_t start,
                                     std::size_t length);

// The measurement on a built instrument (at 48 kHz).
SoundTraits analyse_instrument_sound(Instrument& inst);
// Nothing for the unanalysed kinds ("sf2", "drums", "script", "sampler")
// and for patches whose instrument cannot be built.
std::optional<SoundTraits> analyse_patch_sound(const PatchText& patch);

// The traits of the patch file at `path`: from the process's memory, then
// from the cache file when its signature still matches, else measured and
// appended to the cache file. Never fails; failures give nothing.
std::optional<SoundTraits> soundcat_traits(const std::string& path);

}  // namespace tovu::daw
