#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <system_error>

#include "daw/audio_io/audio_writer.h"
#include "daw/audio_io/codec_module.h"
#include "daw/audio_io/sample_convert.h"
#include "platform/atomic_file.h"

namespace tovu::daw {

namespace {

// A Vorbis stream of the codec module, closed however the write ends.
struct StreamClose {
    const AudioCodecs* codecs;
    void operator()(VorbisStream* s) const { codecs->vorbis_close(s); }
};

std::uint32_t fresh_serial() {
    std::uint32_t s = 0;
    platform::os_random_fill(reinterpret_cast<std::uint8_t*>(&s), sizeof s);
    return s;
}

}  // namespace

std::optional<std::string> write_ogg_file(const std::string& path, std::span<const float> samples,
                                          std::uint32_t rate, float quality) {
    std::string why;
    const AudioCodecs* codecs = audio_codecs(why);
    if (!codecs) return "no Vorbis encoder: " + why;
    const float q = std::isnan(quality) ? -0.1f : std::clamp(quality, -0.1f, 1.0f);
    int code = 0;
    std::unique_ptr<VorbisStream, StreamClose> enc(codecs->vorbis_open(2, rate, q, fresh_serial(), code),
                                                   StreamClose{codecs});
    if (!enc) return "vorbis init error " + std::to_string(code);
    std::vector<std::uint8_t>& pages = codecs->vorbis_pages(enc.get());
    platform::AtomicFileWriter file(path);
    if (file.error()) return std::generic_category().message(file.error());
    const std::size_t count = samples.size() - samples.size() % 2;
    std::vector<std::int16_t> ints(count);
    for (std::size_t i = 0; i < count; ++i) ints[i] = static_cast<std::int16_t>(sample_to_int(samples[i], 16));
    auto flush = [&]() -> std::optional<std::string> {
        if (file.write(pages)) return std::generic_category().message(file.error());
        pages.clear();
        return std::nullopt;
    };
    if (auto e = flush()) return e;
    constexpr std::size_t kPiece = 32768;
    for (std::size_t at = 0; at < count; at += kPiece) {
        const std::size_t n = std::min(kPiece, count - at);
        if (int c = codecs->vorbis_encode(enc.get(), {ints.data() + at, n})) return "vorbis encode error " + std::to_string(c);
        if (auto e = flush()) return e;
    }
    if (int c = codecs->vorbis_finish(enc.get())) return "vorbis flush error " + std::to_string(c);
    if (auto e = flush()) return e;
    if (file.commit()) return std::generic_category().message(file.error());
    return std::nullopt;
}

}  // namespace tovu::daw
