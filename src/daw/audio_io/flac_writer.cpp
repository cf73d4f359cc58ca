#include <system_error>

#include "daw/audio_io/audio_writer.h"
#include "daw/audio_io/codec_module.h"
#include "daw/audio_io/sample_convert.h"
#include "platform/atomic_file.h"

namespace tovu::daw {

std::optional<std::string> write_flac_file(const std::string& path, std::span<const float> samples,
                                           std::uint32_t rate, int bits) {
    std::string why;
    const AudioCodecs* codecs = audio_codecs(why);
    if (!codecs) return "no FLAC encoder: " + why;
    if (bits != 24) bits = 16;
    const std::size_t frames = samples.size() / 2;
    std::vector<std::int32_t> ints(frames * 2);
    for (std::size_t i = 0; i < ints.size(); ++i) ints[i] = sample_to_int(samples[i], bits);
    std::vector<std::uint8_t> bytes;
    if (auto err = codecs->encode_flac(ints, rate, bits, bytes)) return err;
    if (int err = platform::write_file_atomic(path, bytes)) return std::generic_category().message(err);
    return std::nullopt;
}

}  // namespace tovu::daw
