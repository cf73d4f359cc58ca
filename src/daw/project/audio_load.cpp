#include "daw/project/audio_load.h"

#include "daw/audio_io/sample_convert.h"

#include "daw/audio_io/audio_decoder.h"

#include "platform/file_read.h"
#include "text/utf8.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

namespace tovu::daw {

namespace {

std::mutex g_decoder_mutex;

AudioDecoder& decoder_hook() {
    static AudioDecoder d;
    return d;
}

std::uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24); }
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

std::variant<WavSamples, std::string> read_wav_samples_file(const std::string& path) {
    platform::FileReadResult file = platform::read_file(path, kMaxAudioFileBytes);
    if (!file.ok()) return path + ": " + *file.error;
    return read_wav_samples(file.bytes);
}

namespace {

// Where a WAV file's samples are and how they are stored.
struct WavLayout {
    std::uint16_t fmt = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    const unsigned char* data = nullptr;
    std::size_t data_len = 0;
};

std::variant<WavLayout, std::string> wav_layout(std::string_view bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        return std::string("probe failed: unsupported format");
    std::size_t pos = 12;
    WavLayout w;
    while (pos + 8 <= bytes.size()) {
        std::uint32_t len = le32(b + pos + 4);
        std::size_t body = pos + 8;
        std::size_t avail = std::min<std::size_t>(len, bytes.size() - body);
        if (std::memcmp(b + pos, "fmt ", 4) == 0 && avail >= 16) {
            w.fmt = le16(b + body);
            w.channels = le16(b + body + 2);
            w.rate = le32(b + body + 4);
            w.bits = le16(b + body + 14);
            if (w.fmt == 0xFFFE && avail >= 26) w.fmt = le16(b + body + 24);
        } else if (std::memcmp(b + pos, "data", 4) == 0) {
            w.data = b + body;
            w.data_len = avail;
        }
        pos = body + len + (len & 1);
    }
    if (!w.channels || !w.data) return std::string("no audio track");
    bool ok_fmt = (w.fmt == 1 && (w.bits == 8 || w.bits == 16 || w.bits == 24 || w.bits == 32)) ||
                  (w.fmt == 3 && (w.bits == 32 || w.bits == 64));
    if (!ok_fmt) return std::string(kWavUnsupportedSampleFormat);
    return w;
}

}  // namespace

std::variant<WavSamples, std::string> read_wav_samples(std::string_view bytes) {
    auto got = wav_layout(bytes);
    if (auto* err = std::get_if<std::string>(&got)) return std::move(*err);
    const WavLayout& w = std::get<WavLayout>(got);
    const std::size_t width = w.bits / 8;
    // A last sample cut short by the end of the data is not a sample.
    const std::size_t count = w.data_len / width;
    WavSamples out;
    out.channels = w.channels;
    out.rate = w.rate;
    out.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) out.samples[i] = wav_sample_to_float(w.data + i * width, w.fmt, w.bits);
    return out;
}

std::variant<DecodedAudio, std::string> decode_wav_file(const std::string& path) {
    platform::FileReadResult file = platform::read_file(path, kMaxAudioFileBytes);
    if (!file.ok()) return path + ": " + *file.error;
    return decode_wav_bytes(file.bytes);
}

std::variant<DecodedAudio, std::string> decode_wav_bytes(std::string_view bytes) {
    // The frames straight from the file's values, without a list of the
    // samples in file order between them.
    auto layout = wav_layout(bytes);
    if (auto* err = std::get_if<std::string>(&layout)) return std::move(*err);
    const WavLayout& w = std::get<WavLayout>(layout);
    const std::size_t ch = w.channels, width = w.bits / 8;
    // A last sample cut short by the end of the data is not a sample.
    const std::size_t frames = w.data_len / width / ch;
    if (frames == 0) return std::string(kWavNoFrames);
    if (frames > max_clip_frames(w.rate)) return std::string(kAudioTooLong);
    DecodedAudio out;
    out.rate = w.rate ? w.rate : 44100;
    out.channels = w.channels;
    out.stereo.resize(frames * 2);
    if (ch > 2) out.mono.resize(frames);
    // sample(i): the file's i-th value.
    const auto fill = [&](auto sample) {
        for (std::size_t f = 0; f < frames; ++f) {
            const std::size_t at = f * ch;
            out.stereo[2 * f] = sample(at);
            out.stereo[2 * f + 1] = ch > 1 ? sample(at + 1) : out.stereo[2 * f];
            if (ch > 2) {
                float sum = 0.0f;
                for (std::size_t c = 0; c < ch; ++c) sum += sample(at + c);
                out.mono[f] = sum / static_cast<float>(ch);
            }
        }
    };
    // 16-bit PCM of one or two channels (every sample file a module import
    // writes): each value its code over 32,768 as wav_sample_to_float has
    // it, in loops of one channel count each that the compiler puts in
    // lanes.
    const auto code = [&](std::size_t i) {
        return static_cast<float>(static_cast<std::int16_t>(w.data[2 * i] | (w.data[2 * i + 1] << 8))) / 32768.0f;
    };
    float* to = out.stereo.data();
    if (w.fmt == 1 && w.bits == 16 && ch == 2)
        for (std::size_t i = 0; i < 2 * frames; ++i) to[i] = code(i);
    else if (w.fmt == 1 && w.bits == 16 && ch == 1)
        for (std::size_t f = 0; f < frames; ++f) to[2 * f] = to[2 * f + 1] = code(f);
    else if (w.fmt == 1 && w.bits == 16)
        fill([&](std::size_t i) { return wav_sample_to_float(w.data + 2 * i, 1, 16); });
    else
        fill([&](std::size_t i) { return wav_sample_to_float(w.data + i * width, w.fmt, w.bits); });
    return out;
}

void set_audio_decoder(AudioDecoder decoder) {
    std::lock_guard<std::mutex> g(g_decoder_mutex);
    decoder_hook() = std::move(decoder);
}

std::variant<AudioSourcePtr, std::string> load_audio_source(const std::string& path) {
    AudioDecoder dec;
    {
        std::lock_guard<std::mutex> g(g_decoder_mutex);
        dec = decoder_hook();
    }
    auto res = dec ? dec(path) : decode_audio_file(path);
    if (auto* err = std::get_if<std::string>(&res)) return *err;
    DecodedAudio& a = std::get<DecodedAudio>(res);
    // File names are bytes; the name is shown and saved as text.
    std::string name = text::utf8_lossy(std::filesystem::path(path).stem().string());
    return audio_source_new(std::move(name), path, a.rate, std::move(a.stereo));
}

}  // namespace tovu::daw
