// Small one-pass selections over the slicer's records: the set bits of a
// pitch-class mask, the start frames of its slices, its parameters as
// (name, value) pairs, the (beat, key) pairs of a song sync, and the two
// in-place removals of its voice list and its decoded-file cache.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/param.h"
#include "daw/slicer/slicer_audio_cache.h"
#include "daw/slicer/slicer_types.h"

namespace tovu::daw {

// The bit positions p in lo..hi-1 that are set in `mask`, ascending. The mask
// is read as an unsigned 32-bit number: toward zero, negative and NaN as 0,
// anything past the top as all ones; positions from 32 up are never set.
std::vector<std::uint8_t> mask_bit_indices(double mask, unsigned lo, unsigned hi);

// The start frame of each slice, in slice order.
std::vector<std::uint32_t> slice_starts(std::span<const SlicerSlice> slices);
// The same without slice `skip` (which must be one of the slices).
std::vector<std::uint32_t> slice_starts_except(std::span<const SlicerSlice> slices, std::size_t skip);

// Each parameter name of the table paired with the value at its position.
ParamViews slicer_param_list(const std::array<ParamDefault, kSlcParamCount>& table,
                             const std::array<float, kSlcParamCount>& values);

// (values[k·stride], values[k·stride + 1] as a key) for each whole chunk of
// `stride` values (at least 2); the key is clamped to 0..127 and truncated,
// NaN reads 0. An incomplete last chunk is left out.
std::vector<std::pair<double, std::uint8_t>> position_key_pairs(std::span<const double> values,
                                                                std::size_t stride);

// Removes the voices that have finished, releasing their share of the
// audio; the others keep their order. Runs on the render thread.
void drop_finished_voices(std::vector<SlicerVoice>& voices);

// Removes every entry whose path equals `path` byte for byte; the rest keep
// their order. The caller holds the cache's lock.
void evict_cached_path(std::vector<SlicerCacheEntry>& cache, std::string_view path);

}  // namespace tovu::daw
