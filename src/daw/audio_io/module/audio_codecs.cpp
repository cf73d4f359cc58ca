// The codec work of the audio module (see daw/audio_io/codec_module.h):
// decoding through libsndfile and FFmpeg, FLAC and Vorbis encoding into memory, block by block. Built
// into tovu_audio.so only.
#include <FLAC/stream_encoder.h>
#include <fcntl.h>
#include <ogg/ogg.h>
#include <sndfile.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "daw/audio_io/codec_module.h"
#include "daw/audio_io/module/ffmpeg_decode.h"

namespace tovu::daw {

struct VorbisStream;
struct FlacStream;

namespace {

struct SndClose {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

using SndFile = std::unique_ptr<SNDFILE, SndClose>;

// Everything of an opened stream, as decode_audio_file gives it.
std::variant<DecodedAudio, std::string> read_all(SndFile f, const SF_INFO& info,
                                                 std::uint64_t max_frames = std::numeric_limits<std::uint64_t>::max()) {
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
            out.stereo.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(info.frames, max_frames)) * 2);
        for (std::uint64_t read = 0; read < max_frames;) {
            const std::uint64_t want = std::min<std::uint64_t>(kFrames, max_frames - read);
            const sf_count_t got = sf_readf_float(f.get(), piece.data(), static_cast<sf_count_t>(want));
            if (got <= 0) break;
            read += static_cast<std::uint64_t>(got);
            for (sf_count_t k = 0; k < got; ++k) {
                const float* fr = piece.data() + static_cast<std::size_t>(k) * ch;
                out.stereo.push_back(fr[0]);
                out.stereo.push_back(ch > 1 ? fr[1] : fr[0]);
                if (ch > 2) {
                    float sum = 0;
                    for (std::size_t c = 0; c < ch; ++c) sum += fr[c];
                    out.mono.push_back(sum / static_cast<float>(ch));
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return std::string("decode failed: out of memory");
    }
    if (sf_error(f.get()) != SF_ERR_NO_ERROR) return "decode failed: " + std::string(sf_strerror(f.get()));
    return out;
}

// A whole clip: refused with kAudioTooLong when the header already states
// more than a clip may hold, or once the decode passes it.
std::variant<DecodedAudio, std::string> read_clip(SndFile f, const SF_INFO& info) {
    if (!f || info.samplerate <= 0) return read_all(std::move(f), info);
    const std::uint64_t bound = max_clip_frames(static_cast<std::uint32_t>(info.samplerate));
    // SF_COUNT_MAX is libsndfile's "length unknown" (a streamed FLAC): only
    // the decode tells.
    if (info.frames > 0 && info.frames != SF_COUNT_MAX && static_cast<std::uint64_t>(info.frames) > bound)
        return std::string(kAudioTooLong);
    auto got = read_all(std::move(f), info, bound + 1);
    if (const auto* a = std::get_if<DecodedAudio>(&got); a && a->stereo.size() / 2 > bound)
        return std::string(kAudioTooLong);
    return got;
}

bool too_long(const std::variant<DecodedAudio, std::string>& got) {
    const auto* e = std::get_if<std::string>(&got);
    return e && *e == kAudioTooLong;
}

// libsndfile on the caller's file from its start; null with libsndfile's
// error when it cannot read it. The library gets a copy of the descriptor
// to close as it likes (a failed open closes even one it was told to
// keep), so the caller's stays open for FFmpeg.
SndFile open_sndfile(int fd, SF_INFO& info) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return nullptr;
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return nullptr;
    return SndFile(sf_open_fd(own, SFM_READ, &info, SF_TRUE));
}

// libsndfile reads what it knows; a file it cannot open, or whose stream it
// cannot read to the end, goes to FFmpeg, which knows more containers and
// steps over damaged packets. A file too long for a clip goes nowhere else.
std::variant<DecodedAudio, std::string> decode(int fd, const std::string& path) {
    SF_INFO info{};
    SndFile f = open_sndfile(fd, info);
    auto got = read_clip(std::move(f), info);
    if (std::holds_alternative<DecodedAudio>(got) || too_long(got)) return got;
    FfmpegLimit clip;
    clip.whole_clip = true;
    return ffmpeg_decode_file(fd, path, clip);
}

// At most the first max_seconds (and one frame more, so that a longer
// stream shows as longer) of a file, with the frame count its header
// states; a header over the limit answers at once with no samples.
std::variant<DecodedAudio, std::string> decode_head(int fd, const std::string& path, double max_seconds,
                                                   std::uint64_t& header_frames) {
    SF_INFO info{};
    SndFile f = open_sndfile(fd, info);
    header_frames = info.frames > 0 ? static_cast<std::uint64_t>(info.frames) : 0;
    if (!f || info.channels <= 0 || info.samplerate <= 0) {
        // FFmpeg's decode is bounded by time: its rate is known only once a
        // block decodes, so the bound is taken at the highest common rate.
        const double limit = std::floor(max_seconds * 192000.0);
        FfmpegLimit bound;
        bound.max_frames = !(limit >= 0) ? 1 : limit >= 1e15 ? std::uint64_t{1000000000000000} : static_cast<std::uint64_t>(limit) + 1;
        bound.header_frames = &header_frames;
        return ffmpeg_decode_file(fd, path, bound);
    }
    const double limit = std::floor(max_seconds * info.samplerate);
    const std::uint64_t max_frames = !(limit >= 0) ? 1 : limit >= 1e15 ? std::uint64_t{1000000000000000} : static_cast<std::uint64_t>(limit) + 1;
    if (header_frames > max_frames) {
        DecodedAudio none;
        none.rate = static_cast<std::uint32_t>(info.samplerate);
        none.channels = static_cast<std::uint32_t>(info.channels);
        return none;
    }
    return read_all(std::move(f), info, max_frames);
}

std::variant<DecodedAudio, std::string> decode_prefix(int fd, const std::string& path, double max_seconds) {
    SF_INFO info{};
    SndFile f = open_sndfile(fd, info);
    if (!f || info.channels <= 0 || info.samplerate <= 0) {
        const double limit = std::floor(max_seconds * 192000.0);
        FfmpegLimit bound;
        bound.max_frames = !(limit >= 0) ? 0 : limit >= 1e15 ? std::uint64_t{1000000000000000} : static_cast<std::uint64_t>(limit);
        return ffmpeg_decode_file(fd, path, bound);
    }
    const double limit = std::floor(max_seconds * info.samplerate);
    const std::uint64_t max_frames =
        !(limit >= 0) ? 0 : limit >= 1e15 ? std::uint64_t{1000000000000000} : static_cast<std::uint64_t>(limit);
    return read_all(std::move(f), info, max_frames);
}

// A byte span read through libsndfile's virtual I/O: the library sees a
// read-only file of exactly these bytes.
struct ByteReader {
    std::span<const std::uint8_t> bytes;
    sf_count_t at = 0;
};

sf_count_t bytes_length(void* user) { return static_cast<sf_count_t>(static_cast<ByteReader*>(user)->bytes.size()); }

sf_count_t bytes_seek(sf_count_t offset, int whence, void* user) {
    auto* r = static_cast<ByteReader*>(user);
    const auto size = static_cast<sf_count_t>(r->bytes.size());
    sf_count_t base = 0;
    if (whence == SEEK_CUR) base = r->at;
    else if (whence == SEEK_END) base = size;
    else if (whence != SEEK_SET) return -1;
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > size - base)) return -1;
    r->at = base + offset;
    return r->at;
}

