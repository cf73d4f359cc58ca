#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>

#include "daw/audio_io/audio_writer.h"
#include "daw/audio_io/sample_convert.h"
#include "platform/atomic_file.h"

namespace tovu::daw {

namespace {

// A thin layer over the Vorbis and Ogg libraries: headers at construction,
// audio pages as they complete, all released in the destructor.
class VorbisEncoder {
public:
    int init(int channels, std::uint32_t rate, float quality, std::uint32_t serial) {
        vorbis_info_init(&vi_);
        info_ = true;
        if (int c = vorbis_encode_init_vbr(&vi_, channels, static_cast<long>(rate), quality)) return c;
        vorbis_comment_init(&vc_);
        comment_ = true;
        if (int c = vorbis_analysis_init(&vd_, &vi_)) return c;
        dsp_ = true;
        if (int c = vorbis_block_init(&vd_, &vb_)) return c;
        block_ = true;
        // The serial only has to differ between chained streams; it comes
        // from the caller's generator, never from the C library's.
        if (int c = ogg_stream_init(&os_, static_cast<int>(serial))) return c;
        stream_ = true;
        channels_ = channels;
        ogg_packet id, comm, code;
        if (int c = vorbis_analysis_headerout(&vd_, &vc_, &id, &comm, &code)) return c;
        ogg_stream_packetin(&os_, &id);
        ogg_stream_packetin(&os_, &comm);
        ogg_stream_packetin(&os_, &code);
        ogg_page og;
        while (ogg_stream_flush(&os_, &og) != 0) append(og);
        return 0;
    }

    ~VorbisEncoder() {
        if (stream_) ogg_stream_clear(&os_);
        if (block_) vorbis_block_clear(&vb_);
        if (dsp_) vorbis_dsp_clear(&vd_);
        if (comment_) vorbis_comment_clear(&vc_);
        if (info_) vorbis_info_clear(&vi_);
    }

    // Interleaved 16-bit values; the pages made so far go to `out`.
    int encode(std::span<const std::int16_t> values) {
        constexpr std::size_t kStep = 4096;
        for (std::size_t at = 0; at < values.size(); at += kStep) {
            const std::size_t n = std::min(kStep, values.size() - at);
            const int frames = static_cast<int>(n / static_cast<std::size_t>(channels_));
            float** buf = vorbis_analysis_buffer(&vd_, frames);
            for (int f = 0; f < frames; ++f)
                for (int c = 0; c < channels_; ++c)
                    buf[c][f] = static_cast<float>(values[at + static_cast<std::size_t>(f * channels_ + c)]) / 32768.0f;
            if (int c = vorbis_analysis_wrote(&vd_, frames)) return c;
            if (int c = drain()) return c;
        }
        return 0;
    }

    int finish() {
        if (int c = vorbis_analysis_wrote(&vd_, 0)) return c;
        return drain();
    }

    std::vector<std::uint8_t> out;

private:
    void append(const ogg_page& og) {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    }

    int drain() {
        for (;;) {
            const int got = vorbis_analysis_blockout(&vd_, &vb_);
            if (got < 0) return got;
            if (got == 0) return 0;
            if (int c = vorbis_analysis(&vb_, nullptr)) return c;
            if (int c = vorbis_bitrate_addblock(&vb_)) return c;
            ogg_packet op;
            for (;;) {
                const int p = vorbis_bitrate_flushpacket(&vd_, &op);
                if (p < 0) return p;
                if (p == 0) break;
                ogg_stream_packetin(&os_, &op);
                ogg_page og;
                while (!eos_ && ogg_stream_pageout(&os_, &og) != 0) {
                    append(og);
                    if (ogg_page_eos(&og)) eos_ = true;
                }
            }
        }
    }

    vorbis_info vi_{};
    vorbis_comment vc_{};
    vorbis_dsp_state vd_{};
    vorbis_block vb_{};
    ogg_stream_state os_{};
    bool info_ = false, comment_ = false, dsp_ = false, block_ = false, stream_ = false, eos_ = false;
    int channels_ = 2;
};

std::uint32_t fresh_serial() {
    std::uint32_t s = 0;
    platform::os_random_fill(reinterpret_cast<std::uint8_t*>(&s), sizeof s);
    return s;
}

}  // namespace

std::optional<std::string> write_ogg_file(const std::string& path, std::span<const float> samples,
                                          std::uint32_t rate, float quality) {
    const float q = std::isnan(quality) ? -0.1f : std::clamp(quality, -0.1f, 1.0f);
    VorbisEncoder enc;
    if (int c = enc.init(2, rate, q, fresh_serial())) return "vorbis init error " + std::to_string(c);
    platform::AtomicFileWriter file(path);
    if (file.error()) return std::generic_category().message(file.error());
    const std::size_t count = samples.size() - samples.size() % 2;
    std::vector<std::int16_t> ints(count);
    for (std::size_t i = 0; i < count; ++i) ints[i] = static_cast<std::int16_t>(sample_to_int(samples[i], 16));
    auto flush = [&]() -> std::optional<std::string> {
        if (file.write(enc.out)) return std::generic_category().message(file.error());
        enc.out.clear();
        return std::nullopt;
    };
    if (auto e = flush()) return e;
    constexpr std::size_t kPiece = 32768;
    for (std::size_t at = 0; at < count; at += kPiece) {
        const std::size_t n = std::min(kPiece, count - at);
        if (int c = enc.encode({ints.data() + at, n})) return "vorbis encode error " + std::to_string(c);
        if (auto e = flush()) return e;
    }
    if (int c = enc.finish()) return "vorbis flush error " + std::to_string(c);
    if (auto e = flush()) return e;
    if (file.commit()) return std::generic_category().message(file.error());
    return std::nullopt;
}

}  // namespace tovu::daw
