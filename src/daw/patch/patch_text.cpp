/*
 * Reads instrument patch texts into PatchText values, writes them back in one fixed form, and cuts
 * bank texts into sections. The reader goes line by line: comment cut, blanks trimmed, then the
 * line is tried as an fx line, a file line, a name line and last as a run of settings. The writer
 * uses the reader's own helpers to check that a name survives, and holds back keys that would read
 * back differently. The bank splitters gather lines until the next header and give each section to
 * the reader. No function keeps state between calls.
 */
#include "daw/patch/patch_text.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "daw/fx/effect_factory.h"
#include "json/number_text.h"
#include "text/ascii_case.h"

namespace tovu::daw {

namespace {

// Unicode white space at s[i]: its byte length, or 0.
std::size_t space_len(std::string_view s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (c < 0x80) return 0;
    // Reading past the end gives 0, which matches no continuation byte, so a multi-byte blank cut
    // off at the end of the text counts as ordinary bytes.
    auto at = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0; };
    if (c == 0xC2 && (at(i + 1) == 0x85 || at(i + 1) == 0xA0)) return 2;
    if (c == 0xE1 && at(i + 1) == 0x9A && at(i + 2) == 0x80) return 3;  // U+1680
    if (c == 0xE2 && at(i + 1) == 0x80) {
        unsigned char d = at(i + 2);
        if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;
    }
    if (c == 0xE2 && at(i + 1) == 0x81 && at(i + 2) == 0x9F) return 3;  // U+205F
    if (c == 0xE3 && at(i + 1) == 0x80 && at(i + 2) == 0x80) return 3;  // U+3000
    return 0;
}

// Length of a white-space character ending at s[end-1], or 0.
std::size_t space_len_before(std::string_view s, std::size_t end) {
    for (std::size_t n = 1; n <= 3 && n <= end; ++n) {
        // Tries starts one, two and three bytes back; the length must equal the distance, so that
        // the character ends exactly at `end`. For "a" followed by U+00A0 the one-byte try sees
        // 0xA0 and fails, and the two-byte try sees 0xC2 and matches.
        std::size_t len = space_len(s, end - n);
        if (len == n) return n;
    }
    return 0;
}

std::string_view patch_text_trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e) {
        std::size_t n = space_len(s, b);
        if (!n) break;
        b += n;
    }
    while (e > b) {
        std::size_t n = space_len_before(s.substr(0, e), e);
        if (!n) break;
        e -= n;
    }
    return s.substr(b, e - b);
}

std::vector<std::string_view> split_ws(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0, start = std::string_view::npos;
    while (i < s.size()) {
        std::size_t n = space_len(s, i);
        if (n) {
            if (start != std::string_view::npos) out.push_back(s.substr(start, i - start));
            start = std::string_view::npos;
            i += n;
        } else {
            if (start == std::string_view::npos) start = i;
            // A step of one byte may land inside a UTF-8 character, but continuation bytes match
            // no case of space_len, so no word is split there.
            ++i;
        }
    }
    if (start != std::string_view::npos) out.push_back(s.substr(start));
    return out;
}

std::string_view strip_quotes(std::string_view s) {
    while (!s.empty() && s.front() == '"') s.remove_prefix(1);
    while (!s.empty() && s.back() == '"') s.remove_suffix(1);
    return s;
}

std::string patch_text_replace_all(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, from.size(), from) == 0) {
            out += to;
            i += from.size();
        } else {
            out.push_back(s[i++]);
        }
    }
    return out;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    // A final line feed ends the last line and starts no new one: "a\nb\n" gives two lines. An
    // empty text gives one empty line.
    if (!text.empty() && text.back() == '\n') lines.pop_back();
    return lines;
}

// "name" and "file" lines: the word, optional white space, '=' and the value.
bool keyword_line(std::string_view line, std::string_view word, std::string& out) {
    // Compares exactly four bytes, so `word` must be four letters long. The '=' test below then
    // rejects longer words: "names = x" stops at the 's'.
    if (line.size() < 4 || line.substr(0, 4) != word) return false;
    std::size_t i = 4;
    while (i < line.size()) {
        std::size_t n = space_len(line, i);
        if (!n) break;
        i += n;
    }
    if (i >= line.size() || line[i] != '=') return false;
    out = std::string(strip_quotes(patch_text_trim(line.substr(i + 1))));
    return true;
}

