// The sound catalogue's measurement cache ("cache/soundcat.tsv"), a file
// the user may edit. Every entry the reader keeps must write back to a
// line that reads as the same entry (for keys and stamps the line format
// can carry).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "daw/soundcat/soundcat_cache.h"

using namespace tovu::daw;

namespace {

bool carried(std::string_view s) { return s.find_first_of("\t\r\n") == std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [key, entry] : parse_sound_catalogue(text)) {
        if (!carried(key) || !carried(entry.stamp) || entry.stamp == "none") continue;
        if (key.ends_with('\r')) continue;
        const SoundCatalogueMap back = parse_sound_catalogue(soundcat_cache_line(key, entry.stamp, entry.traits));
        const auto it = back.find(key);
        if (it == back.end() || !(it->second == entry)) std::abort();
    }
    return 0;
}
