/*
 * Turns key/value pairs into the settings record of a composed part and writes that record back as
 * text. Parsing fills the record in layers: defaults, the caller's key and kind, the genre style,
 * the register of the kind, then the explicit fields, each layer overriding the one before. A
 * song-wide text is first reduced to one role's pairs, which then go through the same parser.
 * Fields that do not read mostly keep the value of the earlier layer. The role numbers 0 to 5
 * index several tables here, whose orders must agree.
 */
#include "compose/part_spec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "compose/number_text.h"
#include "music/compose_steps.h"
#include "music/genre_tables.h"
#include "music/keys.h"
#include "music/roman.h"
#include "platform/number_cast.h"
#include "text/ascii_case.h"
#include "text/text_case.h"

namespace tovu::compose {

namespace {

// A decimal number of a value. Infinities read and clamp to the ends of
// their ranges; NaN counts as unreadable, so that it never reaches the
// clamps and the slot arithmetic behind them.
std::optional<double> spec_number(std::string_view value) {
    std::string_view t = text::utf8_trim(value);
    // std::from_chars does not take a leading plus, so one is dropped first.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be consumed: "4x" is unreadable, not 4.
    if (ec != std::errc() || end != t.data() + t.size() || std::isnan(v)) return std::nullopt;
    return v;
}

std::optional<std::uint8_t> spec_byte(std::string_view value) {
    std::string_view t = text::utf8_trim(value);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The unsigned read refuses a minus sign, and 256 is rejected instead of wrapping to 0.
    if (ec != std::errc() || end != t.data() + t.size() || v > 255) return std::nullopt;
    return static_cast<std::uint8_t>(v);
}

// Runs through every list without stopping, so the last match wins. The pointer refers into the
// caller's lists and is valid only while they live; null means the key is absent.
const std::string* last_value(const std::vector<const SpecPairs*>& lists, std::string_view key) {
    const std::string* found = nullptr;
    for (const SpecPairs* list : lists)
        for (const auto& [k, v] : *list)
            if (k == key) found = &v;
    return found;
}

void set_register_of_kind(ComposeSpec& s) {
    // Lowest and highest key by role number: melody, chords, bass, arp, pad, drums. A bass gets 28
    // to 52.
    static constexpr std::uint8_t kLow[] = {60, 50, 28, 60, 48, 35};
    static constexpr std::uint8_t kHigh[] = {84, 74, 52, 88, 72, 52};
    const std::size_t k = s.kind < 6 ? s.kind : 0;
    s.range_low = kLow[k];
    s.range_high = kHigh[k];
}

std::optional<double> density_of_word(std::string_view word) {
    // Case is ignored, but the word must match as a whole.
    const std::string w = text::utf8_to_lower(word);
    for (std::string_view x : {"low", "slow", "sparse", "simple", "minimal"})
        if (w == x) return 0.2;
    for (std::string_view x : {"mid", "medium", "moderate"})
        if (w == x) return 0.5;
    for (std::string_view x : {"busy", "high", "dense", "active"})
        if (w == x) return 0.8;
    for (std::string_view x : {"frantic", "intense", "very busy"})
        if (w == x) return 0.95;
    return std::nullopt;
}

std::uint32_t count_field(double v, std::uint32_t cap) {
    // Zero becomes 1, so a count is at least one and at most the cap.
    return std::clamp<std::uint32_t>(platform::saturate_u32(v), 1, cap);
}

void read_register(ComposeSpec& s, std::string_view value) {
    // The key an octave under the top, but not under the bottom, serves as the new top for "low"
    // and the new bottom for "high". From 60-84 it is 72, so "low" gives 48-72 and "high" gives
    // 72-96.
    const int shifted = std::max<int>(s.range_low, s.range_high >= 12 ? s.range_high - 12 : 0);
    if (value == "low") {
        s.range_low = static_cast<std::uint8_t>(s.range_low >= 12 ? s.range_low - 12 : 0);
        s.range_high = static_cast<std::uint8_t>(shifted);
        return;
    }
    if (value == "high") {
        s.range_low = static_cast<std::uint8_t>(shifted);
        s.range_high = static_cast<std::uint8_t>(std::min(s.range_high + 12, 127));
        return;
    }
    // Anything else must read as two keys, such as "48-72". An unreadable pair, or a top less than
    // 8 keys above the bottom, leaves the register as it was.
    const std::size_t dash = value.find('-');
    if (dash == std::string_view::npos) return;
    const auto a = spec_byte(value.substr(0, dash));
    const auto b = spec_byte(value.substr(dash + 1));
    if (!a || !b || *b <= *a + 7) return;
    // For "118-127" the top becomes 120 and the bottom 113, so at least 7 keys remain between
    // them.
    s.range_high = std::min<std::uint8_t>(*b, 120);
    // The top is capped, so the bottom is kept an octave below it: every
    // written key stays a MIDI key and the register never turns over.
    s.range_low = std::min<std::uint8_t>(*a, static_cast<std::uint8_t>(s.range_high - 7));
}

}  // namespace

std::string shortest_fixed(double v) {
    // Fixed notation of a very large or very small double runs to more than 300 characters, which
    // the buffer has to hold.
    char buf[400];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

std::string two_decimals(double v) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

ComposeSpec default_compose_spec() {
    ComposeSpec s;
    // Mode 1 is minor and tonic 0 is C.
    s.key = music::MusicKey{1, 0};
    return s;
}

ComposeRng compose_rng_of_seed(std::uint64_t seed) {
    ComposeRng r;
    // Clearing the lowest bit of the product and then flipping with an odd constant makes every
    // state odd. Seed 0 gives the constant itself, so it is a usable seed too.
    r.state = ((seed * 0x9E3779B97F4A7C15ULL) & ~1ULL) ^ 0xD1B54A32D192ED03ULL;
    return r;
}

std::string_view part_role_name(PartRole role) {
    static constexpr std::string_view kNames[] = {"melody", "chords", "bass", "arp", "pad", "drums"};
    // A role out of range is named as a melody, the same fallback the register table uses.
    return role < 6 ? kNames[role] : kNames[0];
}

std::optional<PartRole> part_role_of_word(std::string_view word) {
    const std::string w = text::utf8_to_lower(text::utf8_trim(word));
    // The numbers are the positions in the name table of part_role_name, so each of its names
    // reads back as its own role.
    static constexpr std::pair<std::string_view, PartRole> kWords[] = {
        {"lead", 0},  {"tune", 0},     {"melody", 0},   {"topline", 0},   {"comp", 1},      {"keys", 1},
        {"chord", 1}, {"stabs", 1},    {"chords", 1},   {"sub", 2},       {"bass", 2},      {"bassline", 2},
        {"arp", 3},   {"pluck", 3},    {"arpeggio", 3}, {"arpeggios", 3}, {"pad", 4},       {"pads", 4},
        {"strings", 4}, {"drum", 5},   {"drums", 5},    {"groove", 5},    {"drumbeat", 5},  {"percussion", 5},
    };
    for (const auto& [name, role] : kWords)
        if (w == name) return role;
    return std::nullopt;
}

// A fraction is a part of a four-beat whole note: "1/16" is 4 * 1 / 16 = 0.25 beats. A zero
// divisor fails both readings and gives 0. Since readable values are raised to at least 0.0625, a
// result of 0 can only mean that the text was not a finite number.
double parse_rate_text(std::string_view text) {
    const std::string t = text::utf8_to_lower(text::utf8_trim(text));
    std::optional<double> beats;
    const std::size_t slash = t.find('/');
    if (slash != std::string::npos) {
        const auto a = spec_number(std::string_view(t).substr(0, slash));
        const auto b = spec_number(std::string_view(t).substr(slash + 1));
        if (a && b && *b > 0) beats = 4.0 * *a / *b;
    }
    if (!beats) beats = spec_number(t);
    if (!beats || !std::isfinite(*beats)) return 0.0;
    return std::clamp(*beats, 0.0625, 4.0);
}

std::vector<std::pair<std::uint8_t, music::ChordQuality>> prog_chords_of_text(std::string_view text,
                                                                             music::MusicKey key) {
    std::vector<std::pair<std::uint8_t, music::ChordQuality>> out;
    // Roman numerals are relative to a key, so the caller must have settled mode and tonic before
    // this call.
    for (const music::RomanChord& c : music::parse_roman_chords(text, key.mode, key.tonic))
        out.emplace_back(c.root, c.quality);
    return out;
}

SpecPairs split_spec_text(std::string_view text) { return music::parse_key_value_list(text); }

ComposeSpec parse_compose_spec(const std::vector<const SpecPairs*>& lists, std::uint8_t mode, std::uint8_t tonic,
                               PartRole kind) {
    ComposeSpec s = default_compose_spec();
    // A mode other than 1 counts as major, and the tonic is folded into one octave.
    s.key = music::MusicKey{static_cast<std::uint8_t>(mode == 1 ? 1 : 0), static_cast<std::uint8_t>(tonic % 12)};
    s.kind = kind < 6 ? kind : 0;
    const music::GenreStyle* style = nullptr;
    if (const std::string* v = last_value(lists, "style")) {
        s.style = *v;
        style = music::find_genre_style(*v);
    }
    std::optional<music::MusicKey> named;
    if (const std::string* v = last_value(lists, "key")) named = music::parse_key_name(*v);
    // A readable key name beats a mode wherever the two stand in the lists. The mode is consulted
    // when the key is absent or unreadable, and it leaves the tonic alone.
    if (named) {
        s.key = *named;
    } else if (const std::string* v = last_value(lists, "mode")) {
        s.key.mode = v->size() >= 3 && v->compare(0, 3, "min") == 0 ? 1 : 0;
    }
    // The kind is settled before the style and the register, since both depend on it. An unknown
    // word keeps the kind passed in.
    if (const std::string* v = last_value(lists, "kind"))
        if (auto r = part_role_of_word(*v)) s.kind = *r;
    // Style values are written before the explicit fields, so a density given next to a style
    // wins. Only chords and bass take a pattern from the style; other kinds start with none.
    if (style) {
        s.density = style->density;
        s.feel = std::string(style->feel);
        s.contour = std::string(style->contour);
        s.cpb = style->chords_per_bar;
        s.pattern = s.kind == 1 ? std::string(style->chords) : s.kind == 2 ? std::string(style->bass) : std::string();
    }
    // Must come before "range" is read, because "low" and "high" shift the register found here.
    set_register_of_kind(s);

    if (const std::string* v = last_value(lists, "bars")) {
        const auto n = spec_number(*v);
        // Unlike most fields, a bar count that is unreadable or below 1 becomes 1 and does not
        // keep the default.
        s.bars = n && *n >= 1 ? std::min<std::uint32_t>(platform::saturate_u32(*n), 64) : 1;
    }
    if (const std::string* v = last_value(lists, "density")) {
        // A number is tried first and a word second, so "0.8" and "busy" mean the same.
        if (const auto n = spec_number(*v))
            s.density = std::clamp(*n, 0.0, 1.0);
        else if (const auto w = density_of_word(*v))
            s.density = *w;
    }
    if (const std::string* v = last_value(lists, "contour")) s.contour = text::utf8_to_lower(*v);
    if (const std::string* v = last_value(lists, "feel")) s.feel = text::utf8_to_lower(*v);
    if (const std::string* v = last_value(lists, "pattern")) s.pattern = text::utf8_to_lower(*v);
    if (const std::string* v = last_value(lists, "cpb"))
        if (const auto n = spec_number(*v)) s.cpb = std::clamp(*n, 0.25, 4.0);
    if (const std::string* v = last_value(lists, "motif"))
        if (const auto n = spec_number(*v)) s.motif = count_field(*n, 8);
    if (const std::string* v = last_value(lists, "rate")) s.rate = parse_rate_text(*v);
    if (const std::string* v = last_value(lists, "rhythm")) s.rhythm = *v;
    if (const std::string* v = last_value(lists, "order")) s.order = text::utf8_to_lower(*v);
    if (const std::string* v = last_value(lists, "gate"))
        if (const auto n = spec_number(*v)) s.gate = std::clamp(*n, 0.05, 1.5);
    if (const std::string* v = last_value(lists, "octaves"))
        if (const auto n = spec_number(*v)) s.octaves = count_field(*n, 4);
    if (const std::string* v = last_value(lists, "swing"))
        if (const auto n = spec_number(*v)) s.swing = std::clamp(*n, 0.0, 1.0);
    if (const std::string* v = last_value(lists, "fills"))
        if (const auto n = spec_number(*v)) s.fills = std::clamp(*n, 0.0, 1.0);
    // The seed is read as a floating-point number, so "1e3" is accepted as well as "1000". Text
    // that does not read in full keeps the default seed.
    if (const std::string* v = last_value(lists, "seed")) {
        std::string_view t = text::utf8_trim(*v);
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        double d = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
        if (ec == std::errc() && end == t.data() + t.size()) s.seed = platform::saturate_u64(d);
    }
    if (const std::string* v = last_value(lists, "range")) read_register(s, *v);
    if (const std::string* v = last_value(lists, "prog")) {
        s.prog = *v;
        // The chords are worked out from the final key, which is why this comes after the key and
        // mode above.
        s.prog_chords = prog_chords_of_text(*v, s.key);
    }
    return s;
}

ComposeSpec parse_spec_text(std::string_view text, std::uint8_t mode, std::uint8_t tonic, PartRole kind) {
    const SpecPairs pairs = split_spec_text(text);
    // The pairs need to live only through this call, since the record keeps its own strings.
    return parse_compose_spec({&pairs}, mode, tonic, kind);
}

// Writes every field, empty ones included, under the names parse_compose_spec looks up. The
// register comes out in the low-high form that read_register takes. Values written with two
// decimals are rounded, so a density of 0.333 reads back as 0.33.
std::string format_spec_text(const ComposeSpec& s) {
    std::string out = "key=" + music::format_key_name(s.key);
    auto field = [&](std::string_view name, const std::string& value) {
        out += ';';
        out += name;
        out += '=';
        out += value;
    };
    field("bars", std::to_string(s.bars));
    field("kind", std::string(part_role_name(s.kind)));
    field("prog", s.prog);
    field("density", two_decimals(s.density));
    field("contour", s.contour);
    field("feel", s.feel);
    field("pattern", s.pattern);
    field("range", std::to_string(s.range_low) + "-" + std::to_string(s.range_high));
    field("seed", std::to_string(s.seed));
    field("style", s.style);
    field("cpb", shortest_fixed(s.cpb));
    field("motif", std::to_string(s.motif));
    field("rate", shortest_fixed(s.rate));
    field("rhythm", s.rhythm);
    field("order", s.order);
    field("gate", two_decimals(s.gate));
    field("octaves", std::to_string(s.octaves));
    field("swing", two_decimals(s.swing));
    field("fills", two_decimals(s.fills));
    return out;
}

std::string spec_summary(const ComposeSpec& s) {
    std::string out = music::format_key_name(s.key);
    out += " | " + std::to_string(s.bars) + " bars";
    out += " | ";
    out += part_role_name(s.kind);
    if (!s.style.empty()) out += " | " + s.style;
    if (!s.prog.empty()) out += " | " + s.prog;
    // A density of 0.65 or more reads as busy, 0.3 up to 0.65 as medium, and less as sparse.
    out += s.density >= 0.65 ? " | busy" : s.density >= 0.3 ? " | medium" : " | sparse";
    if (s.kind == music::kRoleLead) out += " | " + s.contour;
    return out;
}

SpecPairs role_spec_pairs(std::string_view text, PartRole role) {
    const SpecPairs all = split_spec_text(text);
    SpecPairs out;
    // Shared keys go first, so that the role's own pair, added later, wins in the parser:
    // "lead.style" overrides "style". Empty shared values are left out and so cannot hide a
    // default.
    for (std::string_view shared : {"key", "style", "prog", "cpb"}) {
        const std::string* last = nullptr;
        for (const auto& [k, v] : all)
            if (k == shared) last = &v;
        if (last && !last->empty()) out.emplace_back(std::string(shared), *last);
    }
    // One prefix per role number. Pads share the prefix of the chords, so one "chords.density"
    // serves both.
    static constexpr std::string_view kPrefix[] = {"lead.", "chords.", "bass.", "arp.", "chords.", "drums."};
    const std::string_view prefix = kPrefix[role < 6 ? role : 0];
    bool has_contour = false;
    for (const auto& [k, v] : all)
        if (k.size() > prefix.size() && k.compare(0, prefix.size(), prefix) == 0) {
            // "lead.density" becomes "density" for the lead. A plain "density" without a prefix
            // reaches no role.
            out.emplace_back(k.substr(prefix.size()), v);
            has_contour = has_contour || out.back().first == "contour";
        }
    // An arpeggio without a contour of its own follows the lead's, so the two parts move alike.
    if (role == music::kRoleArp && !has_contour) {
        const std::string* lead = nullptr;
        for (const auto& [k, v] : all)
            if (k == "lead.contour") lead = &v;
        if (lead) out.emplace_back("contour", *lead);
    }
    return out;
}

ComposeSpec build_part_spec(std::string_view text, PartRole role, std::uint32_t bars, std::uint8_t mode,
                            std::uint8_t tonic, std::uint64_t seed) {
    SpecPairs pairs = role_spec_pairs(text, role);
    // Kind, bars and seed are added last so that the arguments win over anything in the text, such
    // as "lead.bars". The bar count still passes through the parser's limit of 64. Mode and tonic
    // are weaker: they hold only where the text names no key or mode.
    pairs.emplace_back("kind", std::string(part_role_name(role)));
    pairs.emplace_back("bars", std::to_string(bars));
    pairs.emplace_back("seed", std::to_string(seed));
    return parse_compose_spec({&pairs}, mode, tonic, role);
}

}  // namespace tovu::compose
