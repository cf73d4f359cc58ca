// Decoding audio files for clips through libsndfile (WAV, AIFF, FLAC, Ogg
// Vorbis, MP3 and the other formats it reads). This is the workstation's
// default decoder; others are installed with set_audio_decoder.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "daw/project/audio_load.h"

namespace tovu::daw {

// Interleaved stereo f32 at the file's rate (mono doubled, channels past
// the second dropped), or "probe failed: ..." for a file it cannot read.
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
