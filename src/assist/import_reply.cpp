/*
 * Turns a model's free-form answer into part numbers with role, sample and style words, or into
 * one genre. An import reply first loses its think blocks and is read as JSON; when that yields no
 * role, the same text is scanned for quoted keys, so a malformed answer can still give some parts.
 * Part numbers are not checked against a song here, and repeated ones are kept in reply order, so
 * callers must expect both.
 */
#include "assist/import_reply.h"

#include <cmath>
#include <limits>

#include "assist/reply_text.h"
#include "assist/word_match.h"
#include "platform/number_cast.h"

namespace tovu::assist {

namespace {

constexpr std::array<std::string_view, 30> kRoles{
    "drums",       "sub bass",   "rolling bass", "wobble bass", "growl bass", "acid bass",   "pluck bass",
    "supersaw lead", "synth lead", "laser lead", "vocal lead",  "pluck",      "arp",         "warm pad",
    "dark pad",    "ambient pad", "strings",     "brass",       "stab chord", "keys",        "piano",
    "organ",       "bell",       "choir",        "voice",       "riser",      "texture",     "guitar",
    "woodwind",    "hyper lead"};

constexpr std::array<std::string_view, 22> kGenres{
    "trance", "house", "deep house", "techno", "disco", "hyperpop", "witch house", "lofi",
    "ambient", "pop", "rock", "jazz", "cinematic", "synthwave", "drum and bass", "dubstep",
    "hardstyle", "chiptune", "orchestral", "folk", "trap", "hip hop"};

template <std::size_t N>
std::string join(const std::array<std::string_view, N>& words) {
    std::string out;
    for (auto w : words) {
        if (!out.empty()) out += ", ";
        out += w;
    }
    return out;
}

// Digits only (after an optional '+'), within 64 bits.
std::optional<std::uint64_t> read_unsigned(std::string_view s) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, since unsigned overflow would wrap silently. With v =
        // 1844674407370955161 the digit 5 still fits and gives the 64-bit maximum, while the digit
        // 6 lowers the limit to 1844674407370955160 and is refused.
        if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

std::optional<std::uint64_t> part_index(const json::Value* v) {
    if (v == nullptr) return std::nullopt;
    // A number that is no unsigned integer is still mapped to one: -1 becomes 0, and a fraction
    // goes through the saturating cast. Text is stricter: "3" gives 3, but "-1" gives nothing.
    if (v->is_number()) {
        if (auto u = v->as_uint64()) return *u;
        if (v->as_int64()) return 0;  // a negative integer
        return platform::saturate_u64(v->as_double());
    }
    if (v->is_string()) return read_unsigned(trim(v->as_string()));
    return std::nullopt;
}

}  // namespace

const std::array<std::string_view, 30>& import_role_words() { return kRoles; }
const std::array<std::string_view, 22>& import_genre_words() { return kGenres; }
std::string import_roles_text() { return join(kRoles); }
std::string import_genres_text() { return join(kGenres); }

std::optional<std::string_view> reply_key_text(std::string_view text, std::string_view key) {
    const std::size_t k = text.find(key);
    if (k == std::string_view::npos) return std::nullopt;
    // The search starts behind the key, so callers pass the key with its quotes. A bare word would
    // make its own closing quote count as the opening one, and the result would be the colon
    // between key and value.
    const std::size_t open = text.find('"', k + key.size());
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return text.substr(open + 1, close - open - 1);
}

ImportReply parse_import_reply(std::string_view raw) {
    const std::string cleaned = remove_think_blocks(raw);
    // text and the pieces cut from it view into cleaned, so cleaned must live until the return,
    // and results are copied into strings.
    const std::string_view text = cleaned;
    ImportReply out;
    if (auto span = bracketed(text, '{', '}')) {
        if (auto v = read_reply_json(*span)) {
            if (const json::Value* s = v->find("style"); s && s->is_string()) out.style = s->as_string();
            const json::Value* parts = v->find("parts");
            if (parts && parts->is_array()) {
                for (const auto& e : parts->items()) {
                    if (!e.is_object()) continue;
                    const auto idx = part_index(e.find("part"));
                    if (!idx) continue;
                    const json::Value* role = e.find("role");
                    // "instrument" counts only when "role" is absent; it does not replace a role
                    // of the wrong type. A sample is kept even when its part has no role.
                    if (role == nullptr) role = e.find("instrument");
                    if (role && role->is_string()) out.roles.emplace_back(*idx, role->as_string());
                    if (const json::Value* s = e.find("sample"); s && s->is_string())
                        out.samples.emplace_back(*idx, s->as_string());
                }
            }
            if (!out.roles.empty()) return out;
        }
    }
    // The closing quote keeps "parts" from matching. Each segment runs up to the next "part" key,
    // so when a reply breaks off inside the role of part 1, the entry for part 0 survives and part
    // 1, lacking a closing quote, is dropped.
    constexpr std::string_view kPart = "\"part\"";
    std::size_t pos = 0;
    for (;;) {
        const std::size_t at = text.find(kPart, pos);
        if (at == std::string_view::npos) break;
        const std::size_t seg_from = at + kPart.size();
        std::size_t seg_to = text.find(kPart, seg_from);
        if (seg_to == std::string_view::npos) seg_to = text.size();
        const std::string_view seg = text.substr(seg_from, seg_to - seg_from);
        std::optional<std::uint64_t> idx;
        const std::size_t d = seg.find_first_of("0123456789");
        if (d != std::string_view::npos) {
            std::size_t e = d;
            while (e < seg.size() && seg[e] >= '0' && seg[e] <= '9') ++e;
            idx = read_unsigned(seg.substr(d, e - d));
        }
        const auto role = reply_key_text(seg, "\"role\"");
        if (idx && role) {
            out.roles.emplace_back(*idx, std::string(*role));
            if (auto s = reply_key_text(seg, "\"sample\"")) out.samples.emplace_back(*idx, std::string(*s));
        }
        pos = seg_from;
    }
    const auto style = reply_key_text(text, "\"style\"");
    out.style = style ? std::string(*style) : std::string();
    return out;
}

std::optional<std::string_view> parse_genre_reply(std::string_view reply) {
    // Reasoning text is read with the rest: a genre named only there can win.
    const std::string low = lower(reply);
    std::string_view kept = low;
    constexpr std::string_view kKey = "\"genre\"";
    if (const std::size_t k = kept.find(kKey); k != std::string_view::npos) {
        const std::size_t from = k + kKey.size();
        const std::size_t next = kept.find(kKey, from);
        kept = kept.substr(from, next == std::string_view::npos ? std::string_view::npos : next - from);
    }
    std::optional<std::string_view> best;
    // The longest genre wins because names contain each other: "deep house" also contains "house".
    // On equal length the earlier list entry stays. The result views the literals in kGenres, not
    // the local lower-case copy.
    for (auto g : kGenres)
        if (contains(kept, g) && (!best || g.size() > best->size())) best = g;
    return best;
}

}  // namespace tovu::assist
