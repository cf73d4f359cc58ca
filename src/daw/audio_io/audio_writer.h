// Writing a rendered buffer (interleaved stereo f32) to a WAV, FLAC or Ogg
// Vorbis file. Every writer fills a temporary file beside the target and
// renames it into place only when the whole file is written, so a failed
// export keeps the previous file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovu::daw {

// "flac" and "ogg" (exactly) choose those formats; anything else is WAV:
// 24-bit for bit depth 24, 32-bit float for 32, 16-bit otherwise. FLAC is
// 24-bit from a depth of 24 on, else 16. Quality (Vorbis) is held to
// -0.1..1. Nothing on success, else the error text.
std::optional<std::string> write_audio_file(const std::string& path, std::span<const float> samples,
                                            std::uint32_t sample_rate, std::string_view format,
                                            std::uint16_t bit_depth, float quality);

enum class WavContainer : std::uint8_t { Auto, Riff, Rf64 };

// An audio file written block by block, so that a long render never has to
// be held whole: the samples go to a temporary file (through the encoder)
// as they come, and finish() puts the file in place. Destroyed without a
// successful finish, the stream leaves the previous file as it was. The
// bytes are those of the whole-buffer writers for the same samples.
class AudioFileStream {
public:
    virtual ~AudioFileStream() = default;
    // Interleaved stereo samples, in order; a lone value after the last
    // whole frame of a block is dropped. Nothing, or the error text (the
    // stream is then spent).
    virtual std::optional<std::string> write(std::span<const float> samples) = 0;
    // Completes the file and renames it into place. A WAV stream fails when
    // fewer or more frames came than it was opened for.
    virtual std::optional<std::string> finish() = 0;
};

// A stream for `frames` frames with write_audio_file's choice of format;
// null with the error text in `error` when the file or the encoder cannot
// be opened.
std::unique_ptr<AudioFileStream> open_audio_stream(const std::string& path, std::uint32_t sample_rate,
                                                   std::string_view format, std::uint16_t bit_depth, float quality,
                                                   std::uint64_t frames, std::string& error);
std::unique_ptr<AudioFileStream> open_wav_stream(const std::string& path, std::uint32_t sample_rate, int bits,
                                                 WavContainer container, std::uint64_t frames, std::string& error);
std::unique_ptr<AudioFileStream> open_flac_stream(const std::string& path, std::uint32_t sample_rate, int bits,
                                                  std::uint64_t frames, std::string& error);
std::unique_ptr<AudioFileStream> open_ogg_stream(const std::string& path, std::uint32_t sample_rate, float quality,
                                                 std::string& error);

// The header of a stereo WAV file whose sample data takes `data_bytes`.
// Auto picks RIFF while the file fits in 4 GiB and RF64 above.
std::vector<std::uint8_t> wav_header(std::uint64_t data_bytes, std::uint32_t sample_rate, int bits,
                                     WavContainer container = WavContainer::Auto);

// bits: 16, 24 or 32 (float, written unclamped).
std::optional<std::string> write_wav_file(const std::string& path, std::span<const float> samples,
                                          std::uint32_t sample_rate, int bits,
                                          WavContainer container = WavContainer::Auto);
// A 16-bit stereo WAV of codes already converted by the caller.
std::optional<std::string> write_wav_pcm16(const std::string& path, std::span<const std::int16_t> codes,
                                           std::uint32_t sample_rate);
// bits: 16 or 24.
std::optional<std::string> write_flac_file(const std::string& path, std::span<const float> samples,
                                           std::uint32_t sample_rate, int bits);
std::optional<std::string> write_ogg_file(const std::string& path, std::span<const float> samples,
                                          std::uint32_t sample_rate, float quality);

}  // namespace tovu::daw
