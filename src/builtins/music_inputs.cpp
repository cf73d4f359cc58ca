/*
 * Resolves file names, decodes audio files into songs with a stereo and a mono form, and reads
 * note arguments. Failures to decode come back as text in the variant.
 */
#include "builtins/music_inputs.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "audioan/note_names.h"
#include "daw/audio_io/audio_decoder.h"
#include "platform/number_cast.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {

std::string music_asset_path(const Interpreter& in, const std::string& text) {
    std::error_code ec;
    if (std::filesystem::exists(text, ec) || !in.base_dir) return text;
    return (std::filesystem::path(*in.base_dir) / text).string();
}

std::variant<DecodedSong, std::string> decode_song(const std::string& path, const std::string& shown) {
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
    } else {
        return shown + ": " + std::strerror(errno);
    }
    auto got = daw::decode_audio_file(path);
    if (auto* err = std::get_if<std::string>(&got)) return std::move(*err);
    auto& audio = std::get<daw::DecodedAudio>(got);
    DecodedSong song;
    song.stereo = std::move(audio.stereo);
    const std::size_t frames = song.stereo.size() / 2;
    if (frames == 0) return std::string("decoded zero samples");
    song.mono.resize(frames);
    for (std::size_t f = 0; f < frames; ++f) song.mono[f] = (song.stereo[2 * f] + song.stereo[2 * f + 1]) * 0.5f;
    song.channels = audio.channels;
    song.sample_rate = audio.rate;
    // The rate is raised to at least 1 so that a rate of 0 can't divide by zero.
    song.duration = static_cast<float>(frames) / static_cast<float>(std::max<std::uint32_t>(song.sample_rate, 1));
    return song;
}

std::int32_t arg_note_number(const Args& args, std::size_t i, std::int32_t def) {
    if (i >= args.size()) return def;
    const Value& v = args[i];
    if (v.is_number()) return platform::saturate_i32(std::trunc(v.as_number()));
    if (v.is_str()) return audioan::note_arg_parse(v.as_str()).value_or(def);
    return def;
}

}  // namespace tovu::runtime
