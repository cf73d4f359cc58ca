// The generated Chinese-to-pinyin table (see scripts/gen_pinyin_table.py).
#include "lyrics/mandarin_ipa.h"

#include <algorithm>

namespace tovu::lyrics {

namespace {
struct PinyinRow {
    char32_t code;
    const char* reading;
};
#include "lyrics/pinyin_table.inc"
}  // namespace

// Binary search over the table, so its rows must be in ascending order of code; a row out of order
// could make present characters look missing. A character without a row gives nullopt, not an
// empty string.
std::optional<std::string> hanzi_pinyin(char32_t c) {
    const auto* end = std::end(kPinyinRows);
    const auto* it = std::lower_bound(std::begin(kPinyinRows), end, c,
                                      [](const PinyinRow& r, char32_t v) { return r.code < v; });
    if (it == end || it->code != c) return std::nullopt;
    return std::string(it->reading);
}

}  // namespace tovu::lyrics