// Values are rounded to three decimals, so 0.12345 comes back as 0.123. The words for NaN and the
// infinities are ones parse_patch_number accepts.
std::string three_decimals(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
    return buf;
}

// digits [. digits] [e [sign] digits], with digits on at least one side of the point.
bool decimal_grammar(std::string_view s) {
    std::size_t i = 0, n = s.size(), digits = 0;
    auto dig = [&](std::size_t k) { return k < n && s[k] >= '0' && s[k] <= '9'; };
    while (dig(i)) { ++i; ++digits; }
    if (i < n && s[i] == '.') {
        ++i;
        while (dig(i)) { ++i; ++digits; }
    }
    if (!digits) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        if (!dig(i)) return false;
        while (dig(i)) ++i;
    }
    return i == n;
}

// Where the comment starts: the first '#' outside double quotes, so a quoted
// name may hold one.
std::size_t comment_start(std::string_view line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == '#' && !quoted) return i;
    }
    return std::string_view::npos;
}

std::string spaces_for_underscores(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '_') c = ' ';
    return out;
}

// Names come from tracks, presets and files: a line feed, carriage return
// or other control byte in one would start a line of its own in the text
// (a forged "type =" or "fx" line), so each becomes a blank.
std::string spaces_for_controls(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return out;
}

std::string underscores_for_spaces(std::string_view s) {
    std::string out = spaces_for_controls(s);
    for (char& c : out)
        if (c == ' ') c = '_';
    return out;
}

// Effect names and keys are single words in the text. A written word whose
// spaced form is a factory name (or one of that effect's parameter names)
// reads back spaced; any other word stays as written.
std::string effect_name_from_text(std::string_view word) {
    if (word.find('_') == std::string_view::npos) return std::string(word);
    std::string spaced = spaces_for_underscores(word);
    for (std::string_view known : effect_display_names())
        if (known == spaced) return spaced;
    return std::string(word);
}

std::string effect_key_from_text(std::string_view effect, std::string_view word) {
    if (word.find('_') == std::string_view::npos) return std::string(word);
    std::string spaced = spaces_for_underscores(word);
    // Only the parameters of this effect are tried, so the same word can read back spaced for one
    // effect and unchanged for another.
    for (const ParamDefault& d : effect_default_params(effect))
        if (d.name == spaced) return spaced;
    return std::string(word);
}

// The name line holds the name between double quotes, and the reader ends a
// line at its first '#' outside quotes: a name whose own quotes would move
// that point could not come back. Such a name is written with its quotes as
// apostrophes; control bytes are blanks in every name.
std::string writable_name(std::string_view raw) {
    const std::string cleaned = spaces_for_controls(raw);
    const std::string_view name = cleaned;
    {
        // Runs the reader's own steps on the line to be written. The name `5" #2` fails: its quote
        // closes the opening one, the '#' then starts a comment and only `5` comes back, so it is
        // written as `5' #2`. A name ending in a quote fails too, because strip_quotes takes that
        // quote along with the closing one.
        const std::string line = "name = \"" + std::string(name) + "\"";
        std::string_view view = line;
        if (std::size_t hash = comment_start(view); hash != std::string_view::npos) view = view.substr(0, hash);
        std::string back;
        if (keyword_line(patch_text_trim(view), "name", back) && back == name) return std::string(name);
    }
    std::string out(name);
    for (char& c : out)
        if (c == '"') c = '\'';
    return out;
}

// Whether "key=value" reads back as that key: not when the key holds white
// space, '=' or '#', is "type" (which sets the kind), or starts a line as
// "name" or "file" (which make it that line).
bool setting_reads_back(std::string_view written_key, bool starts_line) {
    if (written_key == "type") return false;
    // Further along a line these two words are ordinary keys, because keyword_line looks only at
    // the start.
    if (starts_line && (written_key == "name" || written_key == "file")) return false;
    for (std::size_t i = 0; i < written_key.size(); ++i)
        if (written_key[i] == '=' || written_key[i] == '#' || space_len(written_key, i)) return false;
    return true;
}

// The brackets must be the line's first and last bytes, so a match has at least two bytes and
// split_named_patch_bank can take size() - 2 without wrapping.
bool is_header(std::string_view line) { return !line.empty() && line.front() == '[' && line.back() == ']'; }

}  // namespace