sf_count_t bytes_read(void* ptr, sf_count_t count, void* user) {
    auto* r = static_cast<ByteReader*>(user);
    const auto size = static_cast<sf_count_t>(r->bytes.size());
    if (count <= 0 || r->at >= size) return 0;
    const sf_count_t n = std::min(count, size - r->at);
    std::memcpy(ptr, r->bytes.data() + r->at, static_cast<std::size_t>(n));
    r->at += n;
    return n;
}

sf_count_t bytes_write(const void*, sf_count_t, void*) { return 0; }

sf_count_t bytes_tell(void* user) { return static_cast<ByteReader*>(user)->at; }

std::variant<DecodedAudio, std::string> decode_bytes(std::span<const std::uint8_t> bytes) {
    SF_VIRTUAL_IO io{bytes_length, bytes_seek, bytes_read, bytes_write, bytes_tell};
    ByteReader reader{bytes, 0};
    SF_INFO info{};
    SndFile f(sf_open_virtual(&io, SFM_READ, &info, &reader));
    auto got = read_clip(std::move(f), info);
    if (std::holds_alternative<DecodedAudio>(got) || too_long(got)) return got;
    FfmpegLimit clip;
    clip.whole_clip = true;
    return ffmpeg_decode_bytes(bytes, clip);
}

struct EncoderFree {
    void operator()(FLAC__StreamEncoder* e) const { FLAC__stream_encoder_delete(e); }
};

