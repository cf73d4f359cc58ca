#include "daw/sampler/sample_decode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>

#include "daw/audio_io/audio_decoder.h"
#include "daw/project/audio_load.h"
#include "daw/sampler/sample_memo.h"
#include "daw/sampler/sampler.h"
#include "platform/file_read.h"
#include "platform/process_runner.h"
#include "text/utf8.h"

namespace tovu::daw {
namespace {

namespace sample_decode_fs = std::filesystem;

bool regular_file(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A folder only this user can enter: made 0700 when missing, refused when
// it is a link, belongs to someone else or others may write into it.
std::optional<std::string> private_cache_folder(std::string& why) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && *tmp ? tmp : "/tmp";
    const std::string dir = base + "/tovudesk-samples-" + std::to_string(::getuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        why = dir + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0) {
        why = dir + ": the sample cache folder is not private";
        return std::nullopt;
    }
    return dir;
}

std::string lower_extension(const std::string& path) {
    std::string ext = sample_decode_fs::path(path).extension().string();
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

SamplePtr to_sample(DecodedAudio& a) {
    auto s = std::make_shared<DecodedSample>();
    s->values = std::move(a.stereo);
    s->rate = a.rate;
    return s;
}

// Where an Ogg stream starts in a RIFF file whose data chunk carries one:
// only the first kOggScan positions are looked at.
constexpr std::size_t kOggScan = 4096;

std::uint32_t little_endian(std::string_view b, std::size_t at, std::size_t bytes) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

// Whether the file's first bytes are those of a RIFF WAVE file of 16-bit
// PCM in one or two channels, its format chunk before its data.
bool plain_pcm16_wav(std::string_view head) {
    if (head.size() < 12 || head.substr(0, 4) != "RIFF" || head.substr(8, 4) != "WAVE") return false;
    for (std::size_t at = 12; at + 8 <= head.size();) {
        const std::string_view id = head.substr(at, 4);
        const std::uint64_t size = little_endian(head, at + 4, 4);
        if (id == "fmt ") {
            if (size < 16 || at + 24 > head.size()) return false;
            const std::uint32_t tag = little_endian(head, at + 8, 2), channels = little_endian(head, at + 10, 2),
                                rate = little_endian(head, at + 12, 4), bits = little_endian(head, at + 22, 2);
            // A rate of 0 is left to the libraries, which refuse the file.
            return tag == 1 && (channels == 1 || channels == 2) && rate != 0 && bits == 16;
        }
        if (id == "data") return false;
        at += 8 + size + (size & 1);
    }
    return false;
}

// Reads from fd at offset `got` of `bytes` until the file ends, the text
// growing as needed; false on a read error or past the bound.
bool read_rest(int fd, std::string& bytes, std::size_t got, std::size_t bound) {
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > bound) return false;
            bytes.resize(std::min(std::max<std::size_t>(bytes.size() * 2, 4096), bound + 1));
        }
        const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > bound) return false;
    bytes.resize(got);
    return true;
}

