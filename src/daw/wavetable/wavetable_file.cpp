/*
 * Loads wavetables from WAV files through a small shared cache, writes them back, and makes names
 * for them. Loading checks the cache by path and modification time, decodes the file to mono,
 * guesses the frame length from the sample count, and passes the frames to the table builder. The
 * WAV parser gets its bytes through a callback, so files and memory blocks share it. A mutex
 * guards the cache, but is not held while a file is read and built.
 */
#include "daw/wavetable/wavetable_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <list>
#include <mutex>
#include <string_view>
#include <vector>

#include "daw/audio_io/sample_convert.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "text/text_case.h"
#include "seqhelp/pitch_steps.h"
#include "text/utf8.h"

namespace tovu::daw {
namespace {

// Put together byte by byte, so neither host byte order nor the alignment of p matters.
std::uint32_t wavetable_file_le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t wavetable_file_le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The shared pointer lets a table outlive its entry: dropping the entry leaves holders of the
// table untouched.
struct WavetableFileCacheEntry {
    std::string path;
    std::filesystem::file_time_type written;
    WavetablePtr table;
};

std::mutex& cache_mutex() {
    static std::mutex m;
    return m;
}
// Most recently used first.
std::list<WavetableFileCacheEntry>& wavetable_file_cache() {
    // Use only while holding cache_mutex().
    static std::list<WavetableFileCacheEntry> entries;
    return entries;
}

}  // namespace

std::variant<std::vector<float>, std::string> read_wav_mono(const WavByteReader& read,
                                                            std::uint64_t size,
                                                            std::uint64_t max_samples) {
    unsigned char head[12];
    if (size < 12 || !read(0, 12, reinterpret_cast<char*>(head)) ||
        std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return std::string("not a WAV file");
    std::uint64_t pos = 12;
    std::uint16_t fmt = 0, channels = 0, bits = 0;
    bool have_fmt = false;
    std::uint64_t data_at = 0, data_len = 0;
    bool have_data = false;
    // Walks the chunks and decodes nothing yet, so the format chunk may come after the data.
    // Unknown chunks are skipped.
    while (pos + 8 <= size) {
        unsigned char ch[8];
        if (!read(pos, 8, reinterpret_cast<char*>(ch))) break;
        const std::uint64_t len = wavetable_file_le32(ch + 4);
        const std::uint64_t body = pos + 8;
        // A declared length that runs past the end is cut to what is there, so a file with an
        // unfinished data length still loads. The loop condition keeps size - body from going
        // below zero.
        const std::uint64_t avail = std::min<std::uint64_t>(len, size - body);
        if (std::memcmp(ch, "fmt ", 4) == 0 && avail >= 16) {
            unsigned char f[26] = {};
            if (!read(body, static_cast<std::size_t>(std::min<std::uint64_t>(avail, 26)),
                      reinterpret_cast<char*>(f)))
                break;
            fmt = wavetable_file_le16(f);
            channels = wavetable_file_le16(f + 2);
            bits = wavetable_file_le16(f + 14);
            // The extensible format keeps the real format code in the first two bytes of its
            // sub-format field, at offset 24.
            if (fmt == 0xFFFE && avail >= 26) fmt = wavetable_file_le16(f + 24);
            have_fmt = true;
        } else if (std::memcmp(ch, "data", 4) == 0 && !have_data) {
            data_at = body;
            data_len = avail;
            have_data = true;
        }
        // Chunks are padded to even length: a 5-byte body at 20 puts the next header at 26. The
        // declared length is used here, so an overlong chunk ends the walk, and 64-bit sums keep
        // pos from wrapping.
        pos = body + len + (len & 1);
    }
    // Zero channels must be refused here, as the count divides below.
    if (!have_fmt || !have_data || channels == 0) return std::string("no audio data");
    // Code 1 is integer PCM and code 3 is IEEE float.
    const bool ok = (fmt == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                    (fmt == 3 && (bits == 32 || bits == 64));
    if (!ok) return std::string("unsupported sample format");
    const std::uint64_t width = bits / 8;
    const std::uint64_t frame_bytes = width * channels;
    // A partial frame at the end is dropped.
    const std::uint64_t frames = data_len / frame_bytes;
    // Tested before the allocation, so a huge file costs no memory. The limit counts samples per
    // channel.
    if (frames > max_samples) return std::string("too long");
    std::vector<float> out(static_cast<std::size_t>(frames));
    // Read in pieces so that a long run never needs a second whole copy.
    constexpr std::uint64_t kPieceFrames = 16384;
    std::vector<unsigned char> buf;
    for (std::uint64_t f0 = 0; f0 < frames; f0 += kPieceFrames) {
        const std::uint64_t n = std::min(kPieceFrames, frames - f0);
        buf.resize(static_cast<std::size_t>(n * frame_bytes));
        if (!read(data_at + f0 * frame_bytes, buf.size(), reinterpret_cast<char*>(buf.data())))
            return std::string("the file ends early");
        for (std::uint64_t i = 0; i < n; ++i) {
            const unsigned char* p = buf.data() + i * frame_bytes;
            float sum = 0.0f;
            for (std::uint16_t c = 0; c < channels; ++c) sum += wav_sample_to_float(p + c * width, fmt, bits);
            // Channels are averaged, not summed, so the mix stays within the range of its inputs.
            out[static_cast<std::size_t>(f0 + i)] = sum / static_cast<float>(channels);
        }
    }
    return out;
}

std::variant<std::vector<float>, std::string> read_wav_mono_bytes(std::string_view bytes,
                                                                  std::uint64_t max_samples) {
    auto reader = [bytes](std::uint64_t off, std::size_t n, char* out) {
        // Compared by subtraction because off + n could overflow.
        if (off > bytes.size() || n > bytes.size() - off) return false;
        std::memcpy(out, bytes.data() + off, n);
        return true;
    };
    return read_wav_mono(reader, bytes.size(), max_samples);
}

// Returns the first size that divides n into at most 1024 frames, so the order sets the
// preference: 4096 samples are two frames of 2048, while 3072 are three of 1024. Size 4096 comes
// last and is reached for long files such as 2457600 samples, which would be 1200 frames of 2048
// but are 600 of 4096. 0 means that no size fits.
std::size_t wavetable_frame_size_for(std::uint64_t n) {
    for (std::size_t s : {2048u, 1024u, 512u, 256u, 4096u})
        if (n >= s && n % s == 0 && n / s <= 1024) return s;
    return 0;
}

std::variant<WavetablePtr, std::string> load_wavetable_file(const std::string& path) {
    std::error_code ec;
    // Taken before the file is read. If the file changes during the load, the entry carries the
    // older time and the next call reads it again.
    const auto written = std::filesystem::last_write_time(path, ec);
    if (ec) return path + ": " + ec.message();
    {
        std::lock_guard lock(cache_mutex());
        auto& c = wavetable_file_cache();
        for (auto it = c.begin(); it != c.end(); ++it)
            if (it->path == path && it->written == written) {
                // splice relinks the node without copying it, so `it` is still valid for the
                // return.
                c.splice(c.begin(), c, it);
                return it->table;
            }
    }
    const std::string not_table =
        path + ": not a wavetable (its length is not a whole number of 2048-sample frames) - "
               "use Resample to make one from audio";
    // Only a regular file is read: a pipe or device is refused at once.
    platform::RegularFile file = platform::open_regular_file(path);
    if (file.fd < 0) return path + ": cannot open the file";
    // Closes the descriptor on every way out below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{file.fd};
    const std::uint64_t size = file.size;
    auto reader = [fd = file.fd](std::uint64_t off, std::size_t n, char* out) {
        std::size_t got = 0;
        while (got < n) {
            // pread may return fewer bytes than asked, so the loop goes on until n are in. An
            // interrupted call is retried; end of file or another error fails the read.
            const ssize_t r = ::pread(fd, out + got, n - got, static_cast<off_t>(off + got));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            got += static_cast<std::size_t>(r);
        }
        return true;
    };
    auto samples = read_wav_mono(reader, size, kWavetableMaxSamples);
    // Too many samples means ordinary audio rather than a table, so that case gets the message
    // that points to Resample. Failed loads are not cached.
    if (auto* err = std::get_if<std::string>(&samples))
        return *err == "too long" ? not_table : path + ": " + *err;
    const auto& s = std::get<std::vector<float>>(samples);
    const std::size_t frame = wavetable_frame_size_for(s.size());
    if (frame == 0) return not_table;
    auto frames = split_into_frames(s, frame);
    auto built = wavetable_from_samples(frames, path);
    if (auto* err = std::get_if<std::string>(&built)) return *err;
    auto table = std::make_shared<const Wavetable>(std::move(std::get<Wavetable>(built)));
    std::lock_guard lock(cache_mutex());
    auto& c = wavetable_file_cache();
    // Removes the entry of an older version of the file, or one that another thread added while
    // this one was loading, so a path appears once at most.
    c.remove_if([&](const WavetableFileCacheEntry& e) { return e.path == path; });
    c.push_front({path, written, table});
    while (c.size() > kWavetableCacheEntries) c.pop_back();
    return WavetablePtr(table);
}

std::optional<std::string> save_wavetable_wav(std::span<const WavetableFrame> frames,
                                              const std::string& path) {
    const std::uint64_t data_bytes = frames.size() * kWavetableFrameSize * 4;
    // The RIFF length field holds 36 + data_bytes in 32 bits.
    if (data_bytes > 0xFFFFFFFFull - 36) return std::string("the table is too large for a WAV file");
    std::error_code ec;
    const auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    // The table replaces an older file whole (a full disk keeps the old
    // one) and is written into a device or pipe rather than over it.
    platform::AtomicFileWriter out(path);
    if (out.error()) return path + ": " + std::generic_category().message(out.error());
    std::vector<std::uint8_t> head;
    auto bytes = [&](std::string_view b) { head.insert(head.end(), b.begin(), b.end()); };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) head.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        head.push_back(static_cast<std::uint8_t>(v));
        head.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    bytes("RIFF");
    // Counts everything after this field: 4 bytes for WAVE, 24 for the format chunk, 8 for the
    // data header, then the samples. One frame gives 36 + 8192 = 8228.
    u32(static_cast<std::uint32_t>(36 + data_bytes));
    bytes("WAVEfmt ");
    u32(16);
    u16(3);  // IEEE float
    u16(1);
    // A nominal rate; read_wav_mono ignores it, as a single cycle has no pitch of its own.
    u32(48000);
    u32(48000 * 4);
    u16(4);
    u16(32);
    bytes("data");
    u32(static_cast<std::uint32_t>(data_bytes));
    (void)out.write(head);
    for (const auto& f : frames) {
        // Every frame is written with 2048 samples, matching data_bytes and the frame size that
        // loading tries first.
        const WavetableFrame cycle = f.size() == kWavetableFrameSize ? f : resample_cycle(f, kWavetableFrameSize);
        (void)out.write({reinterpret_cast<const std::uint8_t*>(cycle.data()), cycle.size() * sizeof(float)});
    }
    if (out.commit()) return std::generic_category().message(out.error());
    return std::nullopt;
}

// Replaces each character other than letters, digits, space, hyphen and underscore with an
// underscore: "Pad/Lead 2" becomes "Pad_Lead 2".
std::string wavetable_name_from_text(std::string_view text) {
    std::string clean;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        const char32_t c = text::utf8_decode(text, i);
        // Guarantees progress if the decoder consumed nothing.
        if (i == at) ++i;
        const bool keep = c == U' ' || c == U'-' || c == U'_' || text::is_unicode_alphabetic(c) ||
                          text::is_unicode_numeric(c);
        if (keep)
            text::utf8_append(clean, c);
        else
            clean.push_back('_');
    }
    const std::string_view trimmed = text::utf8_trim(clean);
    // Only empty or blank text gets here; a lone "/" has already become "_".
    if (trimmed.empty()) return "table";
    std::string out;
    std::size_t count = 0;
    // The limit of 40 counts code points, not bytes, so no multi-byte character is cut in half.
    for (std::size_t i = 0; i < trimmed.size() && count < 40; ++count) {
        const std::size_t at = i;
        text::utf8_append(out, text::utf8_decode(trimmed, i));
        if (i == at) ++i;
    }
    return out;
}

std::string note_label(std::uint8_t key) {
    // Octaves are numbered so that key 60 is in octave 60 / 12 - 1 = 4; keys 0 to 11 are in octave
    // -1.
    return std::string(seqhelp::pitch_class_name(key)) + std::to_string(static_cast<int>(key / 12) - 1);
}

std::size_t wavetable_cache_size() {
    std::lock_guard lock(cache_mutex());
    return wavetable_file_cache().size();
}

}  // namespace tovu::daw
