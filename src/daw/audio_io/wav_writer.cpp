#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>

#include "daw/audio_io/audio_writer.h"
#include "daw/audio_io/sample_convert.h"
#include "daw/dsp/floats4.h"
#include "platform/atomic_file.h"

namespace tovu::daw {

namespace {

// The header is built in a fixed buffer: it never exceeds 96 bytes.
struct HeaderBytes {
    std::uint8_t b[96]{};
    std::size_t n = 0;
    void tag(const char* t) {
        for (int i = 0; i < 4; ++i) b[n++] = static_cast<std::uint8_t>(t[i]);
    }
    void u16(std::uint16_t v) {
        for (int i = 0; i < 2; ++i) b[n++] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[n++] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) b[n++] = static_cast<std::uint8_t>(v >> (8 * i));
    }
};

using Doubles4 = double __attribute__((vector_size(32)));
using Shorts4 = std::int16_t __attribute__((vector_size(8)));

constexpr std::uint32_t kChannels = 2;
constexpr std::uint64_t kRiffLimit = 0xFFFFFFFFull;

}  // namespace

std::vector<std::uint8_t> wav_header(std::uint64_t data_bytes, std::uint32_t rate, int bits, WavContainer container) {
    const bool is_float = bits == 32;
    const std::uint32_t bytes_per_sample = static_cast<std::uint32_t>(bits / 8);
    const std::uint32_t align = kChannels * bytes_per_sample;
    const std::uint32_t fmt_size = is_float ? 18 : 16;
    // Float files carry a fact chunk with the frame count.
    const std::uint64_t fact_size = is_float ? 12 : 0;
    const std::uint64_t pad = data_bytes & 1;
    const std::uint64_t plain_riff = 4 + (8 + fmt_size) + fact_size + 8 + data_bytes + pad;
    const bool rf64 = container == WavContainer::Rf64 || (container == WavContainer::Auto && plain_riff > kRiffLimit);
    const std::uint64_t frames = data_bytes / align;

    HeaderBytes h;
    if (rf64) {
        const std::uint64_t riff = plain_riff + 8 + 28;
        h.tag("RF64");
        h.u32(0xFFFFFFFFu);
        h.tag("WAVE");
        h.tag("ds64");
        h.u32(28);
        h.u64(riff);
        h.u64(data_bytes);
        h.u64(frames);
        h.u32(0);  // no table entries
    } else {
        h.tag("RIFF");
        h.u32(static_cast<std::uint32_t>(plain_riff));
        h.tag("WAVE");
    }
    h.tag("fmt ");
    h.u32(fmt_size);
    h.u16(is_float ? 3 : 1);
    h.u16(kChannels);
    h.u32(rate);
    h.u32(rate * align);
    h.u16(static_cast<std::uint16_t>(align));
    h.u16(static_cast<std::uint16_t>(bits));
    if (is_float) {
        h.u16(0);
        h.tag("fact");
        h.u32(4);
        h.u32(frames > kRiffLimit || rf64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(frames));
    }
    h.tag("data");
    h.u32(rf64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(data_bytes));
    return std::vector<std::uint8_t>(h.b, h.b + h.n);
}

namespace {

// The header first, then the values as they come through an 8,192-byte
// buffer, into a temporary file renamed by finish().
class WavFileStream final : public AudioFileStream {
public:
    WavFileStream(const std::string& path, std::uint32_t rate, int bits, WavContainer container, std::uint64_t frames)
        : file_(path), bits_(bits), bps_(static_cast<std::size_t>(bits / 8)), expected_(frames * kChannels) {
        if (file_.error()) return;
        (void)file_.write(wav_header(expected_ * bps_, rate, bits, container));
    }

    std::optional<std::string> open_error() const { return failure(); }

