// Wavetables from WAV files: the reader (mono f32, channels averaged, the
// size checked in the header before any sample is read) and the
// process-wide loader cache keyed by path and last-write time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "daw/wavetable/wavetable.h"

namespace tovu::daw {

// The longest sample run that can still be a wavetable: 1024 frames of 4096.
inline constexpr std::uint64_t kWavetableMaxSamples = 1024ull * 4096ull;

// Reads `n` bytes at `offset` into `out`; false when they are not there.
using WavByteReader = std::function<bool(std::uint64_t offset, std::size_t n, char* out)>;

// The samples of a RIFF WAVE source (PCM 8/16/24/32-bit, float 32/64-bit),
// channels averaged. A data chunk whose sample count exceeds `max_samples`
// is refused from its header with the text "too long"; other errors are the
// reader's texts.
std::variant<std::vector<float>, std::string> read_wav_mono(const WavByteReader& read,
                                                            std::uint64_t size,
                                                            std::uint64_t max_samples);
std::variant<std::vector<float>, std::string> read_wav_mono_bytes(std::string_view bytes,
                                                                  std::uint64_t max_samples);

// The frame size of a run of n samples: the first of 2048, 1024, 512, 256,
// 4096 that divides n into at most 1024 frames, or 0 when none does.
std::size_t wavetable_frame_size_for(std::uint64_t n);

// The table of a WAV file, shared from the cache while the file's
// last-write time is unchanged. Errors start with the path and ": ", except
// those of the table builder, which pass through unchanged.
std::variant<WavetablePtr, std::string> load_wavetable_file(const std::string& path);

// Writes the frames as a mono 32-bit float WAV at 48000 Hz, each frame as
// 2048 samples (other lengths resampled), creating missing folders. An
// error creating the file is the path, ": " and the reason; an error while
// writing is the reason alone (the partial file stays).
std::optional<std::string> save_wavetable_wav(std::span<const WavetableFrame> frames,
                                              const std::string& path);

// The name of a user table made from a clip or file name: letters, digits,
// blank, '-' and '_' kept, anything else '_', trimmed, at most 40
// characters; "table" when nothing is left.
std::string wavetable_name_from_text(std::string_view text);

// "C4" for key 60, "C-1" for 0, "G9" for 127.
std::string note_label(std::uint8_t key);

// How many file tables the cache keeps; the least recently used goes first.
inline constexpr std::size_t kWavetableCacheEntries = 32;
std::size_t wavetable_cache_size();

}  // namespace tovu::daw
