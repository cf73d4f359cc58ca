// Decoding through FFmpeg's libraries, for what libsndfile does not read
// (MP4/M4A, AAC, WavPack...) and for compressed files whose damaged packets
// libsndfile cannot step over. Built into tovu_audio.so only.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <variant>

#include "daw/project/audio_load.h"

namespace tovu::daw {

struct FfmpegLimit {
    // Frames kept at most (one more than asked tells a longer stream).
    std::uint64_t max_frames = std::numeric_limits<std::uint64_t>::max();
    // Set to the container's stated length in frames, 0 when it states none.
    std::uint64_t* header_frames = nullptr;
    // A stream longer than a clip may be (kMaxClipSeconds at its own rate)
    // is refused with kAudioTooLong as soon as the decode passes it.
    bool whole_clip = false;
};

// The file's default audio track as interleaved stereo and, past two
// channels, the mean of all of them; or "probe failed: ...", "no audio
// track", "decoder: ...", "read: ...", "decoded zero samples" or, for a
// whole clip, kAudioTooLong. A packet of
// malformed data is skipped; another decode error ends the stream there.
// The file is read from the start through `fd` (kept open by the caller);
// `path` only hints at its format.
std::variant<DecodedAudio, std::string> ffmpeg_decode_file(int fd, const std::string& path, FfmpegLimit limit = {});
std::variant<DecodedAudio, std::string> ffmpeg_decode_bytes(std::span<const std::uint8_t> bytes, FfmpegLimit limit = {});

}  // namespace tovu::daw
