#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>

#include "daw/audio_io/audio_writer.h"
#include "daw/audio_io/sample_convert.h"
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

constexpr std::uint32_t kChannels = 2;
constexpr std::uint64_t kRiffLimit = 0xFFFFFFFFull;

// Eight values' codes by samples_to_pcm16's steps: eight a register
// through the clamp, four doubles a register through the product and the
// cut.
[[gnu::target("avx2")]] inline __m128i pcm16_codes_of_eight(const float* p) {
    const __m256 s = _mm256_loadu_ps(p);
    const __m256 c = _mm256_and_ps(_mm256_max_ps(_mm256_min_ps(s, _mm256_set1_ps(1.0f)), _mm256_set1_ps(-1.0f)),
                                   _mm256_cmp_ps(s, s, _CMP_ORD_Q));
    const __m256d scale = _mm256_set1_pd(32767.0);
    const __m128i low = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(c)), scale));
    const __m128i high = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(c, 1)), scale));
    return _mm_packs_epi32(low, high);
}

// The same codes sixteen values a loop where the processor has AVX2;
// returns how many values it converted.
[[gnu::target("avx2")]] std::size_t samples_to_pcm16_by_sixteen(const float* in, std::size_t n, std::uint8_t* out) {
    std::size_t k = 0;
    for (; k + 16 <= n; k += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k), pcm16_codes_of_eight(in + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k + 16), pcm16_codes_of_eight(in + k + 8));
    }
    return k;
}

}  // namespace

// sample_to_int's 16-bit codes without a branch, eight values a loop: NaN
// is silence (the ordered mask clears it after the clamp has made it 1),
// the rest is clamped to -1..1 (min and max pass -0 and any value inside as
// it is), scaled through double, where the product is exact, and cut toward
// zero. The codes never leave -32767..32767, so the saturating pack keeps
// them. Little-endian codes, each in two bytes.
void samples_to_pcm16(const float* in, std::size_t n, std::uint8_t* out) {
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    if (avx2) {
        const std::size_t done = samples_to_pcm16_by_sixteen(in, n, out);
        in += done;
        out += 2 * done;
        n -= done;
    }
    const __m128 one = _mm_set1_ps(1.0f), minus_one = _mm_set1_ps(-1.0f);
    const __m128d scale = _mm_set1_pd(32767.0);
    const auto four = [&](const float* p) {
        const __m128 s = _mm_loadu_ps(p);
        const __m128 c = _mm_and_ps(_mm_max_ps(_mm_min_ps(s, one), minus_one), _mm_cmpord_ps(s, s));
        const __m128i low = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtps_pd(c), scale));
        const __m128i high = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(c, c)), scale));
        return _mm_unpacklo_epi64(low, high);
    };
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k), _mm_packs_epi32(four(in + k), four(in + k + 4)));
    for (; k < n; ++k) {
        const auto code = static_cast<std::int16_t>(sample_to_int(in[k], 16));
        std::memcpy(out + 2 * k, &code, 2);
    }
}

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

// The header first, then the values as they come through a 64 KiB buffer
// (float blocks as large straight from the caller), into a temporary file
// renamed by finish().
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
        // Floats are the file's bytes (little-endian host): a block as large
        // as the buffer goes to the file as it is, without the copy.
        if (bits_ == 32 && 4 * count >= sizeof buf_) {
            flush();
            if (!file_.error()) (void)file_.write({reinterpret_cast<const std::uint8_t*>(samples.data()), 4 * count});
            written_ += count;
            return failure();
        }
        // As many values at a time as the buffer has room for.
        for (std::size_t i = 0; i < count;) {
            if (used_ + bps_ > sizeof buf_) flush();
            std::uint8_t* out = buf_ + used_;
            const std::size_t take = std::min((sizeof buf_ - used_) / bps_, count - i);
            const float* in = samples.data() + i;
            if (bits_ == 32) {
                std::memcpy(out, in, 4 * take);  // little-endian host
            } else if (bits_ == 16) {
                samples_to_pcm16(in, take, out);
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

    // Codes already converted by the caller (16-bit files only), copied as
    // the buffer has room (little-endian host).
    std::optional<std::string> write_codes(std::span<const std::int16_t> codes) {
        const std::size_t count = codes.size() - codes.size() % kChannels;
        for (std::size_t i = 0; i < count;) {
            if (used_ + 2 > sizeof buf_) flush();
            const std::size_t take = std::min((sizeof buf_ - used_) / 2, count - i);
            std::memcpy(buf_ + used_, codes.data() + i, 2 * take);
            used_ += 2 * take;
            i += take;
        }
        written_ += count;
        return failure();
    }

    std::optional<std::string> finish() override {
        if (written_ != expected_)
            return "the audio ended after " + std::to_string(written_ / kChannels) + " of " +
                   std::to_string(expected_ / kChannels) + " frames";
        flush();
        if (auto e = failure()) return e;
        if (file_.commit()) return std::generic_category().message(file_.error());
        return std::nullopt;
    }

private:
    // The buffer written out.
    void flush() {
        if (used_ && !file_.error()) (void)file_.write({buf_, used_});
        used_ = 0;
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
    // Large enough that the writes' calls cost little beside their copies.
    std::uint8_t buf_[65536];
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
