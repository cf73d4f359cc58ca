/*
 * Turns a model's free-form answer into rows by trying ever looser readings: the whole reply as
 * JSON, then the part in square brackets, then each top-level brace group alone. The first two go
 * through read_value_rows, which finds the list of entries, and all three end in read_reply_row,
 * which checks an entry and appends it. The set `seen` is shared by these calls, so the first
 * entry for an index wins.
 */
#include "assist/artic_reply.h"

#include <cmath>
#include <initializer_list>

#include "assist/reply_text.h"
#include "assist/word_match.h"

namespace tovu::assist {

namespace {

// The value of the first of `keys` the object has (present, whatever type).
const json::Value* first_present(const json::Value& obj, std::initializer_list<std::string_view> keys) {
    for (auto k : keys)
        if (const json::Value* v = obj.find(k)) return v;
    return nullptr;
}

void read_value_rows(const json::Value& v, std::vector<ArticReplyRow>& rows, std::unordered_set<std::uint64_t>& seen) {
    if (v.is_array()) {
        for (const auto& e : v.items()) read_reply_row(e, rows, seen);
    } else if (v.is_object()) {
        // An object may wrap the list, as in {"automation": [...]}. The first array in sorted
        // member order is taken and the rest ignored, even if it gives no rows; an object without
        // an array is read as a single entry.
        for (const auto* m : v.sorted_members()) {
            if (m->second.is_array()) {
                for (const auto& e : m->second.items()) read_reply_row(e, rows, seen);
                return;
            }
        }
        read_reply_row(v, rows, seen);
    }
}

}  // namespace

std::optional<double> reply_number(const json::Value& v) {
    if (v.is_number()) return v.as_double();
    if (!v.is_string()) return std::nullopt;
    const std::string_view s = trim(v.as_string());
    const std::size_t slash = s.find('/');
    double out = 0;
    if (slash == std::string_view::npos) {
        if (!read_decimal(s, out)) return std::nullopt;
        return out;
    }
    double a = 0, b = 0;
    // "1/4" gives 0.25; a zero divisor gives no number instead of infinity.
    if (!read_decimal(trim(s.substr(0, slash)), a) || !read_decimal(trim(s.substr(slash + 1)), b) || b == 0)
        return std::nullopt;
    return a / b;
}

void read_reply_row(const json::Value& v, std::vector<ArticReplyRow>& rows, std::unordered_set<std::uint64_t>& seen) {
    if (!v.is_object()) return;
    const json::Value* idx = first_present(v, {"p", "param", "index", "i", "id"});
    if (idx == nullptr) return;
    const auto n = reply_number(*idx);
    // The range is checked before the cast, because converting a NaN, negative or oversized double
    // to an unsigned integer is undefined. A fraction is cut off: 2.7 becomes index 2.
    if (!n || std::isnan(*n) || *n < 0 || *n >= 1000) return;
    ArticReplyRow row;
    row.index = static_cast<std::uint64_t>(*n);
    if (const json::Value* p = first_present(v, {"pattern", "pat", "shape", "articulation", "type"}))
        if (p->is_string()) row.pattern = p->as_string();
    // Only the index is required. A missing or unreadable rate, lo or hi stays unset and a missing
    // pattern stays empty, and lo and hi are neither clamped nor ordered here.
    if (const json::Value* r = first_present(v, {"rate", "beats", "period", "every"})) row.rate = reply_number(*r);
    if (const json::Value* lo = first_present(v, {"lo", "low", "min", "from"}))
        if (auto x = reply_number(*lo)) row.lo = static_cast<float>(*x);
    if (const json::Value* hi = first_present(v, {"hi", "high", "max", "to"}))
        if (auto x = reply_number(*hi)) row.hi = static_cast<float>(*x);
    if (!seen.insert(row.index).second) return;
    rows.push_back(std::move(row));
}

std::vector<ArticReplyRow> read_artic_reply(std::string_view reply) {
    // Reasoning text is not removed first: a list inside it makes the bracketed
    // candidate fail, and the brace fallback then reads every object in order.
    std::vector<ArticReplyRow> rows;
    std::unordered_set<std::uint64_t> seen;
    std::optional<std::string_view> candidates[2] = {reply, bracketed(reply, '[', ']')};
    for (const auto& c : candidates) {
        if (!c) continue;
        const auto v = read_reply_json(*c);
        if (!v) continue;
        read_value_rows(*v, rows, seen);
        // An index enters `seen` only together with its row, so a candidate without rows leaves
        // the set empty for the next try.
        if (!rows.empty()) return rows;
    }
    // Brace fallback: every complete top-level {...} read on its own.
    std::size_t depth = 0, from = 0;
    for (std::size_t i = 0; i < reply.size(); ++i) {
        const char ch = reply[i];
        if (ch == '{') {
            if (depth == 0) from = i;
            ++depth;
        } else if (ch == '}' && depth > 0) {
            // Inner braces only change the depth, so a nested object stays part of its outer one.
            // In a reply cut off inside its second entry, the first is still read and the unclosed
            // one is never tried.
            if (depth == 1) {
                if (auto v = read_reply_json(reply.substr(from, i - from + 1))) read_reply_row(*v, rows, seen);
            }
            --depth;
        }
    }
    return rows;
}

}  // namespace tovu::assist
