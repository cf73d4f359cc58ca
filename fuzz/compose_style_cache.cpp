// The style library's cache files lie in the song folder and are read back
// on every scan, whoever wrote them. Properties: any bytes read or are
// refused without harm; an entry read has a finite bar count, a story and
// fields without line breaks, and writes back to a text that reads to the
// same entry.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "compose/style_cache.h"
#include "fuzz_input.h"

using namespace tovu::compose;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entry = read_style_cache(text);
    if (!entry) return 0;
    FUZZ_CHECK(std::isfinite(entry->bars));
    FUZZ_CHECK(entry->story.find('\n') == std::string::npos);
    FUZZ_CHECK(entry->fields.find('\n') == std::string::npos);
    const auto again = read_style_cache(style_cache_text(*entry));
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->story == entry->story && again->fields == entry->fields);
    // Fixed notation keeps every digit of the shortest form: the same double.
    FUZZ_CHECK(again->bars == entry->bars);
    return 0;
}
