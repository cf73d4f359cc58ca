#include "daw/audio_io/audio_decoder.h"

#include "daw/audio_io/codec_module.h"

namespace tovu::daw {

std::variant<DecodedAudio, std::string> decode_audio_file(const std::string& path) {
    std::string why;
    if (const AudioCodecs* codecs = audio_codecs(why)) return codecs->decode(path);
    // Without the codec libraries a WAV file is still read, by the reader of
    // our own.
    auto wav = decode_wav_file(path);
    if (std::holds_alternative<DecodedAudio>(wav)) return wav;
    return "probe failed: no audio decoder: " + why;
}

}  // namespace tovu::daw
