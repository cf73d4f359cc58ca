// Loading decoded audio for clips: the decoder behind one interface, and
// the source built from what it gives (stereo frames, name from the stem).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "daw/project/audio_source.h"

namespace tovu::daw {

// What a decoder gives: interleaved stereo samples (mono doubled, channels
// past the second dropped) and the rate; or its error text. A source of more
// than two channels also gives `mono`, the mean of all of them per frame (for
// one or two channels that is the mean of `stereo`, which is not repeated).
struct DecodedAudio {
    std::vector<float> stereo;
    std::vector<float> mono;
    std::uint32_t rate = 44100;
    std::uint32_t channels = 0;
};
using AudioDecoder = std::function<std::variant<DecodedAudio, std::string>(const std::string& path)>;

// The largest audio file read: a 4 GiB RIFF file is the most WAV can hold;
// the bound keeps a wrong or endless file from being read whole.
inline constexpr std::uint64_t kMaxAudioFileBytes = std::uint64_t{1} << 32;

// The longest sound a clip or sample holds: a day, far past any recording
// a song uses. Every decoder stops there and refuses the file with
// kAudioTooLong, so a small file claiming or holding days of sound (hours
// of compressed silence) is never decoded into memory whole.
inline constexpr double kMaxClipSeconds = 24.0 * 3600.0;
inline constexpr std::string_view kAudioTooLong = "the audio is longer than 24 hours, the longest a clip may be";

// The frames of kMaxClipSeconds at a rate.
inline std::uint64_t max_clip_frames(std::uint32_t rate) {
    return static_cast<std::uint64_t>(kMaxClipSeconds) * (rate ? rate : 44100);
}

// The reader's refusals that callers tell apart: a sample encoding it does
// not read, and a data chunk without one whole frame.
inline constexpr std::string_view kWavUnsupportedSampleFormat = "decoder: unsupported sample format";
inline constexpr std::string_view kWavNoFrames = "decoded zero samples";

// A WAV file's samples as it stores them: every channel, interleaved, in
// file order (a trailing part-frame included), and the rate exactly as the
// header gives it (0 stays 0). The background music arranges its own frames
// from this; everything else takes whole frames through `decode_wav_*`.
struct WavSamples {
    std::vector<float> samples;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
};
std::variant<WavSamples, std::string> read_wav_samples(std::string_view bytes);
// The same from a file; an unreadable file's error names it.
std::variant<WavSamples, std::string> read_wav_samples_file(const std::string& path);

// A RIFF WAVE reader of its own (PCM 8/16/24/32 bit, 32/64-bit float): whole
// frames only, a header rate of 0 read as 44,100. When no decoder is
// installed, libsndfile's (audio_io/audio_decoder.h) is used.
std::variant<DecodedAudio, std::string> decode_wav_file(const std::string& path);
// The same for a file's bytes already in memory.
std::variant<DecodedAudio, std::string> decode_wav_bytes(std::string_view bytes);
void set_audio_decoder(AudioDecoder decoder);

// The source of a file, or the decoder's error text.
std::variant<AudioSourcePtr, std::string> load_audio_source(const std::string& path);

}  // namespace tovu::daw
