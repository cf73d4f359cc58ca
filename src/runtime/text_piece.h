// Pieces of texts cut where they lie, for the compact machine's calls of
// `substr` that need no argument list: the characters of an all-ASCII text
// are its bytes, so a piece is a byte range and nothing is walked or copied
// but the piece itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/value.h"

namespace tovu::runtime {

// `substr(t, start, length)` of an all-ASCII text `t` and numbers, as the
// built-in cuts it (a negative or NaN start or length counts as 0, a start
// past the end gives the empty text, the end saturates), into `out`. False,
// with nothing done, when `t` is no ASCII text or either bound no number:
// the built-in then takes the call as it is.
[[gnu::always_inline]] inline bool ascii_piece(const Value& t, const Value& start, const Value* length,
                                               std::string_view& out) {
    if (!t.is_str() || !start.is_number() || (length && !length->is_number()) || !t.text_is_ascii()) return false;
    const std::string_view s = t.as_str();
    const std::uint64_t n = s.size();
    const std::uint64_t from = number_to_index(start.as_number());
    const std::uint64_t len = length ? number_to_index(length->as_number()) : (from < n ? n - from : 0);
    std::uint64_t end = from > UINT64_MAX - len ? UINT64_MAX : from + len;
    if (end > n) end = n;
    out = from >= end ? std::string_view() : s.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(end - from));
    return true;
}

// A piece written over `dst`, in the room of the text `dst` holds when it
// holds one (a loop's `c = substr(t, i, 1)` makes no new text each round).
// `dst` may be the text the piece was cut from.
inline void piece_into(std::string_view piece, Value& dst) {
    if (dst.is_str()) {
        std::string& s = dst.as_str();
        if (piece.empty()) {
            s.clear();
        } else if (piece.data() >= s.data() && piece.data() <= s.data() + s.size()) {
            // Cut from the text it replaces: the bytes move to the front.
            const std::size_t at = static_cast<std::size_t>(piece.data() - s.data()), n = piece.size();
            s.erase(0, at);
            s.resize(n);
        } else {
            s.assign(piece);
        }
    } else {
        dst = Value::str(std::string(piece));
    }
    dst.note_text_ascii(true);
}

}  // namespace tovu::runtime
