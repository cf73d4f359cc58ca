/*
 * Answers lookups in three constant tables of styles, presets and instruments, and applies fixed
 * rules to genre, instrument and section names. Table rows come from the .inc files, and the spans
 * and pointers returned refer to them, so they stay valid for the life of the program.
 * find_genre_style, find_genre_preset and find_catalogue_instrument trim and lower-case their
 * argument. genre_preset_of_word, genre_has_drops, is_chorus_name and section_family_of_name
 * compare it as given, so their callers must pass lower case.
 */
#include "music/genre_tables.h"

#include <cmath>
#include <string>

#include "text/text_case.h"

namespace tovu::music {

namespace {

// Row order matters, since the containment search returns the first hit. Names must be lower case
// to match a lowered word.
constexpr GenreStyle kStyles[] = {
#include "music/genre_styles.inc"
};

// A row named or aliased "pop" must exist: find_genre_preset dereferences that lookup without
// testing for null.
constexpr GenrePreset kPresets[] = {
#include "music/genre_presets.inc"
};

constexpr InstrumentInfo kInstruments[] = {
#include "music/instrument_table.inc"
};

std::string lowered_trim(std::string_view word) { return text::utf8_to_lower(text::utf8_trim(word)); }

}  // namespace

std::span<const GenreStyle> genre_styles() { return kStyles; }

const GenreStyle* find_genre_style(std::string_view word) {
    const std::string w = lowered_trim(word);
    // An empty word is contained in every name and would otherwise pick the first row.
    if (w.empty()) return nullptr;
    // An exact name wins over containment: "pop", "house" and "witch house"
    // would otherwise pick an earlier row whose name contains them.
    for (const GenreStyle& s : kStyles)
        if (s.name == w) return &s;
    for (const GenreStyle& s : kStyles)
        if (s.name.find(w) != std::string_view::npos || w.find(s.name) != std::string::npos) return &s;
    return nullptr;
}

std::vector<std::string_view> genre_style_names() {
    std::vector<std::string_view> out;
    for (const GenreStyle& s : kStyles) out.push_back(s.name);
    return out;
}

std::string vocabulary_text() {
    std::string out = "styles: ";
    bool first = true;
    for (const GenreStyle& s : kStyles) {
        if (!first) out += ", ";
        first = false;
        out += s.name;
    }
    // Only the style list follows the table; these words are fixed text.
    out += ". kinds: melody, chords, bass, arp, pad. contours: arch, rise, fall, wave, flat. feels: straight, "
           "syncopated, offbeat, swing, driving, staccato, sustained. densities: sparse, medium, busy.";
    return out;
}

std::span<const GenrePreset> genre_presets() { return kPresets; }

const GenrePreset* genre_preset_of_word(std::string_view w) {
    // All names are tried before any alias, so an alias cannot hide a later row of the same name.
    for (const GenrePreset& p : kPresets)
        if (p.name == w) return &p;
    for (const GenrePreset& p : kPresets)
        for (std::string_view a : p.aliases())
            if (a == w) return &p;
    return nullptr;
}

const GenrePreset& find_genre_preset(std::string_view word) {
    if (const GenrePreset* p = genre_preset_of_word(lowered_trim(word))) return *p;
    return *genre_preset_of_word("pop");
}

std::vector<SongSection> form_of_genre_kind(std::uint8_t kind, double factor) {
    // Scales a bar count and rounds it to a multiple of four: S(8) with factor 1.3 is 10.4, which
    // becomes 12.
    auto S = [&](double n) {
        const double bars = std::round(n * factor / 4.0) * 4.0;
        // NaN, negative and small results become 4, and the cap of 4.0e9 stays below the uint32_t
        // maximum, so the cast is always defined.
        return static_cast<std::uint32_t>(std::isnan(bars) || bars <= 4.0 ? 4.0 : std::min(bars, 4.0e9));
    };
    switch (kind) {
        case 0:
            return {{"intro", 0.3, S(8)},  {"build", 0.55, S(8)}, {"drop", 1.0, S(16)}, {"break", 0.35, S(8)},
                    {"build", 0.6, S(8)},  {"drop", 1.0, S(16)},  {"outro", 0.3, S(8)}};
        case 2:
            return {{"intro", 0.2, S(8)}, {"theme", 0.45, S(16)}, {"development", 0.7, S(16)},
                    {"climax", 0.95, S(8)}, {"outro", 0.3, S(8)}};
        // Any kind other than 0 and 2 gets this form.
        default:
            return {{"intro", 0.35, S(4)}, {"verse", 0.55, S(16)}, {"chorus", 0.85, S(8)}, {"verse", 0.55, S(16)},
                    {"chorus", 0.9, S(8)}, {"bridge", 0.5, S(8)},  {"chorus", 1.0, S(8)},  {"outro", 0.3, S(4)}};
    }
}

// Only an exact listed name gives false; an unknown genre is taken to have drops.
bool genre_has_drops(std::string_view genre) {
    static constexpr std::string_view kNone[] = {"folk",    "jazz",      "rock",      "lofi",
                                                 "ballad", "ambient", "cinematic", "orchestral"};
    for (std::string_view g : kNone)
        if (g == genre) return false;
    return true;
}

std::span<const InstrumentInfo> instrument_table() { return kInstruments; }

const InstrumentInfo* find_catalogue_instrument(std::string_view name) {
    const std::string w = lowered_trim(name);
    for (const InstrumentInfo& i : kInstruments)
        if (i.name == w) return &i;
    return nullptr;
}

// The catalogue decides first. For other names the order of tests matters: one holding both "bass"
// and "lead" is a bass. Names that match nothing become chords.
PartRole role_of_instrument_name(std::string_view name) {
    if (const InstrumentInfo* i = find_catalogue_instrument(name)) return i->role;
    const std::string w = text::utf8_to_lower(name);
    if (w == "drums") return kRoleDrums;
    if (w.find("bass") != std::string::npos) return kRoleBass;
    if (w.find("lead") != std::string::npos || w == "brass" || w == "voice" || w == "woodwind") return kRoleLead;
    if (w.find("pad") != std::string::npos) return kRolePad;
    if (w == "arp" || w == "bell" || w == "pluck") return kRoleArp;
    if (w == "choir" || w == "riser" || w == "strings" || w == "texture") return kRolePad;
    return kRoleChords;
}

// "drop" and "climax" count as choruses here, though section_family_of_name keeps each as its own
// family.
bool is_chorus_name(std::string_view name) {
    return name == "hook" || name == "drop" || name == "refrain" || name == "chorus" || name == "climax";
}

std::string_view section_family_of_name(std::string_view n) {
    if (n == "pre" || n == "build" || n == "buildup" || n == "prechorus" || n == "pre-chorus") return "build";
    if (n == "hook" || n == "chorus" || n == "refrain") return "chorus";
    if (n == "break" || n == "breakdown") return "break";
    // Returns the literal and not the argument, so the result does not depend on the caller's
    // string staying alive.
    for (std::string_view same : {"drop", "intro", "outro", "theme", "bridge", "climax", "development"})
        if (n == same) return same;
    return "verse";
}

}  // namespace tovu::music
