/*
 * Rewrites JavaScript patterns for PCRE2, compiles them under an id and runs them on UTF-8 text.
 * jsre_translate looks the flags and pattern up in the cache and, on a miss, compiles them and
 * gives out the next id; jsre_exec and jsre_group_names pass that id to expression(), which finds
 * or rebuilds the compiled code and marks it as used. They share one RegexState, whose table only
 * grows while its recency list decides which entries keep their code. Callers count positions in
 * characters and PCRE2 in bytes, so jsre_exec converts both ways.
 */
#include "builtins/core/jsre.h"

// Must stand before the include: pcre2.h uses it to map the plain pcre2_ names to the 8-bit
// library, which takes UTF-8.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <list>
#include <memory>
#include <unordered_map>

#include "lang/utf8.h"
#include "runtime/collect.h"

namespace tovu::runtime {

namespace {

struct CodeFree {
    void operator()(pcre2_code* c) const noexcept { pcre2_code_free(c); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* m) const noexcept { pcre2_match_data_free(m); }
};
struct MatchContextFree {
    void operator()(pcre2_match_context* m) const noexcept { pcre2_match_context_free(m); }
};
using CodePtr = std::unique_ptr<pcre2_code, CodeFree>;

// Every pattern that compiled keeps its id for the life of the thread, but
// only the most recently used compiled expressions are held: a program that
// builds patterns from data would otherwise keep one compiled expression per
// pattern it ever saw. An id whose expression was let go is compiled again
// from its key on its next use.
struct RegexState {
    struct Entry {
        // Points into a node of the cache map. A rehash does not move nodes and no entry is
        // erased, so the pointer holds while the table grows.
        const std::string* key = nullptr;  // the cache's own key: flags, 0x01, pattern
        // Splits the key again: flags "gi" with pattern "a+" make a key whose first 2 characters
        // are flags and whose pattern starts at 3.
        std::size_t flags_size = 0;
        CodePtr code;                       // empty once let go
        // This id's place in recent; meaningful only while code is set.
        std::list<std::size_t>::iterator use;
    };
    std::vector<Entry> table;
    std::unordered_map<std::string, std::size_t> cache;
    std::list<std::size_t> recent;  // ids holding code, most recently used first
    std::string last_error;
    std::unique_ptr<pcre2_match_context, MatchContextFree> match_context;

    RegexState() : match_context(pcre2_match_context_create(nullptr)) {
        pcre2_set_match_limit(match_context.get(), kRegexStepLimit);
    }

