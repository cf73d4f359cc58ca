/*
 * Reads the text form of an FM patch into an FmPatch. fm_patch_parse takes the text line by line:
 * comments are cut, a name line is taken whole, and other lines pass through line_tokens and
 * apply_token, which sends operator keys on to apply_operator. Tokens are applied in reading order
 * to one patch, so a later value replaces an earlier one. Only fm_patch_load_file can fail, on
 * reading the file or on its encoding.
 */
#include "sound/fm_patch.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "json/number_text.h"
#include "platform/file_read.h"
#include "text/ascii_case.h"
#include "text/ascii_trim.h"
#include "text/split.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::sound {

namespace {

// A patch text names at most this many operators: a key such as op99999999
// would otherwise build millions of them.
constexpr std::size_t kMaxPatchOperators = 256;
constexpr std::size_t kMaxPatchFileBytes = std::size_t{1} << 24;

// The fallback comes from the caller's key, not from the patch, so an unreadable value also
// overwrites one set earlier: "amp=0.5 amp=x" ends at 0.8.
float number_or(std::string_view v, float fallback) {
    const std::optional<double> d = json::parse_decimal(v);
    return d ? static_cast<float>(*d) : fallback;
}

// An unsigned decimal with an optional leading "+".
std::optional<std::uint64_t> unsigned_value(std::string_view v, std::uint64_t max) {
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Tests for overflow before multiplying. With max 4294967295 and n at 429496729, a next
        // digit of 5 passes because (max - 5) / 10 is 429496729, while 6 gives 429496728 and is
        // refused.
        if (n > (max - d) / 10) return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

// The tokens of an ordinary line: spaces around "=" dropped, then split at
// Unicode white space.
std::vector<std::string> line_tokens(std::string_view line) {
    // Joining the trimmed pieces first keeps a key and its value in one token: "op1.ratio = 2
    // amp=0.5" becomes "op1.ratio=2 amp=0.5", which then splits into two tokens.
    std::string joined;
    bool first = true;
    for (std::string_view piece : text::split(line, '=')) {
        if (!first) joined += '=';
        joined += text::utf8_trim(piece);
        first = false;
    }
    std::vector<std::string> out;
    std::string cur;
    std::size_t i = 0;
    while (i < joined.size()) {
        const std::size_t at = i;
        const char32_t c = text::utf8_decode(joined, i);
        if (text::is_unicode_space(c)) {
            if (!cur.empty()) out.push_back(std::move(cur));
            cur.clear();
        } else {
            // utf8_decode has moved i past the character, so the bytes from at to i are copied
            // whole and a multi-byte character is never split.
            cur.append(joined, at, i - at);
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

// Only the part before the dot gives the index, so digits in the rest of the key cannot change it.
// A key without a dot, such as "op3", just makes sure that the operator exists.
void apply_operator(FmPatch& p, std::string_view key, std::string_view value) {
    const std::size_t dot = key.find('.');
    const std::optional<std::size_t> index = fm_op_index_parse(key.substr(0, dot));
    if (!index || *index >= kMaxPatchOperators) return;
    // Growing fills gaps with default operators: "op3.level=1" in an empty patch also creates the
    // first two, and they sound because their target is -1. The reference op is taken only after
    // this, since resize may move the elements.
    if (p.operators.size() <= *index) p.operators.resize(*index + 1);
    if (dot == std::string_view::npos) return;
    FmOperator& op = p.operators[*index];
    const std::string_view sub = key.substr(dot + 1);
    if (sub == "ratio") op.ratio = number_or(value, 1.0f);
    else if (sub == "fixed") op.fixed = number_or(value, 0.0f);
    else if (sub == "level") op.level = number_or(value, 1.0f);
    else if (sub == "detune") op.detune = number_or(value, 0.0f);
    else if (sub == "adsr") {
        const auto a = adsr_parse(value);
        op.attack = a[0];
        op.decay = a[1];
        op.sustain = a[2];
        op.release = a[3];
    } else if (sub == "wave") op.wave = wave_parse(value);
    else if (sub == "fm") {
        const std::optional<std::size_t> t = fm_op_index_parse(value);
        // A value without a usable number, such as "out", gives -1, the output. The bound keeps
        // the index within the signed target field.
        op.target = t && *t < static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
                        ? static_cast<std::int32_t>(*t)
                        : -1;
    }
}

// Splits at the first "=", so a value may itself contain one. A token without "=" is skipped.
void apply_token(FmPatch& p, std::string_view token) {
    const std::size_t eq = token.find('=');
    if (eq == std::string_view::npos) return;
    const std::string_view key = text::utf8_trim(token.substr(0, eq));
    const std::string_view value = text::utf8_trim(token.substr(eq + 1));
    if (key == "amp") p.amp = number_or(value, 0.8f);
    else if (key == "poly") p.polyphony = std::max<std::uint64_t>(unsigned_value(value, UINT64_MAX).value_or(16), 1);
    else if (key == "gm") p.program = static_cast<std::uint32_t>(unsigned_value(value, UINT32_MAX).value_or(0));
    else if (key == "lfo.rate") p.lfo_rate = number_or(value, 5.0f);
    else if (key == "lfo.pitch") p.lfo_pitch = number_or(value, 0.0f);
    else if (key == "lfo.cutoff") p.lfo_cutoff = number_or(value, 0.0f);
    else if (key == "lfo.amp") p.lfo_amp = number_or(value, 0.0f);
    else if (key == "filter.on") p.filter_on = !(value == "0" || value == "false");
    else if (key == "filter.cutoff") {
        // Every other filter key switches the filter on as well, so "filter.on=0" holds only when
        // no such key comes after it.
        p.filter_cutoff = number_or(value, 1.0f);
        p.filter_on = true;
    } else if (key == "filter.reso") {
        p.filter_resonance = number_or(value, 0.2f);
        p.filter_on = true;
    } else if (key == "filter.env") {
        p.filter_env_amount = number_or(value, 0.0f);
        p.filter_on = true;
    } else if (key == "filter.adsr") {
        const auto a = adsr_parse(value);
        p.filter_attack = a[0];
        p.filter_decay = a[1];
        p.filter_sustain = a[2];
        p.filter_release = a[3];
        p.filter_on = true;
    } else if (key.substr(0, 2) == "op") apply_operator(p, key, value);
}

}  // namespace

std::array<float, 4> adsr_parse(std::string_view text) {
    std::array<float, 4> out{0.0f, 0.1f, 0.8f, 0.3f};
    const std::vector<std::string_view> parts = text::split(text, ',');
    // Parts beyond the fourth are ignored. "0.01,x" gives 0.01, 0, 0.8 and 0.3.
    for (std::size_t i = 0; i < parts.size() && i < 4; ++i) out[i] = number_or(text::ascii_trim(parts[i]), 0.0f);
    return out;
}

// The numbers returned must match the cases of operator_wave in the synthesizer.
std::uint8_t wave_parse(std::string_view text) {
    const std::string w = text::ascii_lower(text);
    if (w == "saw" || w == "sawtooth") return 1;
    if (w == "sq" || w == "square" || w == "pulse") return 2;
    if (w == "tri" || w == "triangle") return 3;
    if (w == "noise" || w == "white") return 4;
    return 0;
}

std::optional<std::size_t> fm_op_index_parse(std::string_view text) {
    std::uint64_t n = 0;
    bool any = false;
    for (char c : text) {
        // Characters other than digits are stepped over, not treated as an end: "op2" gives index
        // 1, and "1x2" reads as 12 and gives 11.
        if (c < '0' || c > '9') continue;
        any = true;
        const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        if (n > (UINT64_MAX - d) / 10) return std::nullopt;
        n = n * 10 + d;
    }
    if (!any || n == 0) return std::nullopt;
    return static_cast<std::size_t>(n - 1);
}

FmPatch fm_patch_parse(std::string_view text) {
    FmPatch p;
    // A new FmPatch already holds one operator. It is removed so that only operators named in the
    // text count, and one default is put back at the end if the text named none.
    p.operators.clear();
    for (std::string_view line : text::split(text, '\n')) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The comment is cut before the name is looked for, so a name cannot contain "#".
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = text::utf8_trim(line);
        if (line.empty()) continue;
        const std::size_t eq = line.find('=');
        if (line.substr(0, 4) == "name" && eq != std::string_view::npos) {
            std::string_view name = text::utf8_trim(line.substr(eq + 1));
            while (!name.empty() && name.front() == '"') name.remove_prefix(1);
            while (!name.empty() && name.back() == '"') name.remove_suffix(1);
            p.name = std::string(name);
            continue;
        }
        for (const std::string& token : line_tokens(line)) apply_token(p, token);
    }
    if (p.operators.empty()) p.operators.emplace_back();
    return p;
}

std::variant<FmPatch, std::string> fm_patch_load_file(const std::string& path) {
    platform::FileReadResult read = platform::read_regular_file(path, kMaxPatchFileBytes);
    if (!read.ok()) return *read.error;
    // Bad UTF-8 is refused for the whole file here; fm_patch_parse makes no such check itself.
    if (!text::utf8_valid(read.bytes)) return std::string("stream did not contain valid UTF-8");
    return fm_patch_parse(read.bytes);
}

}  // namespace tovu::sound
