// One-pass reductions of sample buffers and selections from SoundFont
// records, shared by the slicer, the SoundFont player and bank reader, time
// stretching, the wavetable and chop tools, one effect and the sampler,
// slicer and wavetable commands. Pure: each returns a new list sized exactly
// for its content and keeps nothing between calls. Ranges are from..to with
// `to` excluded; an empty or reversed range gives an empty list. The callers
// keep to the limits named below (a stride of at least 2, a window size
// above 0, windows and indices inside the buffer); nothing here checks them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::daw {

struct SfRegion;
struct SfPreset;

// (chunk[0] + chunk[1]) / 2 for each whole chunk of `stride` values; an
// incomplete last chunk is ignored. With stride 2, the mono mix of an
// interleaved stereo buffer.
std::vector<float> mono_mixdown(std::span<const float> buffer, std::size_t stride);

// (stereo[8i] + stereo[8i + 1]) / 2 for i in from..to: the mono mix of
// every fourth stereo frame, which the stretcher's grain search compares.
std::vector<float> quarter_rate_mono(std::span<const float> stereo, std::size_t from, std::size_t to);

// For each window k in from..to, the largest |x| among buffer[offset + k
// window] up to, not including, buffer[min(size, offset + (k + 1) window)].
// It starts from 0 (an empty window gives 0) and passes over NaN. Each window
// must start inside the buffer.
std::vector<float> window_abs_peaks(std::span<const float> buffer, std::size_t offset, std::size_t window,
                                    std::size_t from, std::size_t to);

// For i in from..to: 0 at i = 0, else max(x[i] - x[i - 1], 0), with a NaN
// difference giving 0.
std::vector<float> positive_differences(std::span<const float> x, std::size_t from, std::size_t to);

// Each value times the gain.
std::vector<float> scaled_copy(std::span<const float> buffer, float gain);

// The first two bytes of each whole chunk of `stride` bytes read as a
// little-endian signed 16-bit value, whatever the machine's byte order; an
// incomplete last chunk is ignored.
std::vector<std::int16_t> read_i16_pairs(std::string_view bytes, std::size_t stride);

// Copies of the zones whose key range and velocity range (both inclusive)
// hold the key and the velocity, in zone order.
std::vector<SfRegion> soundfont_zones_for_note(std::span<const SfRegion> zones, std::uint8_t key,
                                               std::uint8_t velocity);

// "bank:program  name" per preset, bank and program three digits with
// leading zeros (larger numbers in full): bank 0, program 24, Nylon gives
// "000:024  Nylon".
std::vector<std::string> soundfont_preset_labels(std::span<const SfPreset> presets);

}  // namespace tovu::daw