// On false `out` is left unchanged. The sign is taken off only for the words and the grammar
// check; json::parse_decimal gets the text with its sign.
bool parse_patch_number(std::string_view text, float& out) {
    std::string_view body = text;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    std::string low = text::ascii_lower(body);
    if (low == "inf" || low == "infinity") {
        out = negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
        return true;
    }
    if (low == "nan") {
        out = std::numeric_limits<float>::quiet_NaN();
        return true;
    }
    std::optional<double> d = json::parse_decimal(text);
    if (!d) {
        // A well-formed number too large for a double is an infinity.
        if (!decimal_grammar(body)) return false;
        // When parse_decimal gives nothing for a well-formed number, the exponent's sign picks the
        // result: "1e-400" has a '-' after the 'e' and becomes 0, while "-1e400" becomes minus
        // infinity.
        std::size_t e = body.find_first_of("eE");
        bool tiny = e != std::string_view::npos && e + 1 < body.size() && body[e + 1] == '-';
        if (tiny) out = negative ? -0.0f : 0.0f;
        else out = negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
        return true;
    }
    out = static_cast<float>(*d);
    return true;
}

PatchText parse_patch_text(std::string_view text) {
    PatchText p;
    for (std::string_view raw : split_lines(text)) {
        std::string_view line = raw;
        std::size_t hash = comment_start(line);
        if (hash != std::string_view::npos) line = line.substr(0, hash);
        line = patch_text_trim(line);
        if (line.empty()) continue;
        // The blank after "fx" is part of the test, so a setting such as fx_level=1 is not taken
        // for an effect line. A bare "fx" has lost any blank to the trim, falls through to the
        // settings and is ignored there for want of an '='.
        if (line.substr(0, 3) == "fx ") {
            std::vector<std::string_view> words = split_ws(line.substr(3));
            if (words.empty()) continue;
            PatchFx fx;
            // The name must be settled before the keys, because effect_key_from_text looks them up
            // under the factory name.
            fx.name = effect_name_from_text(words[0]);
            for (std::size_t i = 1; i < words.size(); ++i) {
                std::size_t eq = words[i].find('=');
                if (eq == std::string_view::npos) continue;
                float v;
                if (!parse_patch_number(words[i].substr(eq + 1), v)) continue;
                fx.params.emplace_back(effect_key_from_text(fx.name, words[i].substr(0, eq)), v);
            }
            p.fx.push_back(std::move(fx));
            continue;
        }
        std::string value;
        if (keyword_line(line, "file", value)) {
            p.file = std::move(value);
            continue;
        }
        if (keyword_line(line, "name", value)) {
            p.name = std::move(value);
            continue;
        }
        // These passes close up the blanks around '=' so that split_ws keeps key and value in one
        // word. "a  = 1" becomes "a =1" in the first pass and "a=1" in the third.
        std::string norm = patch_text_replace_all(line, " = ", "=");
        norm = patch_text_replace_all(norm, "= ", "=");
        norm = patch_text_replace_all(norm, " =", "=");
        for (std::string_view word : split_ws(norm)) {
            std::size_t eq = word.find('=');
            if (eq == std::string_view::npos) continue;
            std::string_view key = word.substr(0, eq);
            std::string_view val = strip_quotes(patch_text_trim(word.substr(eq + 1)));
            // The type is a single word and may share a line with settings; a later one replaces
            // an earlier one.
            if (key == "type") {
                p.type = std::string(val);
                continue;
            }
            float v;
            if (!parse_patch_number(val, v)) continue;
            std::string name(key);
            // A key holding a '.' keeps its underscores; others get spaces, so mono_low=1 sets
            // "mono low". write_patch_text makes the same distinction, and the two must change
            // together.
            if (name.find('.') == std::string::npos)
                for (char& c : name)
                    if (c == '_') c = ' ';
            p.params.emplace_back(std::move(name), v);
        }
    }
    return p;
}

std::optional<std::string> patch_fx_count_error(const PatchText& patch) {
    if (patch.fx.size() <= kPatchMaxFx) return std::nullopt;
    return "the patch has " + std::to_string(patch.fx.size()) + " effect lines; a patch may hold at most " +
           std::to_string(kPatchMaxFx) + " effects";
}

