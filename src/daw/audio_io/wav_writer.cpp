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

// Header, then `count` values of `bps` bytes each written by put(i, out)
// through an 8,192-byte buffer, into a temporary file renamed at the end.
template <class Put>
std::optional<std::string> write_wav_stream(const std::string& path, std::size_t count, std::uint32_t rate, int bits,
                                            WavContainer container, Put put) {
    const std::size_t bps = static_cast<std::size_t>(bits / 8);
    const std::uint64_t data_bytes = static_cast<std::uint64_t>(count) * bps;
    platform::AtomicFileWriter file(path);
    if (file.error()) return std::generic_category().message(file.error());
    const std::vector<std::uint8_t> header = wav_header(data_bytes, rate, bits, container);
    if (file.write(header)) return std::generic_category().message(file.error());
    std::uint8_t buf[8192];
    std::size_t used = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (used + bps > sizeof buf) {
            if (file.write({buf, used})) return std::generic_category().message(file.error());
            used = 0;
        }
        put(i, buf + used);
        used += bps;
    }
    if (used && file.write({buf, used})) return std::generic_category().message(file.error());
    if (file.commit()) return std::generic_category().message(file.error());
    return std::nullopt;
}

}  // namespace

std::optional<std::string> write_wav_file(const std::string& path, std::span<const float> samples,
                                          std::uint32_t rate, int bits, WavContainer container) {
    if (bits != 24 && bits != 32) bits = 16;
    // A lone value after the last whole frame would leave a torn frame.
    const std::size_t count = samples.size() - samples.size() % kChannels;
    if (bits == 32)
        return write_wav_stream(path, count, rate, 32, container, [&](std::size_t i, std::uint8_t* out) {
            std::memcpy(out, &samples[i], 4);  // little-endian host
        });
    const std::size_t bps = static_cast<std::size_t>(bits / 8);
    return write_wav_stream(path, count, rate, bits, container, [&](std::size_t i, std::uint8_t* out) {
        const std::int32_t v = sample_to_int(samples[i], bits);
        for (std::size_t b = 0; b < bps; ++b) out[b] = static_cast<std::uint8_t>(v >> (8 * b));
    });
}

std::optional<std::string> write_wav_pcm16(const std::string& path, std::span<const std::int16_t> codes,
                                           std::uint32_t rate) {
    const std::size_t count = codes.size() - codes.size() % kChannels;
    return write_wav_stream(path, count, rate, 16, WavContainer::Auto, [&](std::size_t i, std::uint8_t* out) {
        const auto v = static_cast<std::uint16_t>(codes[i]);
        out[0] = static_cast<std::uint8_t>(v);
        out[1] = static_cast<std::uint8_t>(v >> 8);
    });
}

}  // namespace tovu::daw
