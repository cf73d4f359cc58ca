// The JSON library on any text: the value tree (whose compact and pretty
// writings must read back to the same writing), skipping a value with the
// pull reader, the strict decimal reader, and the lenient string reader
// (which agrees with the strict one on every string the strict one takes).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "json/error.h"
#include "json/lenient_string.h"
#include "json/number_text.h"
#include "json/reader.h"
#include "json/value.h"

using namespace tovu::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    bool parsed = false;
    try {
        Value v = parse(text);
        parsed = true;
        std::string compact = to_text(v, Layout::Compact);
        std::string pretty = to_text(v, Layout::Pretty);
        FUZZ_CHECK(to_text(parse(compact), Layout::Compact) == compact);
        FUZZ_CHECK(to_text(parse(pretty), Layout::Compact) == compact);
        (void)v.sorted_members();
    } catch (const ParseError& e) {
        FUZZ_CHECK(!parsed);
        FUZZ_CHECK(e.line() >= 1);
    }
    try {
        Reader r(text);
        r.skip_value();
        r.finish();
        FUZZ_CHECK(parsed);
    } catch (const ParseError&) {
        FUZZ_CHECK(!parsed);
    }
    if (std::optional<double> d = parse_decimal(text)) {
        FUZZ_CHECK(std::isfinite(*d));
        FUZZ_CHECK(parse_decimal(format_double(*d)) == d);
    }
    for (std::size_t at = text.find('"'); at != std::string_view::npos; at = text.find('"', at + 1)) {
        std::size_t pos = at;
        bool closed = false;
        const std::string lenient = read_lenient_string(text, pos, &closed);
        FUZZ_CHECK(pos > at && pos <= text.size());
        FUZZ_CHECK(!closed || text[pos - 1] == '"');
        try {
            Reader r(text.substr(at));
            const std::string strict = r.read_string();
            FUZZ_CHECK(closed && strict == lenient);
        } catch (const ParseError&) {
        }
        if (at > 64) break;
    }
    return 0;
}