FLAC__StreamEncoderWriteStatus to_memory(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                         uint32_t, uint32_t, void* client) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(client);
    try {
        out->insert(out->end(), buffer, buffer + bytes);
    } catch (...) {
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

std::string state_text(const FLAC__StreamEncoder* e) {
    return FLAC__stream_encoder_get_resolved_state_string(e);
}

// A FLAC encoder whose output collects in `bytes` until the caller takes it.
struct FlacEncoder {
    std::unique_ptr<FLAC__StreamEncoder, EncoderFree> enc;
    std::vector<std::uint8_t> bytes;
};

FlacEncoder& flac_of(FlacStream* s) { return *reinterpret_cast<FlacEncoder*>(s); }

FlacStream* flac_open(std::uint32_t rate, int bits, std::uint64_t frames, std::string& error) {
    auto f = std::make_unique<FlacEncoder>();
    f->enc.reset(FLAC__stream_encoder_new());
    if (!f->enc) {
        error = "flac config: could not create the encoder";
        return nullptr;
    }
    FLAC__StreamEncoder* enc = f->enc.get();
    bool ok = FLAC__stream_encoder_set_channels(enc, 2) &&
              FLAC__stream_encoder_set_bits_per_sample(enc, static_cast<uint32_t>(bits)) &&
              FLAC__stream_encoder_set_sample_rate(enc, rate) && FLAC__stream_encoder_set_compression_level(enc, 5) &&
              FLAC__stream_encoder_set_blocksize(enc, 4096) &&
              FLAC__stream_encoder_set_total_samples_estimate(enc, frames);
    if (!ok) {
        error = "flac config: " + state_text(enc);
        return nullptr;
    }
    const FLAC__StreamEncoderInitStatus init =
        FLAC__stream_encoder_init_stream(enc, to_memory, nullptr, nullptr, nullptr, &f->bytes);
    if (init != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        std::string why = FLAC__StreamEncoderInitStatusString[init];
        if (init == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR) why = state_text(enc);
        error = "flac config: " + why;
        return nullptr;
    }
    return reinterpret_cast<FlacStream*>(f.release());
}

std::optional<std::string> flac_encode(FlacStream* s, std::span<const std::int32_t> codes) {
    FLAC__StreamEncoder* enc = flac_of(s).enc.get();
    const std::size_t frames = codes.size() / 2;
    constexpr std::size_t kPiece = 4096;
    for (std::size_t at = 0; at < frames; at += kPiece) {
        const std::size_t n = std::min(kPiece, frames - at);
        if (!FLAC__stream_encoder_process_interleaved(enc, codes.data() + 2 * at, static_cast<uint32_t>(n)))
            return "flac encode: " + state_text(enc);
    }
    return std::nullopt;
}

std::optional<std::string> flac_finish(FlacStream* s) {
    FLAC__StreamEncoder* enc = flac_of(s).enc.get();
    if (!FLAC__stream_encoder_finish(enc)) return "flac write: " + state_text(enc);
    return std::nullopt;
}

std::vector<std::uint8_t>& flac_bytes(FlacStream* s) { return flac_of(s).bytes; }
void flac_close(FlacStream* s) { delete &flac_of(s); }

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

VorbisStream* vorbis_open(int channels, std::uint32_t rate, float quality, std::uint32_t serial, int& code) {
    auto enc = std::make_unique<VorbisEncoder>();
    code = enc->init(channels, rate, quality, serial);
    if (code) return nullptr;
    return reinterpret_cast<VorbisStream*>(enc.release());
}

VorbisEncoder& encoder(VorbisStream* s) { return *reinterpret_cast<VorbisEncoder*>(s); }

int vorbis_encode(VorbisStream* s, std::span<const std::int16_t> values) { return encoder(s).encode(values); }
int vorbis_finish(VorbisStream* s) { return encoder(s).finish(); }
std::vector<std::uint8_t>& vorbis_pages(VorbisStream* s) { return encoder(s).out; }
void vorbis_close(VorbisStream* s) { delete reinterpret_cast<VorbisEncoder*>(s); }

constexpr AudioCodecs kCodecs{decode, decode_bytes, flac_open, flac_encode, flac_finish, flac_bytes, flac_close, vorbis_open, vorbis_encode, vorbis_finish, vorbis_pages,
                              vorbis_close, decode_head, decode_prefix};

}  // namespace

}  // namespace tovu::daw

// The module's one exported name.
extern "C" [[gnu::visibility("default")]] const tovu::daw::AudioCodecs* tovu_audio_codecs() {
    return &tovu::daw::kCodecs;
}
