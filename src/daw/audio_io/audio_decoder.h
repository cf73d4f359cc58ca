// Decoding audio files through FFmpeg's libraries (WAV, Ogg, MP4/M4A, FLAC,
// MP3, AAC, Vorbis, PCM and the other containers they read), with the WAV
// reader of our own when the codec module cannot be loaded. This is the
// workstation's default decoder; others are installed with set_audio_decoder.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "daw/project/audio_load.h"

namespace tovu::daw {

// Interleaved stereo f32 at the file's rate (mono doubled, channels past
// the second dropped) and the mean of every channel, or the reason it could
// not be read ("probe failed: ...", "no audio track", "decoder: ...", ...).
std::variant<DecodedAudio, std::string> decode_audio_file(const std::string& path);
// The same for a file's bytes already in memory (a stream found inside
// another file, for one).
std::variant<DecodedAudio, std::string> decode_audio_bytes(std::string_view bytes);

// The beginning of a recording that may be too long to hold: at most
// max_seconds are decoded, and `seconds` is the whole length as far as the
// header or the decoded samples tell (above max_seconds when it is longer).
struct AudioHead {
    DecodedAudio audio;
    double seconds = 0;
};
std::variant<AudioHead, std::string> decode_audio_head(const std::string& path, double max_seconds);

// The first max_seconds of a recording however long it is (a reference is
// read over its opening minutes only); the rest is never decoded.
std::variant<DecodedAudio, std::string> decode_audio_prefix(const std::string& path, double max_seconds);

}  // namespace tovu::daw