std::string_view patch_type_label(std::string_view type) {
    if (type == "nova") return "Tovu Zori";
    if (type == "cinema") return "Tovu Cinema";
    if (type == "slicer") return "Tovu Slicer";
    if (type == "drums") return "Tovu Rozuziro";
    if (type == "growl") return "Tovu Zarad";
    if (type == "voice") return "Tovu Voice";
    if (type == "razuv") return "Tovu Razuv";
    // Every other kind ends here, the default "synth" included.
    return "Tovu Rodiv E";
}

std::string write_patch_text(std::string_view type, std::string_view name,
                             const std::vector<std::pair<std::string, float>>& params,
                             const std::vector<PatchFx>& fx) {
    std::string out = "# ";
    out += patch_type_label(type);
    out += " patch \xE2\x80\x94 edit freely; load from the Instrument tab\n";
    out += "name = \"";
    out += writable_name(name);
    out += "\"\ntype = ";
    out += spaces_for_controls(type);
    out += '\n';
    std::string line;
    // Settings the text has no form for are listed in a comment rather than
    // written where they would read back as something else.
    std::string left_out;
    auto flush = [&] {
        std::size_t end = line.size();
        while (end > 0 && line[end - 1] == ' ') --end;
        out.append(line, 0, end);
        out.push_back('\n');
        line.clear();
    };
    for (const auto& [key, value] : params) {
        std::string piece = key;
        if (piece.find('.') == std::string::npos)
            for (char& c : piece)
                if (c == ' ') c = '_';
        const std::size_t key_size = piece.size();
        piece += '=';
        piece += three_decimals(value);
        piece += ' ';
        // A piece counts its closing blank: "res=0.500 " is 10 bytes, so it still joins a line of
        // 78 bytes but opens a new one after 79. A single piece above 88 bytes gets a line to
        // itself, uncut.
        const bool starts_line = line.empty() || line.size() + piece.size() > 88;
        // The test runs before the flush below and uses the predicted line start, so a held-back
        // setting does not end the current line early.
        if (!setting_reads_back(std::string_view(piece).substr(0, key_size), starts_line)) {
            // A key may hold a line feed, which would end the comment line and let the remainder
            // read as settings.
            left_out += spaces_for_controls(piece);
            continue;
        }
        if (!line.empty() && line.size() + piece.size() > 88) flush();
        line += piece;
    }
    if (!line.empty()) flush();
    if (!left_out.empty()) {
        line = "# not written, the text has no form for: " + left_out;
        flush();
    }
    for (const PatchFx& f : fx) {
        out += "fx ";
        out += underscores_for_spaces(f.name);
        for (const auto& [key, value] : f.params) {
            out += ' ';
            out += underscores_for_spaces(key);
            out += '=';
            out += three_decimals(value);
        }
        out += '\n';
    }
    return out;
}

// A section is kept when it holds at least one line, even a blank one, and text above the first
// header counts as a section too, so positions in the result depend on both. "[A]\n[B]\ntype =
// nova\n" gives a single patch, because nothing stands between the two headers.
std::vector<PatchText> split_patch_bank(std::string_view text) {
    std::vector<PatchText> bank;
    std::string collected;
    for (std::string_view line : split_lines(text)) {
        if (is_header(line)) {
            if (!collected.empty()) bank.push_back(parse_patch_text(collected));
            collected.clear();
            continue;
        }
        collected.append(line);
        collected.push_back('\n');
    }
    if (!collected.empty()) bank.push_back(parse_patch_text(collected));
    return bank;
}

// A section counts by its header here: a named one is kept even when empty, repeated names stay as
// separate entries in bank order, and text above the first header is discarded, because `name` is
// still empty when `close` first runs.
std::vector<std::pair<std::string, PatchText>> split_named_patch_bank(std::string_view text) {
    std::vector<std::pair<std::string, PatchText>> bank;
    std::string name, collected;
    auto close = [&] {
        if (!name.empty()) bank.emplace_back(name, parse_patch_text(collected));
        collected.clear();
    };
    for (std::string_view line : split_lines(text)) {
        if (is_header(line)) {
            close();
            name = std::string(line.substr(1, line.size() - 2));
            continue;
        }
        collected.append(line);
        collected.push_back('\n');
    }
    close();
    return bank;
}

}  // namespace tovu::daw
