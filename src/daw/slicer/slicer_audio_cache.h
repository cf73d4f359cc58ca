// The decoded files the slicers share: six entries, the oldest dropped
// first, matched by path, size and last-write time so that a file rewritten
// in place is decoded again even when its size stays the same.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "daw/slicer/slicer_types.h"

namespace tovu::daw {

struct SlicerAudio {
    StereoBuffer buffer;
    std::uint32_t rate = 0;
};

// One decoded file as the cache holds it, with the size and last-write time
// the file had when it was decoded.
struct SlicerCacheEntry {
    std::string path;
    std::uint64_t size = 0;
    std::int64_t mtime_ns = 0;
    SlicerAudio audio;
};

// The shared decoded audio of a file, decoding it on a miss (outside the
// cache lock); the failure text otherwise: "<path>: <reason>" when the file
// cannot be read at all, else the decoder's own text.
std::variant<SlicerAudio, std::string> slicer_audio_for(const std::string& path);

// Entries held now (for tests).
std::size_t slicer_audio_cache_size();
void slicer_audio_cache_clear();

}  // namespace tovu::daw