    // Expects an entry at id that holds no code; otherwise the id would stand in recent twice.
    void hold(std::size_t id, CodePtr code) {
        Entry& e = table[id];
        e.code = std::move(code);
        recent.push_front(id);
        e.use = recent.begin();
        // The new id is already at the front, so the one dropped from the back is another: holding
        // a 129th expression frees the one unused for longest.
        if (recent.size() > kRegexCompiledKept) {
            table[recent.back()].code.reset();
            recent.pop_back();
        }
    }
    // Splicing relinks the node without copying it, so the stored iterator stays good. The id must
    // be holding code.
    void touch(std::size_t id) { recent.splice(recent.begin(), recent, table[id].use); }
};

RegexState& jsre_state() {
    thread_local RegexState s;
    return s;
}

pcre2_code* compile_engine_pattern(const std::string& engine, int& code) {
    PCRE2_SIZE offset = 0;
    // The length is passed, so a pattern may contain a zero byte. The error offset is asked for
    // because PCRE2 requires it, and is then dropped.
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(engine.data()), engine.size(), PCRE2_UTF, &code, &offset,
                         nullptr);
}

// The compiled expression of a known id, compiled again if it was let go;
// null for an unknown id.
pcre2_code* expression(RegexState& s, std::uint64_t id) {
    if (id >= s.table.size()) return nullptr;
    RegexState::Entry& e = s.table[id];
    if (e.code) {
        s.touch(id);
        return e.code.get();
    }
    int code = 0;
    // It compiled once, so it compiles again; only a failed allocation can
    // stop it, and that reads as no match.
    const std::string_view key = *e.key;
    pcre2_code* re = compile_engine_pattern(
        jsre_engine_pattern(key.substr(e.flags_size + 1), key.substr(0, e.flags_size)), code);
    if (!re) return nullptr;
    // hold() does not resize the table, but it may free another entry's code, so a pointer from an
    // earlier call should not be kept across this one.
    s.hold(id, CodePtr(re));
    return re;
}

bool is_hex(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Escapes passed on with their backslash. Other ASCII letters that the translator does not handle
// itself lose it, so \h becomes a plain h and not PCRE2's horizontal space.
bool kept_escape(char32_t c) {
    if (c >= '0' && c <= '9') return true;
    for (char k : std::string_view("BDPSWbdfnprstwx"))
        if (c == static_cast<char32_t>(k)) return true;
    return false;
}

// Characters i .. up to the first `stop` (or the end) appended to out;
// answers the index after the stop character.
std::size_t copy_until(const std::vector<char32_t>& cs, std::size_t i, char32_t stop, std::string& out) {
    while (i < cs.size() && cs[i] != stop) lang::utf8_append(out, cs[i++]);
    return i < cs.size() ? i + 1 : i;
}

// Character count of the first `bytes` bytes of text.
std::uint64_t char_count(std::string_view text, std::size_t bytes) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): the two bytes of "é" add
    // one.
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < bytes && i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

// Other flags, such as g, are dropped here but still count in the cache key, so "gi" and "i" get
// separate ids for the same engine pattern.
std::string jsre_inline_flags(std::string_view flags) {
    std::string out;
    for (char f : {'i', 'm', 's'})
        if (flags.find(f) != std::string_view::npos) out += f;
    return out;
}

// Walks the pattern once, character by character. Escapes are handled before the class rules,
// inside and outside classes alike, so an escaped bracket neither opens nor closes a class.
std::string jsre_translate_pattern(std::string_view pattern) {
    const std::vector<char32_t> cs = collect_chars(pattern);
    const std::size_t n = cs.size();
    std::string out;
    out.reserve(pattern.size() + 8);
    bool in_class = false;
    std::size_t i = 0;
    while (i < n) {
        const char32_t c = cs[i];
        if (c == '\\') {
            // A lone backslash at the end is passed on for PCRE2 to reject, which jsre_translate
            // reports as -1.
            if (i + 1 >= n) {
                out += '\\';
                ++i;
                continue;
            }
            const char32_t d = cs[i + 1];
            i += 2;
            if (d == '/') {
                out += '/';
            } else if (d == 'c') {
                // Only the prefix is written; the control letter after it is copied by the next
                // round of the loop.
                out += "\\c";
            } else if (d == 'k') {
                if (i < n && cs[i] == '<') {
                    // \k<year> becomes (?P=year). Without a closing ">" the name runs to the end
                    // of the pattern.
                    out += "(?P=";
                    i = copy_until(cs, i + 1, '>', out);
                    out += ')';
                } else {
                    out += "\\k";
                }
            } else if (d == 'u') {
                if (i < n && cs[i] == '{') {
                    out += "\\x{";
                    i = copy_until(cs, i + 1, '}', out);
                    out += '}';
                } else if (i + 4 <= n && is_hex(cs[i]) && is_hex(cs[i + 1]) && is_hex(cs[i + 2]) && is_hex(cs[i + 3])) {
                    out += "\\x{";
                    for (std::size_t k = 0; k < 4; ++k) out += static_cast<char>(cs[i + k]);
                    out += '}';
                    i += 4;
                } else {
                    out += 'u';
                }
            } else if (d == 'v') {
                // In PCRE2 \v matches any vertical space; in JavaScript it is the single character
                // U+000B.
                out += "\\x0B";
            } else if (kept_escape(d)) {
                out += '\\';
                out += static_cast<char>(d);
            } else if (is_ascii_letter(d)) {
                out += static_cast<char>(d);
            } else {
                out += '\\';
                lang::utf8_append(out, d);
            }
            continue;
        }
        if (!in_class) {
            // JavaScript reads [] as a class that matches nothing, while PCRE2 would take the "]"
            // as its first member. A class excluding both space and non-space gives the same
            // result; [^] below becomes its opposite, matching any character including a newline.
            if (c == '[' && i + 1 < n && cs[i + 1] == ']') {
                out += "[^\\s\\S]";
                i += 2;
                continue;
            }
            if (c == '[' && i + 2 < n && cs[i + 1] == '^' && cs[i + 2] == ']') {
                out += "[\\s\\S]";
                i += 3;
                continue;
            }
            if (c == '[') in_class = true;
            lang::utf8_append(out, c);
        } else if (c == '[') {
            // Escaped so that PCRE2 does not read text such as [:alpha:] inside a class as a POSIX
            // class name.
            out += "\\[";
        } else {
            if (c == ']') in_class = false;
            lang::utf8_append(out, c);
        }
        ++i;
    }
    return out;
}

std::string jsre_engine_pattern(std::string_view pattern, std::string_view flags) {
    std::string inline_flags = jsre_inline_flags(flags);
    std::string body = jsre_translate_pattern(pattern);
    if (inline_flags.empty()) return body;
    return "(?" + inline_flags + ")" + body;
}

double jsre_translate(std::string_view pattern, std::string_view flags) {
    RegexState& s = jsre_state();
    std::string key;
    key.reserve(flags.size() + 1 + pattern.size());
    key.append(flags).append(1, '\x01').append(pattern);
    if (auto hit = s.cache.find(key); hit != s.cache.end()) return static_cast<double>(hit->second);

    int code = 0;
    pcre2_code* re = compile_engine_pattern(jsre_engine_pattern(pattern, flags), code);
    // A failure is not cached: the same bad pattern is compiled again on the next call and sets
    // the message anew.
    if (!re) {
        PCRE2_UCHAR buf[256];
        int len = pcre2_get_error_message(code, buf, sizeof buf);
        s.last_error.assign(reinterpret_cast<const char*>(buf), len > 0 ? static_cast<std::size_t>(len) : 0);
        return -1;
    }
    // Ids are table indexes counted from 0, so -1 cannot be one.
    const std::size_t id = s.table.size();
    const auto at = s.cache.emplace(std::move(key), id).first;
    // The entry must be in the table before hold() is called, as that indexes it by id.
    s.table.push_back(RegexState::Entry{&at->first, flags.size(), nullptr, {}});
    s.hold(id, CodePtr(re));
    return static_cast<double>(id);
}

std::size_t jsre_compiled_count() { return jsre_state().recent.size(); }

std::optional<std::vector<Value>> jsre_exec(std::uint64_t id, std::string_view text, std::uint64_t start) {
    RegexState& s = jsre_state();
    pcre2_code* re = expression(s, id);
    if (!re) return std::nullopt;

    std::size_t pos = 0;
    std::uint64_t walked = 0;
    // Turns the character index into a byte offset: in "éa" start 1 gives byte 2. A start equal to
    // the character count is allowed and can still find an empty match at the end.
    while (walked < start && pos < text.size()) {
        pos += lang::utf8_seq_len(static_cast<unsigned char>(text[pos]));
        ++walked;
    }
    if (walked < start) return std::nullopt;  // start is past the last character
    if (pos > text.size()) pos = text.size();

    std::unique_ptr<pcre2_match_data, MatchDataFree> md(pcre2_match_data_create_from_pattern(re, nullptr));
    // The whole text is passed with an offset, not a cut piece, so lookbehind and ^ still see what
    // comes before start.
    int rc = pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), pos, 0, md.get(),
                         s.match_context.get());
    if (rc <= 0) return std::nullopt;  // no match, or an engine error such as the step limit

    std::uint32_t captures = 0;
    pcre2_pattern_info(re, PCRE2_INFO_CAPTURECOUNT, &captures);
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
    const std::uint32_t groups = captures + 1;
    std::vector<Value> out;
    out.reserve(2 + groups);
    const std::uint64_t m_start = char_count(text, ov[0]);
    out.push_back(Value::number(static_cast<double>(m_start)));
    out.push_back(Value::number(static_cast<double>(char_count(text, ov[1]))));
    for (std::uint32_t g = 0; g < groups; ++g) {
        PCRE2_SIZE a = ov[2 * g], b = ov[2 * g + 1];
        // rc is one more than the highest group that was set, so later groups and skipped ones
        // both give -1. For (a)|(b) on "a" the answer is 0, 1, "a", "a", -1.
        if (static_cast<int>(g) >= rc || a == PCRE2_UNSET || b == PCRE2_UNSET || a > b || b > text.size()) {
            out.push_back(Value::number(-1));
        } else {
            out.push_back(Value::str(std::string(text.substr(a, b - a))));
        }
    }
    return out;
}

