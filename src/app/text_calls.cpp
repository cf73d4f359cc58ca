/*
 * Answers some text built-ins straight from pointers to their arguments. text_call_taken says
 * which ids may come this way, text_call_keeps whether the first text can itself serve as the
 * answer, and text_call_on works out a new value. The three switches differ on purpose: str,
 * to_number and split are taken, yet text_call_on gives nullopt for them.
 */
#include "app/text_calls.h"

#include <string>
#include <string_view>

#include "builtins/core/text_ops.h"
#include "runtime/text_piece.h"

namespace tovu::app {

namespace {

using runtime::BuiltinId;
using runtime::Value;

// A text made from an all-ASCII one by cutting or by an ASCII case map is
// all ASCII too: it keeps that instead of finding it out again.
Value text_from(std::string s, bool ascii) {
    Value v = Value::str(std::move(s));
    if (ascii) v.note_text_ascii(true);
    return v;
}

// The ASCII road maps a copy in place and marks the result; other texts go through text_upper or
// text_lower and get no mark here.
Value case_mapped(const Value& t, bool upper) {
    if (t.text_is_ascii()) {
        std::string s = t.as_str();
        runtime::ascii_case_map(s, upper);
        return text_from(std::move(s), true);
    }
    const std::string_view s = t.as_str();
    return Value::str(upper ? runtime::text_upper(s) : runtime::text_lower(s));
}

}  // namespace

bool text_call_taken(BuiltinId id) {
    switch (id) {
        case BuiltinId::str_lower:
        case BuiltinId::str_upper:
        case BuiltinId::trim:
        case BuiltinId::starts_with:
        case BuiltinId::ends_with:
        case BuiltinId::str_strip_prefix:
        case BuiltinId::str_replace:
        // A key or a date taken apart and put together per item:
        // `str(cents) + "/" + str(day)`, `to_number(split(date, "-")[1])`.
        case BuiltinId::str:
        case BuiltinId::to_number:
        case BuiltinId::split: return true;
        default: return false;
    }
}

// A false answer only costs the caller a copy, so doubtful cases may say false. Each case checks
// `n` before it reads `texts`.
bool text_call_keeps(BuiltinId id, const Value* const* texts, std::size_t n) {
    const auto text = [&](std::size_t i) { return std::string_view(texts[i]->as_str()); };
    switch (id) {
        case BuiltinId::str_lower:
        case BuiltinId::str_upper: {
            // A text that isn't all ASCII is not scanned, even if mapping would leave it alone.
            if (n != 1 || !texts[0]->text_is_ascii()) return false;
            // Looks for a letter the map would change: str_upper keeps "AB-1" but not "Ab-1",
            // where 'b' lies between 'a' and 'a' + 25.
            const char from = id == BuiltinId::str_upper ? 'a' : 'A';
            for (const char c : text(0))
                if (c >= from && c <= from + 25) return false;
            return true;
        }
        // Trimming only removes characters, so an equal size means an equal text.
        case BuiltinId::trim: return n == 1 && runtime::text_trim(text(0)).size() == text(0).size();
        case BuiltinId::str_strip_prefix: return n == 2 && (text(1).empty() || !text(0).starts_with(text(1)));
        // An empty search text is found at 0 in any text, so that case is left to text_replace.
        case BuiltinId::str_replace:
            return n == 3 && !text(1).empty() && text(0).find(text(1)) == std::string_view::npos;
        // A text's display is the text.
        case BuiltinId::str: return n == 1;
        default: return false;
    }
}

std::optional<Value> text_call_on(BuiltinId id, const Value* const* texts, std::size_t n) {
    const auto text = [&](std::size_t i) { return std::string_view(texts[i]->as_str()); };
    switch (id) {
        case BuiltinId::str_lower:
        case BuiltinId::str_upper:
            if (n != 1) return std::nullopt;
            return case_mapped(*texts[0], id == BuiltinId::str_upper);
        case BuiltinId::trim: {
            if (n != 1) return std::nullopt;
            return text_from(std::string(runtime::text_trim(text(0))), texts[0]->text_is_ascii());
        }
        case BuiltinId::starts_with:
            if (n != 2) return std::nullopt;
            return Value::boolean(text(0).starts_with(text(1)));
        case BuiltinId::ends_with:
            if (n != 2) return std::nullopt;
            return Value::boolean(text(0).ends_with(text(1)));
        case BuiltinId::str_strip_prefix: {
            if (n != 2) return std::nullopt;
            const std::string_view t = text(0), prefix = text(1);
            // With the text "pos cafe" and the prefix "pos " the cut is 4 and "cafe" remains;
            // without a match the cut is 0 and the whole text is copied.
            const std::size_t cut = t.starts_with(prefix) ? prefix.size() : 0;
            return text_from(std::string(t.substr(cut)), texts[0]->text_is_ascii());
        }
        case BuiltinId::str_replace:
            if (n != 3) return std::nullopt;
            // No ASCII mark is passed on, since the replacement may bring in other characters.
            return Value::str(runtime::text_replace(text(0), text(1), text(2)));
        default: return std::nullopt;
    }
}

}  // namespace tovu::app
