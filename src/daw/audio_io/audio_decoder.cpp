#include "daw/audio_io/audio_decoder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "daw/audio_io/codec_module.h"
#include "platform/file_read.h"

namespace tovu::daw {

namespace {

std::optional<std::string> refuse_special_file(const std::string& path) {
    platform::RegularFile f = platform::open_regular_file(path);
    if (f.fd >= 0) {
        ::close(f.fd);
        if (f.size > kMaxAudioFileBytes) return path + ": file too large";
        return std::nullopt;
    }
    if (f.errnum == EINVAL) return path + ": " + *f.error;
    return std::nullopt;
}

}  // namespace

std::variant<DecodedAudio, std::string> decode_audio_file(const std::string& path) {
    // The libraries open the path themselves: a pipe or a device named by a
    // project would block them or never end. A file that cannot be opened at
    // all is left to them, for their own reason.
    if (auto refused = refuse_special_file(path)) return *refused;
    std::string why;
    if (const AudioCodecs* codecs = audio_codecs(why)) return codecs->decode(path);
    // Without the codec libraries a WAV file is still read, by the reader of
    // our own.
    auto wav = decode_wav_file(path);
    if (std::holds_alternative<DecodedAudio>(wav)) return wav;
    return "probe failed: no audio decoder: " + why;
}

std::variant<DecodedAudio, std::string> decode_audio_bytes(std::string_view bytes) {
    std::string why;
    if (const AudioCodecs* codecs = audio_codecs(why))
        return codecs->decode_bytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    auto wav = decode_wav_bytes(bytes);
    if (std::holds_alternative<DecodedAudio>(wav)) return wav;
    return "probe failed: no audio decoder: " + why;
}

}  // namespace tovu::daw
