/*
 * Pulls compressed audio through FFmpeg from a descriptor or a byte span and returns it as float
 * stereo plus, past two channels, a mono mean. Both entry points wrap their source in a read and a
 * seek callback, and one shared routine builds the I/O context on them and opens the container.
 * Packets of the chosen track then go to the decoder, and its blocks are converted to floats and
 * gathered interleaved until the stream ends or the limit stops it. The mix to stereo happens
 * once, at the end. Errors come back as text in the variant, not as exceptions.
 */
#include "daw/audio_io/module/ffmpeg_decode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace tovu::daw {

namespace {

std::string av_text(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

// FFmpeg's free functions take the address of a pointer and null it. Here that is the deleter's
// own parameter, so the unique_ptr's copy is not touched.
struct FormatClose {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
// Frees the buffer through the context, not through the pointer first allocated, because FFmpeg
// may have replaced the buffer while probing. The context's own free does not release it, so it
// must go first.
struct IoFree {
    void operator()(AVIOContext* io) const {
        if (!io) return;
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

// One sample of channel c, frame i, of a decoded block in any of the plain
// sample formats, as f32.
float sample_of(const AVFrame& f, AVSampleFormat fmt, int channels, int c, int i) {
    const bool planar = av_sample_fmt_is_planar(fmt) != 0;
    const int bytes = av_get_bytes_per_sample(fmt);
    // Planar formats keep one plane per channel, packed ones a single interleaved plane.
    // extended_data also reaches planes beyond the few that fit in data. For packed 16-bit stereo,
    // channel 1 of frame 3 is sample 3 * 2 + 1 = 7, at byte 14; planar, it is byte 6 of plane 1.
    const std::uint8_t* base = planar ? f.extended_data[c] : f.extended_data[0];
    const std::size_t at = static_cast<std::size_t>(planar ? i : i * channels + c) * static_cast<std::size_t>(bytes);
    const std::uint8_t* p = base + at;
    // The packed twin of the format is enough here, since the layout is already settled in p.
    // Integers scale to -1 up to just under 1: 16-bit -32768 gives -1 and 16384 gives 0.5.
    switch (av_get_packed_sample_fmt(fmt)) {
        // Unsigned 8-bit has its silence at 128: 0 gives -1, 128 gives 0 and 255 gives about
        // 0.992.
        case AV_SAMPLE_FMT_U8: return (static_cast<float>(*p) - 128.0f) / 128.0f;
        case AV_SAMPLE_FMT_S16: {
            std::int16_t v;
            std::memcpy(&v, p, 2);
            return static_cast<float>(v) / 32768.0f;
        }
        case AV_SAMPLE_FMT_S32: {
            std::int32_t v;
            std::memcpy(&v, p, 4);
            return static_cast<float>(static_cast<double>(v) / 2147483648.0);
        }
        case AV_SAMPLE_FMT_S64: {
            std::int64_t v;
            std::memcpy(&v, p, 8);
            return static_cast<float>(static_cast<double>(v) / 9223372036854775808.0);
        }
        // Float samples pass unclamped, so a stream that peaks above 1 keeps its peaks.
        case AV_SAMPLE_FMT_FLT: {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
        case AV_SAMPLE_FMT_DBL: {
            double v;
            std::memcpy(&v, p, 8);
            return static_cast<float>(v);
        }
        default: return 0.0f;
    }
}

// What the decode has gathered so far. channels and rate come from the decoded blocks, not from
// the container, and stay 0 until the first block arrives.
struct Collected {
    std::vector<float> samples;  // interleaved at `channels`
    int channels = 0;
    int rate = 0;
    bool too_long = false;  // a whole clip passed kMaxClipSeconds
};

// Appends a decoded block; false once the limit is reached. The buffer
// grows by doubling (push_back's own growth), never to the exact size of
// each block: an exact reservation per block copies everything decoded so
// far every time, and a long file then takes minutes.
bool take_block(const AVFrame& f, Collected& out, const FfmpegLimit& limit) {
    const int ch = std::max(f.ch_layout.nb_channels, 1);
    out.channels = ch;
    out.rate = f.sample_rate;
    const auto fmt = static_cast<AVSampleFormat>(f.format);
    const std::uint64_t have = out.samples.size() / static_cast<std::size_t>(ch);
    std::uint64_t max_frames = limit.max_frames;
    // The clip bound depends on the rate, so it is worked out from the block itself; the smaller
    // of the two limits holds.
    if (limit.whole_clip) max_frames = std::min(max_frames, max_clip_frames(static_cast<std::uint32_t>(std::max(out.rate, 0))));
    const std::uint64_t room = max_frames > have ? max_frames - have : 0;
    const std::uint64_t block = static_cast<std::uint64_t>(std::max(f.nb_samples, 0));
    // An overlong clip is refused outright rather than cut, so the block that crosses the bound is
    // not stored.
    if (limit.whole_clip && block > room) {
        out.too_long = true;
        return false;
    }
    // Without whole_clip the block is cut to fit: with a limit of 100 and 90 frames held, a block
    // of 20 adds 10 and the result is false. A block of exactly 10 also ends the decode, as no
    // room is left.
    const int n = static_cast<int>(std::min<std::uint64_t>(block, room));
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < ch; ++c) out.samples.push_back(sample_of(f, fmt, ch, c, i));
    // A whole clip that ends exactly at the bound is read to its end; only
    // a block past it refuses the file.
    return limit.whole_clip || static_cast<std::uint64_t>(n) < room;
}

// Left and right are the first two channels, and one channel is doubled into both. mono is filled
// only past two channels: for six, each value is the sum of the six divided by 6, while stereo
// still carries channels 0 and 1 alone.
DecodedAudio mix_down(const Collected& got) {
    const std::size_t ch = static_cast<std::size_t>(std::max(got.channels, 1));
    const std::size_t frames = got.samples.size() / ch;
    DecodedAudio out;
    out.rate = static_cast<std::uint32_t>(std::max(got.rate, 0));
    out.channels = static_cast<std::uint32_t>(ch);
    out.stereo.resize(frames * 2);
    if (ch > 2) out.mono.resize(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        const float* fr = got.samples.data() + f * ch;
        out.stereo[2 * f] = fr[0];
        out.stereo[2 * f + 1] = ch > 1 ? fr[1] : fr[0];
        if (ch > 2) {
            float sum = 0;
            for (std::size_t c = 0; c < ch; ++c) sum += fr[c];
            out.mono[f] = sum / static_cast<float>(ch);
        }
    }
    return out;
}

std::variant<DecodedAudio, std::string> decode_opened(AVFormatContext* fmt, FfmpegLimit limit) {
    // Takes ownership of fmt, so each return closes it. Declared first, it is destroyed last,
    // after the decoder, packet and frame below.
    std::unique_ptr<AVFormatContext, FormatClose> hold(fmt);
    (void)avformat_find_stream_info(fmt, nullptr);
    const int track = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (track < 0) return std::string("no audio track");
    const AVStream* st = fmt->streams[track];
    std::uint64_t stated = 0;
    // Converts the duration from the stream's time base to frames: 180000 ticks of 1/90000 s at
    // 48000 Hz are 96000 frames. An unknown duration is not positive and leaves 0, which also
    // passes the clip check below.
    if (st->duration > 0 && st->codecpar->sample_rate > 0)
        stated = static_cast<std::uint64_t>(av_rescale_q(st->duration, st->time_base, AVRational{1, st->codecpar->sample_rate}));
    if (limit.header_frames) *limit.header_frames = stated;
    // A container that states a longer clip than any is refused unread.
    if (limit.whole_clip && stated > max_clip_frames(static_cast<std::uint32_t>(st->codecpar->sample_rate)))
        return std::string(kAudioTooLong);
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return "decoder: " + av_text(AVERROR_DECODER_NOT_FOUND);
    std::unique_ptr<AVCodecContext, CodecFree> dec(avcodec_alloc_context3(codec));
    if (!dec) return "decoder: " + av_text(AVERROR(ENOMEM));
    if (int e = avcodec_parameters_to_context(dec.get(), st->codecpar); e < 0) return "decoder: " + av_text(e);
    if (int e = avcodec_open2(dec.get(), codec, nullptr); e < 0) return "decoder: " + av_text(e);
    std::unique_ptr<AVPacket, PacketFree> pkt(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    if (!pkt || !frame) return "decoder: " + av_text(AVERROR(ENOMEM));
    Collected got;
    bool more = true;
    // Takes every block the decoder has ready; false when the stream must end.
    auto drain = [&]() {
        for (;;) {
            const int e = avcodec_receive_frame(dec.get(), frame.get());
            // The decoder has given all it can for now and wants another packet, so reading goes
            // on.
            if (e == AVERROR(EAGAIN)) return true;
            if (e == AVERROR_INVALIDDATA) continue;
            // This includes the end-of-stream code that follows the final flush.
            if (e < 0) return false;
            const bool room = take_block(*frame, got, limit);
            av_frame_unref(frame.get());
            if (!room) return false;
        }
    };
    try {
        while (more) {
            const int r = av_read_frame(fmt, pkt.get());
            // An I/O error counts as the end, so a file that breaks off keeps what was decoded;
            // the other read errors discard it.
            if (r == AVERROR_EOF || r == AVERROR(EIO)) break;
            if (r < 0) return "read: " + av_text(r);
            if (pkt->stream_index != track) {
                av_packet_unref(pkt.get());
                continue;
            }
            const int e = avcodec_send_packet(dec.get(), pkt.get());
            // The decoder keeps its own reference to the data it needs, so the packet can be
            // released at once and reused for the next read.
            av_packet_unref(pkt.get());
            // Damaged data costs its own packet only; anything else ends the
            // stream with what was decoded so far.
            if (e == AVERROR_INVALIDDATA) continue;
            if (e < 0 && e != AVERROR(EAGAIN)) break;
            more = drain();
        }
        // A null packet makes the decoder hand over blocks it still holds back; without it the
        // tail of some codecs would be lost. Once the limit has stopped the decode, more is false
        // and this is skipped.
        if (more && avcodec_send_packet(dec.get(), nullptr) >= 0) drain();
    } catch (const std::bad_alloc&) {
        return std::string("decode failed: out of memory");
    }
    // Tested before the empty check, because a first block already past the bound leaves no
    // samples and must still report the length.
    if (got.too_long) return std::string(kAudioTooLong);
    // Less than one full frame counts as nothing. The floor of 1 covers a stream that gave no
    // block, where channels is still 0.
    if (got.samples.size() < static_cast<std::size_t>(std::max(got.channels, 1))) return std::string("decoded zero samples");
    return mix_down(got);
}

struct MemoryReader {
    std::span<const std::uint8_t> bytes;
    std::int64_t at = 0;
};

int memory_read(void* user, std::uint8_t* buf, int size) {
    auto* r = static_cast<MemoryReader*>(user);
    const auto total = static_cast<std::int64_t>(r->bytes.size());
    // The end must be told by this code; a count of 0 is not how FFmpeg's read callbacks report
    // it.
    if (r->at >= total) return AVERROR_EOF;
    const int n = static_cast<int>(std::min<std::int64_t>(size, total - r->at));
    std::memcpy(buf, r->bytes.data() + r->at, static_cast<std::size_t>(n));
    r->at += n;
    return n;
}

std::int64_t memory_seek(void* user, std::int64_t offset, int whence) {
    auto* r = static_cast<MemoryReader*>(user);
    const auto total = static_cast<std::int64_t>(r->bytes.size());
    // FFmpeg asks for the total size through the seek callback; the position must not move.
    if (whence & AVSEEK_SIZE) return total;
    std::int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = r->at; break;
        case SEEK_END: base = total; break;
        default: return AVERROR(EINVAL);
    }
    // Landing exactly on the end is allowed: with 100 bytes and the position at 90, an offset of
    // 10 from there works and 11 is refused. The next read then reports the end.
    if ((offset < 0 && -offset > base) || offset > total - base) return AVERROR(EINVAL);
    r->at = base + offset;
    return r->at;
}

// An open file read through its descriptor, from its start.
int fd_read(void* user, std::uint8_t* buf, int size) {
    const int fd = *static_cast<int*>(user);
    for (;;) {
        const ssize_t n = ::read(fd, buf, static_cast<std::size_t>(std::max(size, 0)));
        if (n > 0) return static_cast<int>(n);
        if (n == 0) return AVERROR_EOF;
        // A read interrupted by a signal is tried again instead of ending the stream.
        if (errno != EINTR) return AVERROR(errno);
    }
}

std::int64_t fd_seek(void* user, std::int64_t offset, int whence) {
    const int fd = *static_cast<int*>(user);
    if (whence & AVSEEK_SIZE) {
        // The size comes from fstat, which leaves the descriptor's offset where the next read
        // needs it.
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

// Probes and decodes what `read` and `seek` give; `name` (or null) only
// hints at the format. FFmpeg never opens a file itself here.
std::variant<DecodedAudio, std::string> decode_through(void* user, int (*read)(void*, std::uint8_t*, int),
                                                       std::int64_t (*seek)(void*, std::int64_t, int),
                                                       const char* name, FfmpegLimit limit) {
    // This setting is global to FFmpeg's libraries, not kept per decode.
    av_log_set_level(AV_LOG_QUIET);
    constexpr int kBuffer = 65536;
    // Has to come from FFmpeg's allocator, since the library may free or replace it.
    auto* buf = static_cast<std::uint8_t*>(av_malloc(kBuffer));
    if (!buf) return "probe failed: " + av_text(AVERROR(ENOMEM));
    std::unique_ptr<AVIOContext, IoFree> io(avio_alloc_context(buf, kBuffer, 0, user, read, nullptr, seek));
    if (!io) {
        // No context was made to own the buffer, so it is released by hand.
        av_free(buf);
        return "probe failed: " + av_text(AVERROR(ENOMEM));
    }
    AVFormatContext* fmt = avformat_alloc_context();
    if (!fmt) return "probe failed: " + av_text(AVERROR(ENOMEM));
    fmt->pb = io.get();
    // Tells FFmpeg that pb belongs to the caller, so closing the format leaves it for io to free.
    fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure avformat_open_input frees the context itself, so nothing is left to close here.
    if (int e = avformat_open_input(&fmt, name, nullptr, nullptr); e < 0) return "probe failed: " + av_text(e);
    // fmt is closed inside this call, before io goes, as closing may still use the I/O context.
    return decode_opened(fmt, limit);
}

}  // namespace

std::variant<DecodedAudio, std::string> ffmpeg_decode_file(int fd, const std::string& path, FfmpegLimit limit) {
    // Duplicated descriptors share one file offset, so an earlier attempt through a copy may have
    // left it anywhere. A descriptor that cannot seek is refused here.
    if (::lseek(fd, 0, SEEK_SET) != 0) return "probe failed: " + av_text(AVERROR(errno));
    int user = fd;
    return decode_through(&user, fd_read, fd_seek, path.c_str(), limit);
}

std::variant<DecodedAudio, std::string> ffmpeg_decode_bytes(std::span<const std::uint8_t> bytes, FfmpegLimit limit) {
    // The callbacks hold only a pointer to this reader, which lives until the decode has returned;
    // the bytes themselves are not copied into it.
    MemoryReader reader{bytes, 0};
    return decode_through(&reader, memory_read, memory_seek, nullptr, limit);
}

}  // namespace tovu::daw