// The bytes of a plain 16-bit WAV file (every sample file a module import
// writes), its head and then the rest read through one descriptor, straight
// into the text that is kept; none when the file is another kind, cannot
// be read or is past the bound, which the libraries then get.
std::optional<std::string> plain_wav_bytes(const std::string& path) {
    platform::RegularFile f = platform::open_regular_file(path);
    if (f.fd < 0) return std::nullopt;
    const auto bound = static_cast<std::size_t>(kMaxAudioFileBytes);
    std::string bytes(kOggScan + 3, '\0');
    std::size_t got = 0;
    bool failed = false;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(f.fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        failed = n < 0;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bool ok = !failed && plain_pcm16_wav(std::string_view(bytes).substr(0, got));
    if (ok && got == bytes.size()) {
        // Room for the size the file had (one more byte sees its end).
        if (f.size < bound) bytes.resize(std::max<std::size_t>(static_cast<std::size_t>(f.size) + 1, got));
        ok = read_rest(f.fd, bytes, got, bound);
    } else {
        bytes.resize(got);
    }
    ::close(f.fd);
    if (!ok) return std::nullopt;
    return bytes;
}

// A plain 16-bit file by the reader of our own: the sample kept for the
// path when the file holds the very bytes it was decoded from (an import's
// samplers and a bounce's engine read the same files), else the file
// decoded and kept. None when the file is another kind, cannot be read or
// decoded.
SamplePtr plain_wav_sample(const std::string& path) {
    std::optional<std::string> bytes = plain_wav_bytes(path);
    if (!bytes) return nullptr;
    if (SamplePtr known = sample_memo_find(path, *bytes)) return known;
    auto own = decode_wav_bytes(*bytes);
    auto* a = std::get_if<DecodedAudio>(&own);
    if (!a) return nullptr;
    DecodedSample s;
    s.values = std::move(a->stereo);
    s.rate = a->rate;
    return sample_memo_keep(path, std::move(*bytes), std::move(s));
}

std::variant<SamplePtr, std::string> in_process(const std::string& path) {
    // The samples a module import writes are such files, a zone each. The
    // reader of our own gives libsndfile's values for them (each code over
    // 32,768, one channel doubled) without loading the codec libraries,
    // over a hundred shared ones to map and bind; whatever it cannot read
    // goes to the libraries as any other file does.
    if (SamplePtr own = plain_wav_sample(path)) return own;
    auto r = decode_audio_file(path);
    if (auto* err = std::get_if<std::string>(&r)) return std::move(*err);
    return to_sample(std::get<DecodedAudio>(r));
}

std::optional<std::size_t> ogg_in_riff(std::string_view head) {
    if (head.size() < 4 || head.substr(0, 4) != "RIFF") return std::nullopt;
    const std::size_t at = head.substr(0, kOggScan + 3).find("OggS");
    if (at == std::string_view::npos) return std::nullopt;
    return at;
}

// The file's first bytes, enough to tell whether it is worth reading whole.
std::string file_head(const std::string& path) {
    platform::RegularFile f = platform::open_regular_file(path);
    if (f.fd < 0) return {};
    std::string head(kOggScan + 3, '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::pread(f.fd, head.data() + got, head.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(f.fd);
    head.resize(got);
    return head;
}

// An Ogg stream carried in a RIFF file, decoded from memory; nothing when
// the file holds none or it does not decode.
SamplePtr ogg_inside_riff(const std::string& path) {
    if (!ogg_in_riff(file_head(path))) return nullptr;
    const platform::FileReadResult read = platform::read_file(path, static_cast<std::size_t>(kMaxAudioFileBytes));
    if (!read.ok()) return nullptr;
    const std::optional<std::size_t> at = ogg_in_riff(read.bytes);
    if (!at) return nullptr;
    auto r = decode_audio_bytes(std::string_view(read.bytes).substr(*at));
    if (auto* a = std::get_if<DecodedAudio>(&r)) return to_sample(*a);
    return nullptr;
}

}  // namespace

std::uint64_t sample_cache_key(std::string_view path, std::uint64_t size, std::int64_t mtime_ns) {
    std::uint64_t h = 0x14650FB0739D0383ull;
    auto mix = [&h](std::uint8_t b) {
        h ^= b;
        h *= 0x100000001B3ull;
    };
    for (char c : path) mix(static_cast<std::uint8_t>(c));
    for (int i = 0; i < 8; ++i) mix(static_cast<std::uint8_t>(size >> (8 * i)));
    const auto t = static_cast<std::uint64_t>(mtime_ns);
    for (int i = 0; i < 8; ++i) mix(static_cast<std::uint8_t>(t >> (8 * i)));
    return h;
}

std::optional<std::string> find_ffmpeg() {
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest = path;
        while (true) {
            const std::size_t colon = rest.find(':');
            const std::string_view dir = rest.substr(0, colon);
            if (!dir.empty()) {
                const std::string candidate = std::string(dir) + "/ffmpeg";
                if (regular_file(candidate)) return candidate;
            }
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const char* p : {"/usr/bin/ffmpeg", "/usr/local/bin/ffmpeg", "/opt/homebrew/bin/ffmpeg"})
        if (regular_file(p)) return std::string(p);
    return std::nullopt;
}

std::variant<SamplePtr, std::string> decode_sample_file(const std::string& path) {
    auto first = in_process(path);
    if (std::holds_alternative<SamplePtr>(first)) return first;
    const std::string error = std::get<std::string>(first);
    if (SamplePtr inside = ogg_inside_riff(path)) return inside;
    static constexpr std::string_view kOutside[] = {"opus", "ape", "tta", "wma", "m4a", "mka", "wv"};
    const std::string ext = lower_extension(path);
    if (std::find(std::begin(kOutside), std::end(kOutside), ext) == std::end(kOutside) &&
        error.find("unsupported") == std::string::npos)
        return error;
    const std::optional<std::string> ffmpeg = find_ffmpeg();
    if (!ffmpeg) return path + ": format not supported (install ffmpeg to read it)";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
    // ffmpeg would wait on a pipe for ever and read a device without end.
    if (!S_ISREG(st.st_mode)) return path + ": " + platform::kNotRegularFile;
    std::string why;
    const std::optional<std::string> dir = private_cache_folder(why);
    if (!dir) return why;
    char name[32];
    const std::int64_t mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    std::snprintf(name, sizeof name, "%016llx.wav",
                  static_cast<unsigned long long>(sample_cache_key(path, static_cast<std::uint64_t>(st.st_size), mtime)));
    const std::string cached = *dir + "/" + name;
    struct stat cst {};
    const bool present = ::lstat(cached.c_str(), &cst) == 0;
    if (present && S_ISLNK(cst.st_mode)) return cached + ": the sample cache holds a link";
    if (!present || !S_ISREG(cst.st_mode)) {
        const platform::ProcessResult run = platform::run_process(
            {*ffmpeg, "-y", "-hide_banner", "-loglevel", "error", "-i", "file:" + path, "-c:a", "pcm_s16le", cached});
        if (!run.started) return "ffmpeg: " + run.error;
        if (run.exit_code != 0 || !regular_file(cached)) return path + ": ffmpeg could not read it";
    }
    return in_process(cached);
}

std::variant<std::size_t, std::string> Sampler::add_zone_from_file(const std::string& path) {
    std::string stem = text::utf8_lossy(sample_decode_fs::path(path).stem().string());
    if (stem.empty()) stem = "sample";
    auto decoded = decode_sample_file(path);
    if (auto* err = std::get_if<std::string>(&decoded)) return std::move(*err);
    SamplePtr s = std::get<SamplePtr>(std::move(decoded));
    Zone z;
    z.name = stem;
    z.file = path;
    z.loop_end = static_cast<std::uint32_t>(std::min<std::size_t>(s->frames(), 0xFFFFFFFFu));
    return add_zone(std::move(z), std::move(s));
}

std::variant<std::unique_ptr<Sampler>, std::string> Sampler::load_patch(std::string_view json, float sample_rate,
                                                                      const std::optional<std::string>& folder) {
    SamplerConfigResult parsed = parse_sampler_config(json);
    if (!parsed.ok) return "sampler config: " + parsed.error;
    // A relative zone file is the project folder's, else (a project saved
    // before its samples were kept absolute) the working folder's. Either
    // way it is kept absolute from here on: the copies of this project that
    // bounces, saves and undo steps make carry the path, and joining it to
    // the project folder a second time would lose the sample.
    if (folder)
        for (Zone& z : parsed.config.zones) {
            if (z.file.empty() || sample_decode_fs::path(z.file).is_absolute()) continue;
            std::string found = text::utf8_lossy((sample_decode_fs::path(*folder) / z.file).string());
            if (!regular_file(found) && regular_file(z.file)) found = z.file;
            std::error_code ec;
            const sample_decode_fs::path abs = sample_decode_fs::absolute(found, ec);
            if (!ec) found = text::utf8_lossy(abs.lexically_normal().string());
            std::replace(found.begin(), found.end(), '\\', '/');
            z.file = std::move(found);
        }
    auto s = std::make_unique<Sampler>(sample_rate, std::move(parsed.config));
    SamplerConfig& c = s->config();
    std::vector<SamplePtr> slots(c.zones.size());
    // Zones of one file (a module instrument's key ranges of one sample)
    // share the sample decoded for the first of them: a decoded sample is
    // never changed, and the file is read once a patch.
    std::unordered_map<std::string, SamplePtr> decoded;
    for (std::size_t i = 0; i < c.zones.size(); ++i) {
        Zone& z = c.zones[i];
        if (z.file.empty()) continue;
        if (auto known = decoded.find(z.file); known != decoded.end()) {
            slots[i] = known->second;
        } else {
            auto d = decode_sample_file(z.file);
            if (auto* err = std::get_if<std::string>(&d)) {
                s->set_last_error(z.file + ": " + *err);
                continue;
            }
            slots[i] = std::get<SamplePtr>(std::move(d));
            decoded.emplace(z.file, slots[i]);
        }
        const std::size_t frames = slots[i]->frames();
        if (z.loop_end == 0 || z.loop_end > frames) z.loop_end = static_cast<std::uint32_t>(std::min<std::size_t>(frames, 0xFFFFFFFFu));
    }
    s->set_samples(std::move(slots));
    return s;
}

}  // namespace tovu::daw
