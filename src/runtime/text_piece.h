// Pieces of texts cut where they lie, for the compact machine's calls of
// `substr` that need no argument list: the characters of an all-ASCII text
// are its bytes, so a piece is a byte range and nothing is walked or copied
// but the piece itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace tovu::runtime {

// The characters [from, end) `substr` cuts from a text of `n` characters
// (`length` null: to the end): a start past the end gives nothing, and the
// end saturates at the text's.
struct PieceBounds {
    std::uint64_t from = 0, end = 0;
};
inline PieceBounds piece_bounds(std::uint64_t n, std::uint64_t start, const std::uint64_t* length) {
    const std::uint64_t len = length ? *length : (start < n ? n - start : 0);
    std::uint64_t end = start > UINT64_MAX - len ? UINT64_MAX : start + len;
    if (end > n) end = n;
    return {start > end ? end : start, end};
}

// An all-ASCII text's case mapped byte by byte, in place: the full
// Unicode mappings of its characters are these.
inline void ascii_case_map(std::string& s, bool upper) {
    for (char& c : s)
        if (upper ? (c >= 'a' && c <= 'z') : (c >= 'A' && c <= 'Z')) c = static_cast<char>(c ^ 0x20);
}

// `substr(t, start, length)` of an all-ASCII text `t` and numbers, as the
// built-in cuts it (a negative or NaN start or length counts as 0, a start
// past the end gives the empty text, the end saturates), into `out`. False,
// with nothing done, when `t` is no ASCII text or either bound no number:
// the built-in then takes the call as it is.
[[gnu::always_inline]] inline bool ascii_piece(const Value& t, const Value& start, const Value* length,
                                               std::string_view& out) {
    if (!t.is_str() || !start.is_number() || (length && !length->is_number()) || !t.text_is_ascii()) return false;
    const std::string_view s = t.as_str();
    const std::uint64_t len = length ? number_to_index(length->as_number()) : 0;
    const PieceBounds b = piece_bounds(s.size(), number_to_index(start.as_number()), length ? &len : nullptr);
    out = b.from >= b.end ? std::string_view()
                          : s.substr(static_cast<std::size_t>(b.from), static_cast<std::size_t>(b.end - b.from));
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
