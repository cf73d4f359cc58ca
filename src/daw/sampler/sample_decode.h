// Reading any sample file into the one form the Sampler plays (interleaved
// stereo f32 at the file's own rate): the in-process decoder first, then an
// outside ffmpeg for formats it does not know, whose output is kept in a
// private cache folder so a source is converted once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "daw/sampler/sampler.h"

namespace tovu::daw {

std::variant<SamplePtr, std::string> decode_sample_file(const std::string& path);

// The first "ffmpeg" on PATH, else one of the usual install places.
std::optional<std::string> find_ffmpeg();

// The cache file name's key: FNV-1a over the path, the size and the last
// write time, so a file rewritten in place with the same size is converted
// again.
std::uint64_t sample_cache_key(std::string_view path, std::uint64_t size, std::int64_t mtime_ns);

}  // namespace tovu::daw
