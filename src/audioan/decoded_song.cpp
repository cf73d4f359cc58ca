#include "audioan/decoded_song.h"

#include <unistd.h>

#include <algorithm>

#include "daw/audio_io/audio_decoder.h"
#include "platform/file_read.h"

namespace tovu::audioan {

std::variant<DecodedSong, std::string> decode_song(const std::string& path, const std::string& shown) {
    // A pipe or device is refused at once with the system's reason for a
    // file that cannot be opened, under the name the program gave.
    if (platform::RegularFile f = platform::open_regular_file(path); f.fd >= 0) ::close(f.fd);
    else return shown + ": " + *f.error;
    auto got = daw::decode_audio_file(path);
    if (auto* err = std::get_if<std::string>(&got)) return std::move(*err);
    auto& audio = std::get<daw::DecodedAudio>(got);
    DecodedSong song;
    song.stereo = std::move(audio.stereo);
    const std::size_t frames = song.stereo.size() / 2;
    if (frames == 0) return std::string("decoded zero samples");
    if (audio.mono.size() == frames) {
        song.mono = std::move(audio.mono);
    } else {
        song.mono.resize(frames);
        for (std::size_t f = 0; f < frames; ++f) song.mono[f] = (song.stereo[2 * f] + song.stereo[2 * f + 1]) * 0.5f;
    }
    song.channels = audio.channels;
    song.sample_rate = audio.rate;
    song.duration = static_cast<float>(frames) / static_cast<float>(std::max<std::uint32_t>(song.sample_rate, 1));
    return song;
}

}  // namespace tovu::audioan
