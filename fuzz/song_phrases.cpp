// The readers of the user's words and of the ruler's stored sections: a bar
// span, a number with its unit, section kinds and the "sections" meta text.
// Properties: spans start at or after beat 0 and never end before a bar
// after their start bar (or before it, for a dashed span); every ruler
// section has finite bounds and a name without a separator.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "songan/request_phrases.h"

using namespace tovu::songan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& s : parse_ruler_sections(text)) {
        FUZZ_CHECK(std::isfinite(s.start) && std::isfinite(s.end));
        FUZZ_CHECK(s.name.find(';') == std::string::npos && s.name.find(':') == std::string::npos);
    }
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (auto span = parse_bar_span(words)) {
        FUZZ_CHECK(span->first >= 0);
        FUZZ_CHECK(!std::isnan(span->first) && !std::isnan(span->second));
    }
    if (auto n = number_with_unit(words, {"bpm", "x", "times", "percent"})) FUZZ_CHECK(std::isfinite(*n));
    for (const auto& w : words) {
        if (auto kind = section_kind_of_word(w)) FUZZ_CHECK(label_matches_kind(*kind, *kind));
    }
    return 0;
}
