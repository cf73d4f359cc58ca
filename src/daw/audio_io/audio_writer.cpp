#include "daw/audio_io/audio_writer.h"

namespace tovu::daw {

std::optional<std::string> write_audio_file(const std::string& path, std::span<const float> samples,
                                            std::uint32_t rate, std::string_view format, std::uint16_t bits,
                                            float quality) {
    if (format == "flac") return write_flac_file(path, samples, rate, bits < 24 ? 16 : 24);
    if (format == "ogg") return write_ogg_file(path, samples, rate, quality);
    const int wav_bits = bits == 24 ? 24 : (bits == 32 ? 32 : 16);
    return write_wav_file(path, samples, rate, wav_bits);
}

}  // namespace tovu::daw
