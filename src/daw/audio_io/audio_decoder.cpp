#include "daw/audio_io/audio_decoder.h"

#include <sndfile.h>

#include <limits>
#include <memory>
#include <new>

namespace tovu::daw {

namespace {

struct SndClose {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

}  // namespace

std::variant<DecodedAudio, std::string> decode_audio_file(const std::string& path) {
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndClose> f(sf_open(path.c_str(), SFM_READ, &info));
    if (!f) return "probe failed: " + std::string(sf_strerror(nullptr));
    if (info.channels <= 0 || info.samplerate <= 0) return std::string("probe failed: no audio stream");
    const std::size_t ch = static_cast<std::size_t>(info.channels);
    DecodedAudio out;
    out.rate = static_cast<std::uint32_t>(info.samplerate);
    out.channels = static_cast<std::uint32_t>(ch);
    // Read in pieces: the frame count of some streams (MP3) is an estimate.
    constexpr std::size_t kFrames = 16384;
    std::vector<float> piece;
    try {
        piece.resize(kFrames * ch);
        if (info.frames > 0 && static_cast<std::uint64_t>(info.frames) < std::numeric_limits<std::size_t>::max() / 4)
            out.stereo.reserve(static_cast<std::size_t>(info.frames) * 2);
        for (;;) {
            const sf_count_t got = sf_readf_float(f.get(), piece.data(), static_cast<sf_count_t>(kFrames));
            if (got <= 0) break;
            for (sf_count_t k = 0; k < got; ++k) {
                const float* fr = piece.data() + static_cast<std::size_t>(k) * ch;
                out.stereo.push_back(fr[0]);
                out.stereo.push_back(ch > 1 ? fr[1] : fr[0]);
            }
        }
    } catch (const std::bad_alloc&) {
        return std::string("decode failed: out of memory");
    }
    if (sf_error(f.get()) != SF_ERR_NO_ERROR) return "decode failed: " + std::string(sf_strerror(f.get()));
    return out;
}

}  // namespace tovu::daw