std::optional<std::vector<std::string>> jsre_group_names(std::uint64_t id) {
    pcre2_code* re = expression(jsre_state(), id);
    if (!re) return std::nullopt;
    std::uint32_t captures = 0, name_count = 0, entry_size = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(re, PCRE2_INFO_CAPTURECOUNT, &captures);
    pcre2_pattern_info(re, PCRE2_INFO_NAMECOUNT, &name_count);
    pcre2_pattern_info(re, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
    pcre2_pattern_info(re, PCRE2_INFO_NAMETABLE, &table);
    std::vector<std::string> names(captures + 1);
    for (std::uint32_t k = 0; k < name_count; ++k) {
        PCRE2_SPTR e = table + static_cast<std::size_t>(k) * entry_size;
        // Each table entry is the group number in two bytes, high byte first, then the name ended
        // by a zero byte. (?<y>\d+)-(\d+) gives "", "y", "".
        const std::uint32_t group = (static_cast<std::uint32_t>(e[0]) << 8) | e[1];
        if (group < names.size()) names[group] = reinterpret_cast<const char*>(e + 2);
    }
    return names;
}

// The reference is to the thread's own string: the next failed compile overwrites it, and a
// successful one does not clear it.
const std::string& jsre_last_error() { return jsre_state().last_error; }

}  // namespace tovu::runtime
