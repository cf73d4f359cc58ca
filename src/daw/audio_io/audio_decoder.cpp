#include "daw/audio_io/audio_decoder.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "daw/audio_io/codec_module.h"
#include "platform/file_read.h"

namespace tovu::daw {

namespace {

// The libraries read the file through the descriptor opened here, never
// by its name: a pipe or a device named by a project would block them or
// never end (and one put in the file's place after a check would be read
// all the same), and a file that cannot be opened at all is named with the
// system's reason ("gone.wav: No such file or directory") rather than as
// an unknown format.
class AudioFile {
public:
    explicit AudioFile(const std::string& path) {
        platform::RegularFile f = platform::open_regular_file(path);
        fd_ = f.fd;
        if (fd_ < 0) refusal_ = path + ": " + f.error.value_or("cannot be opened");
        else if (f.size > kMaxAudioFileBytes) refusal_ = path + ": file too large";
    }
    ~AudioFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    int fd() const { return fd_; }
    const std::optional<std::string>& refusal() const { return refusal_; }

private:
    int fd_ = -1;
    std::optional<std::string> refusal_;
};

}  // namespace

std::variant<DecodedAudio, std::string> decode_audio_file(const std::string& path) {
    const AudioFile file(path);
    if (file.refusal()) return *file.refusal();
    std::string why;
    if (const AudioCodecs* codecs = audio_codecs(why)) return codecs->decode(file.fd(), path);
    // Without the codec libraries a WAV file is still read, by the reader of
    // our own.
    auto wav = decode_wav_file(path);
    if (std::holds_alternative<DecodedAudio>(wav)) return wav;
    return "probe failed: no audio decoder: " + why;
}

std::variant<AudioHead, std::string> decode_audio_head(const std::string& path, double max_seconds) {
    const AudioFile file(path);
    if (file.refusal()) return *file.refusal();
    std::string why;
    AudioHead head;
    std::uint64_t header_frames = 0;
    if (const AudioCodecs* codecs = audio_codecs(why)) {
        auto got = codecs->decode_head(file.fd(), path, max_seconds, header_frames);
        if (auto* err = std::get_if<std::string>(&got)) return *err;
        head.audio = std::move(std::get<DecodedAudio>(got));
    } else {
        auto wav = decode_wav_file(path);
        if (!std::holds_alternative<DecodedAudio>(wav)) return "probe failed: no audio decoder: " + why;
        head.audio = std::move(std::get<DecodedAudio>(wav));
    }
    const double rate = head.audio.rate > 0 ? static_cast<double>(head.audio.rate) : 1.0;
    const double decoded = static_cast<double>(head.audio.stereo.size() / 2);
    head.seconds = std::max(static_cast<double>(header_frames), decoded) / rate;
    // Keep no more than the limit (the one extra frame only told the length).
    const double keep = std::floor(std::max(max_seconds, 0.0) * rate);
    if (decoded > keep) head.audio.stereo.resize(static_cast<std::size_t>(keep) * 2);
    return head;
}

std::variant<DecodedAudio, std::string> decode_audio_prefix(const std::string& path, double max_seconds) {
    const AudioFile file(path);
    if (file.refusal()) return *file.refusal();
    std::string why;
    std::variant<DecodedAudio, std::string> got;
    if (const AudioCodecs* codecs = audio_codecs(why)) {
        got = codecs->decode_prefix(file.fd(), path, max_seconds);
    } else {
        got = decode_wav_file(path);
        if (!std::holds_alternative<DecodedAudio>(got)) return "probe failed: no audio decoder: " + why;
    }
    if (auto* audio = std::get_if<DecodedAudio>(&got)) {
        const double keep = std::floor(std::max(max_seconds, 0.0) * std::max<double>(audio->rate, 1.0));
        if (static_cast<double>(audio->stereo.size() / 2) > keep) audio->stereo.resize(static_cast<std::size_t>(keep) * 2);
    }
    return got;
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
