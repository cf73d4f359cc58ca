/*
 * Picks the WAV, FLAC or Ogg writer from a format name and narrows the bit depth to one that
 * writer takes. The streaming and whole-buffer entry points repeat the same choices and have to
 * change together, or the same settings would give different files.
 */
#include "daw/audio_io/audio_writer.h"

namespace tovu::daw {

std::unique_ptr<AudioFileStream> open_audio_stream(const std::string& path, std::uint32_t rate,
                                                   std::string_view format, std::uint16_t bits, float quality,
                                                   std::uint64_t frames, std::string& error) {
    if (format == "flac") return open_flac_stream(path, rate, bits < 24 ? 16 : 24, frames, error);
    if (format == "ogg") return open_ogg_stream(path, rate, quality, error);
    // An unsupported depth falls back to 16 here, so 20 gives 16-bit WAV.
    const int wav_bits = bits == 24 ? 24 : (bits == 32 ? 32 : 16);
    return open_wav_stream(path, rate, wav_bits, WavContainer::Auto, frames, error);
}

std::optional<std::string> write_audio_file(const std::string& path, std::span<const float> samples,
                                            std::uint32_t rate, std::string_view format, std::uint16_t bits,
                                            float quality) {
    if (format == "flac") return write_flac_file(path, samples, rate, bits < 24 ? 16 : 24);
    if (format == "ogg") return write_ogg_file(path, samples, rate, quality);
    const int wav_bits = bits == 24 ? 24 : (bits == 32 ? 32 : 16);
    return write_wav_file(path, samples, rate, wav_bits);
}

}  // namespace tovu::daw