    std::optional<std::string> write(std::span<const float> samples) override {
        const std::size_t count = samples.size() - samples.size() % kChannels;
        // As many values at a time as the buffer has room for.
        for (std::size_t i = 0; i < count;) {
            std::uint8_t* out = room();
            const std::size_t take = std::min((sizeof buf_ - used_) / bps_, count - i);
            const float* in = samples.data() + i;
            if (bits_ == 32) {
                std::memcpy(out, in, 4 * take);  // little-endian host
            } else if (bits_ == 16) {
                // sample_to_int's codes without a branch: NaN is silence,
                // the rest is clamped to -1..1, where the scaled value cannot
                // fall below -32767. Four values a register (the compiler's
                // own loop took them one by one through double).
                std::size_t k = 0;
                for (; k + 4 <= take; k += 4) {
                    Floats4 s;
                    std::memcpy(&s, in + k, sizeof s);
                    Floats4 c = s < -1.0f ? Floats4{} - 1.0f : s;
                    c = c > 1.0f ? Floats4{} + 1.0f : c;
                    c = c == c ? c : Floats4{};
                    const Doubles4 v = __builtin_convertvector(c, Doubles4) * 32767.0;
                    const Shorts4 codes = __builtin_convertvector(__builtin_convertvector(v, Ints4), Shorts4);
                    std::memcpy(out + 2 * k, &codes, sizeof codes);  // little-endian host
                }
                for (; k < take; ++k) {
                    const float s = in[k];
                    const float c = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
                    const double v = static_cast<double>(c == c ? c : 0.0f) * 32767.0;
                    const auto code = static_cast<std::int16_t>(static_cast<std::int32_t>(v));
                    std::memcpy(out + 2 * k, &code, 2);  // little-endian host
                }
            } else {
                for (std::size_t k = 0; k < take; ++k) {
                    const std::int32_t v = sample_to_int(in[k], bits_);
                    for (std::size_t b = 0; b < bps_; ++b) out[bps_ * k + b] = static_cast<std::uint8_t>(v >> (8 * b));
                }
            }
            used_ += take * bps_;
            i += take;
        }
        written_ += count;
        return failure();
    }

    // Codes already converted by the caller (16-bit files only).
    std::optional<std::string> write_codes(std::span<const std::int16_t> codes) {
        const std::size_t count = codes.size() - codes.size() % kChannels;
        for (std::size_t i = 0; i < count; ++i) {
            const auto v = static_cast<std::uint16_t>(codes[i]);
            std::uint8_t* out = room();
            out[0] = static_cast<std::uint8_t>(v);
            out[1] = static_cast<std::uint8_t>(v >> 8);
            used_ += 2;
        }
        written_ += count;
        return failure();
    }

    std::optional<std::string> finish() override {
        if (written_ != expected_)
            return "the audio ended after " + std::to_string(written_ / kChannels) + " of " +
                   std::to_string(expected_ / kChannels) + " frames";
        if (used_ && !file_.error()) (void)file_.write({buf_, used_});
        used_ = 0;
        if (auto e = failure()) return e;
        if (file_.commit()) return std::generic_category().message(file_.error());
        return std::nullopt;
    }

private:
    // Room for one value, writing the buffer out when it is full.
    std::uint8_t* room() {
        if (used_ + bps_ > sizeof buf_) {
            if (!file_.error()) (void)file_.write({buf_, used_});
            used_ = 0;
        }
        return buf_ + used_;
    }

    std::optional<std::string> failure() const {
        if (file_.error()) return std::generic_category().message(file_.error());
        return std::nullopt;
    }

    platform::AtomicFileWriter file_;
    int bits_;
    std::size_t bps_;
    std::uint64_t expected_;
    std::uint64_t written_ = 0;
    std::uint8_t buf_[8192];
    std::size_t used_ = 0;
};

std::unique_ptr<WavFileStream> open_wav(const std::string& path, std::uint32_t rate, int bits, WavContainer container,
                                        std::uint64_t frames, std::string& error) {
    if (bits != 24 && bits != 32) bits = 16;
    auto s = std::make_unique<WavFileStream>(path, rate, bits, container, frames);
    if (auto err = s->open_error()) {
        error = *err;
        return nullptr;
    }
    return s;
}

}  // namespace

std::unique_ptr<AudioFileStream> open_wav_stream(const std::string& path, std::uint32_t rate, int bits,
                                                 WavContainer container, std::uint64_t frames, std::string& error) {
    return open_wav(path, rate, bits, container, frames, error);
}

std::optional<std::string> write_wav_file(const std::string& path, std::span<const float> samples,
                                          std::uint32_t rate, int bits, WavContainer container) {
    std::string error;
    auto s = open_wav(path, rate, bits, container, samples.size() / kChannels, error);
    if (!s) return error;
    if (auto err = s->write(samples)) return err;
    return s->finish();
}

std::optional<std::string> write_wav_pcm16(const std::string& path, std::span<const std::int16_t> codes,
                                           std::uint32_t rate) {
    std::string error;
    auto s = open_wav(path, rate, 16, WavContainer::Auto, codes.size() / kChannels, error);
    if (!s) return error;
    if (auto err = s->write_codes(codes)) return err;
    return s->finish();
}

}  // namespace tovu::daw
