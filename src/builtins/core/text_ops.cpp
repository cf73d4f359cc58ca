/*
 * Builds the results of the text built-ins, leaving trimming and case mapping to the text library
 * and hashing to the codec. Positions are converted from characters to byte offsets before a text
 * is cut, so a cut falls between characters.
 */
#include "builtins/core/text_ops.h"

#include "codec/hex.h"
#include "text/text_case.h"
#include "lang/utf8.h"
#include "runtime/text_piece.h"
#include "runtime/text_util.h"

namespace tovu::runtime {

namespace {


// Limit on texts the built-ins build, well below what std::string allows, so
// that absurd repeat counts fail cleanly instead of exhausting memory.
constexpr std::uint64_t kMaxTextBytes = std::uint64_t{1} << 31;


}  // namespace

std::string_view text_trim(std::string_view s) { return text::utf8_trim(s); }

std::string text_replace(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    if (from.empty()) {
        // A text has at most as many characters as bytes, so this covers every insertion: "ab"
        // with "-" needs 2 + 1 * 3 = 5 bytes for "-a-b-".
        out.reserve(s.size() + to.size() * (s.size() + 1));
        out.append(to);
        std::size_t i = 0;
        while (i < s.size()) {
            std::size_t j = i;
            lang::utf8_decode(s, j);
            out.append(s.substr(i, j - i));
            out.append(to);
            i = j;
        }
        return out;
    }
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = s.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        // The search resumes after the match, so inserted text is not searched again: replacing
        // "aa" by "b" in "aaa" gives "ba".
        pos = hit + from.size();
    }
    out.append(s.substr(pos));
    return out;
}

std::string text_substr(std::string_view s, std::uint64_t start, std::optional<std::uint64_t> length, bool ascii) {
    // With `ascii` set, the byte count stands in for the character count, so the flag must be true
    // of the whole text.
    const PieceBounds piece = piece_bounds(ascii ? s.size() : utf8_count(s), start, length ? &*length : nullptr);
    if (piece.from >= piece.end) return {};
    if (ascii)
        return std::string(
            s.substr(static_cast<std::size_t>(piece.from), static_cast<std::size_t>(piece.end - piece.from)));
    std::size_t b = utf8_offset(s, static_cast<std::size_t>(piece.from));
    std::size_t e = utf8_offset(s, static_cast<std::size_t>(piece.end));
    return std::string(s.substr(b, e - b));
}

std::uint64_t text_hash_int(std::string_view s, std::uint64_t modulus) {
    return codec::fnv1a64(s) % (modulus == 0 ? 1 : modulus);
}

std::optional<std::string> text_repeat(std::string_view s, std::uint64_t count) {
    if (s.empty() || count == 0) return std::string();
    // Dividing the limit avoids overflow in the product; a 3-byte text may repeat up to 715827882
    // times. The empty text has already returned, so the divisor is not zero.
    if (count > kMaxTextBytes / s.size()) return std::nullopt;
    if (s.size() == 1) return std::string(static_cast<std::size_t>(count), s[0]);
    std::string out;
    out.reserve(s.size() * count);
    for (std::uint64_t i = 0; i < count; ++i) out.append(s);
    return out;
}

std::string text_upper(std::string_view s) { return text::utf8_to_upper(s); }
std::string text_lower(std::string_view s) { return text::utf8_to_lower(s); }

}  // namespace tovu::runtime
