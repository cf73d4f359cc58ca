// Small helpers that the import, song-building and analysis commands share.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "daw/project/low_bass.h"
#include "daw/project/model.h"

namespace tovu::daw {

// "Intro 4, Verse 8" -> (intro, 0, 16), (verse, 16, 48); pieces without a
// number of bars are skipped.
std::vector<std::tuple<std::string, double, double>> parse_section_layout(std::string_view text);

// "samples" beside the given file, or "cache/acapella".
std::string acapella_samples_dir(const std::string& path);

// A 2-channel 16-bit WAV of interleaved samples; nothing or the writer's
// error text.
std::optional<std::string> write_wav_samples(const std::string& path, std::span<const float> samples,
                                             std::uint32_t rate);

// (round(value x 100), a length in milliseconds clamped to 200..4000, or
// 1000 without a usable length and rate).
std::pair<std::uint32_t, std::uint32_t> percent_and_millis(float value, float length, double rate);

}  // namespace tovu::daw
