/*
 * Reads and writes the text form of the measured traits, one tab-separated line per measurement.
 * soundcat_cache_line and parse_sound_catalogue are two halves of one format, so their field order
 * must change together. sound_catalogue loads the file once and holds the map for the rest of the
 * run; lines appended meanwhile are not seen through it.
 */
#include "daw/soundcat/soundcat_cache.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/file_ops.h"
#include "platform/file_read.h"
#include "text/utf8.h"
#include "text/split.h"

namespace tovu::daw {
namespace {

// The cache grows a line per analysed patch; a file far beyond any real
// collection is not read.
constexpr std::size_t kMaxCacheBytes = std::size_t{64} << 20;

// The whole field must be a finite number; "12.5x", an empty field or an overflow gives 0.
// from_chars ignores the locale, matching to_chars in soundcat_number.
float soundcat_cache_float(std::string_view s) {
    float v = 0.0f;
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return 0.0f;
    return v;
}

}  // namespace

SoundCatalogueMap parse_sound_catalogue(std::string_view text) {
    SoundCatalogueMap map;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(start, nl - start);
        start = nl + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::vector<std::string_view> f = text::split(line, '\t');
        if (f.size() < 3) continue;
        CatalogueEntry entry{std::string(f[1]), std::nullopt};
        if (f[2] != "none") {
            // A measured line has key, signature, seven traits and a closing tag, ten fields
            // together. A line with fewer is skipped before it can replace an earlier complete
            // one.
            if (f.size() < 10) continue;
            SoundTraits t;
            t.deviation = soundcat_cache_float(f[2]);
            t.clash = soundcat_cache_float(f[3]);
            t.pitched = f[4] == "1";
            t.brightness = soundcat_cache_float(f[5]);
            t.attack = soundcat_cache_float(f[6]);
            t.sustain = soundcat_cache_float(f[7]);
            t.low_share = soundcat_cache_float(f[8]);
            entry.traits = t;
        }
        // New measurements are appended, so the last line for a key is the newest and wins.
        map.insert_or_assign(std::string(f[0]), std::move(entry));
    }
    return map;
}

SoundCatalogueMap load_sound_catalogue() {
    const platform::FileReadResult r =
        platform::read_regular_file(std::filesystem::path(std::string(kSoundcatCacheFile)), kMaxCacheBytes);
    // One invalid byte makes the whole file count as empty, and its patches are measured again.
    if (!r.ok() || !text::utf8_valid(r.bytes)) return {};
    return parse_sound_catalogue(r.bytes);
}

const SoundCatalogueMap& sound_catalogue() {
    static const SoundCatalogueMap map = load_sound_catalogue();
    return map;
}

std::string soundcat_number(float v) {
    if (!std::isfinite(v) || v == 0.0f) return "0";
    char buf[64];
    // Without a precision this writes the shortest digits that read back as the same float, 0.1f
    // as "0.1"; the longest fixed form of a float fits in 64 characters.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

std::string soundcat_cache_line(std::string_view key, std::string_view signature,
                                const std::optional<SoundTraits>& traits) {
    std::string line(key);
    line += '\t';
    line += signature;
    if (!traits) {
        line += "\tnone\n";
        return line;
    }
    const SoundTraits& t = *traits;
    for (const std::string& field :
         {soundcat_number(t.deviation), soundcat_number(t.clash), std::string(t.pitched ? "1" : "0"),
          soundcat_number(t.brightness), soundcat_number(t.attack), soundcat_number(t.sustain),
          soundcat_number(t.low_share), std::string("v1")}) {
        line += '\t';
        line += field;
    }
    line += '\n';
    return line;
}

std::string patch_file_signature(const std::string& path) {
    const std::optional<std::uint64_t> size = platform::file_size(path);
    if (!size) return {};
    // Before 1970 (or a file system without times) counts as 0.
    const double secs = platform::modified_time(path).value_or(0.0);
    // 1200 bytes modified at 5000.7 s give "1200:5000". The empty signature returned above, for a
    // file whose size cannot be read, is neither matched nor stored by soundcat_traits.
    return std::to_string(*size) + ":" + std::to_string(static_cast<std::uint64_t>(std::floor(secs)));
}

}  // namespace tovu::daw
