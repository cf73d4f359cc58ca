/*
 * Builds a section list from typed words, evens out its energies and answers from names and
 * energies what happens in each section. read_song_form gives each section a family name and a
 * starting energy; shape_section_energy can then adjust those energies in place.
 * part_plays_in_section compares them with a threshold per role, so shaping has to come before the
 * activity tables are built or they describe the old energies. Section names are compared in lower
 * case.
 */
#include "song/song_form.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "assist/word_match.h"
#include "music/genre_tables.h"
#include "seqhelp/section_plan_steps.h"

namespace tovu::song {

namespace {

// Compares whole lower-case words, so the caller lowers the text first. "pre-chorus" can match
// because is_word_byte keeps the hyphen inside a word.
bool is_form_word(std::string_view w) {
    return assist::is_one_of(w, {"pre", "hook", "drop", "intro", "verse", "break", "build", "outro", "theme", "chorus",
                                 "bridge", "climax", "refrain", "buildup", "prechorus", "breakdown", "pre-chorus",
                                 "development"});
}

// Bytes of other scripts count as letters.
bool is_word_byte(unsigned char c) { return std::isalnum(c) || c == '-' || c >= 0x80; }

// Takes one or two digits with an optional plus sign: "8", "+8" and "08" all give 8, while "0",
// "65" and "100" give nothing. The length limit also keeps n at 99 or less, so it can't overflow.
std::optional<std::uint32_t> bar_count(std::string_view w) {
    if (w.starts_with('+')) w.remove_prefix(1);
    if (w.empty() || w.size() > 2) return std::nullopt;
    std::uint32_t n = 0;
    for (char c : w) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (n < 1 || n > 64) return std::nullopt;
    return n;
}

}  // namespace

// The last return covers families not listed, which start at the level of a build.
double energy_of_family(std::string_view f) {
    if (f == "drop" || f == "climax") return 1.0;
    if (f == "chorus") return 0.88;
    if (f == "build") return 0.6;
    if (f == "verse" || f == "theme") return 0.55;
    if (f == "bridge" || f == "development") return 0.5;
    if (f == "break") return 0.35;
    if (f == "intro" || f == "outro") return 0.3;
    return 0.6;
}

std::optional<std::vector<music::SongSection>> read_song_form(std::string_view text, std::uint8_t form_kind) {
    const std::string lowered = assist::lower(text);
    std::string_view rest = lowered;
    // "structure" wins over "form:" when both occur. The offsets 9 and 5 are the lengths of those
    // words; with neither present the whole text is searched.
    if (std::size_t at = rest.find("structure"); at != std::string_view::npos) rest = rest.substr(at + 9);
    else if (std::size_t f = rest.find("form:"); f != std::string_view::npos) rest = rest.substr(f + 5);
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && !is_word_byte(static_cast<unsigned char>(rest[i]))) ++i;
        const std::size_t b = i;
        while (i < rest.size() && is_word_byte(static_cast<unsigned char>(rest[i]))) ++i;
        if (i > b) words.push_back(rest.substr(b, i - b));
    }
    // "+4" keeps its sign out of the word: a '+' before a number belongs to it.
    const std::vector<music::SongSection> defaults = music::form_of_genre_kind(form_kind, 1.0);
    std::vector<music::SongSection> out;
    // Words that name no section are passed over, so "intro 8 - verse 16" works although the lone
    // hyphen counts as a word. A count must directly follow its section name.
    for (std::size_t w = 0; w < words.size(); ++w) {
        if (!is_form_word(words[w])) continue;
        const std::string_view family = music::section_family_of_name(words[w]);
        std::uint32_t bars = 8;
        bool counted = false;
        if (w + 1 < words.size()) {
            // The separator before the next word may hold its '+'.
            const char* next = words[w + 1].data();
            // The words are views into the one lowered string, which is what makes reading the
            // byte before a word valid. The first test keeps that read from going in front of the
            // text.
            const bool plus = next > rest.data() && next[-1] == '+';
            std::string probe = plus ? "+" + std::string(words[w + 1]) : std::string(words[w + 1]);
            if (auto n = bar_count(probe)) {
                bars = *n;
                counted = true;
                // Skips the number just used, so the loop goes on with the word after it.
                ++w;
            }
        }
        // A number outside the range ends up here too: "verse 100" gets the bars of the genre
        // form's first section of that family, or 8 if the form has none.
        if (!counted) {
            for (const music::SongSection& d : defaults)
                if (d.name == family) {
                    bars = d.bars;
                    break;
                }
        }
        // A default of zero bars is raised to one, so no section comes out empty.
        out.push_back({std::string(family), energy_of_family(family), bars == 0 ? 1u : bars});
    }
    if (out.size() < 3) return std::nullopt;
    return out;
}

std::size_t shape_section_energy(std::vector<music::SongSection>& sections) {
    using assist::is_one_of;
    std::size_t changed = 0;
    for (std::size_t i = 1; i < sections.size(); ++i) {
        const double a = sections[i - 1].energy;
        const double e = sections[i].energy;
        const std::string& n = sections[i].name;
        double r = e;
        // Sections whose purpose is a jump keep it: choruses and builds may rise freely, breaks
        // and the like may fall freely.
        const bool may_rise = music::is_chorus_name(n) || is_one_of(n, {"rise", "build", "buildup"});
        const bool may_fall = is_one_of(n, {"break", "intro", "outro", "bridge", "breakdown", "development"});
        if (e - a > 0.35 && !may_rise) r = a + 0.35;
        if (a - e > 0.45 && !may_fall) r = a - 0.45;
        if (std::fabs(r - e) > 1e-9) {
            sections[i].energy = std::clamp(r, 0.05, 1.0);
            ++changed;
        }
    }
    return changed;
}

// True answers promise that section i + 1 exists, and describe_stops relies on that. In genres of
// form 0 a pre-chorus counts as a build too.
bool section_builds_to_chorus(const music::GeneratedSong& song, std::size_t i) {
    using assist::is_one_of;
    if (i >= song.sections.size()) return false;
    const std::string& n = song.sections[i].name;
    const bool build = is_one_of(n, {"rise", "buildup", "build"}) ||
                       (music::find_genre_preset(song.genre).form == 0 && is_one_of(n, {"pre-chorus", "prechorus", "pre"}));
    return build && i + 1 < song.sections.size() && music::is_chorus_name(song.sections[i + 1].name);
}

// With the energies of energy_of_family, an intro at 0.3 lets chords in but not bass or drums,
// while a verse at 0.55 has chords, bass, arp and drums. Some names and form kinds override the
// threshold.
bool part_plays_in_section(std::string_view name, const music::SongSection& section, std::uint8_t form_kind,
                           bool vocal) {
    const std::string lowered = assist::lower(name);
    const music::PartRole role = music::role_of_instrument_name(lowered);
    const double x = section.energy;
    const std::string& s = section.name;
    switch (role) {
        case music::kRoleChords:
            return x >= 0.3;
        case music::kRoleBass:
            return x >= 0.4;
        case music::kRoleArp:
            return x >= 0.5 || (s == "intro" && form_kind == 2);
        case music::kRolePad:
            // The riser has its own rule and ignores energy. Other pads rest in the drop of form
            // kind 0, except strings.
            if (lowered == "riser") {
                if (assist::is_one_of(s, {"rise", "build", "buildup"})) return true;
                return form_kind == 0 && (music::is_chorus_name(s) || s == "intro");
            }
            return !(form_kind == 0 && s == "drop") || lowered == "strings";
        case music::kRoleDrums:
            return x >= 0.45 || (s == "verse" && form_kind == 1);
        default:
            if (lowered == "riser") return false;
            // For the remaining roles a vocal song drops the verse exception and asks for 0.8, so
            // such a part rests in a verse at 0.55 that it would otherwise play.
            if (vocal) return x >= 0.8;
            return x >= 0.62 || s == "verse";
    }
}

std::string structure_text(const std::vector<music::SongSection>& sections) {
    std::string out;
    for (const std::string& word : seqhelp::section_structure_words(sections)) {
        if (!out.empty()) out += ", ";
        out += word;
    }
    return out;
}

// Flag k belongs to sections[k], so the result has to be rebuilt when sections are added, removed
// or reordered.
std::vector<std::uint8_t> section_activity_flags(std::string_view name,
                                                 std::span<const music::SongSection> sections,
                                                 std::uint8_t form_kind, bool vocal) {
    std::vector<std::uint8_t> out;
    out.reserve(sections.size());
    for (const music::SongSection& s : sections) out.push_back(part_plays_in_section(name, s, form_kind, vocal) ? 1 : 0);
    return out;
}

// The outer index is the part and the inner one the section. Rows are equally long, and a repeated
// part name gets its own row.
std::vector<std::vector<std::uint8_t>> part_section_activity(std::span<const std::string> names,
                                                             std::span<const music::SongSection> sections,
                                                             std::uint8_t form_kind, bool vocal) {
    std::vector<std::vector<std::uint8_t>> out;
    out.reserve(names.size());
    for (const std::string& n : names) out.push_back(section_activity_flags(n, sections, form_kind, vocal));
    return out;
}

}  // namespace tovu::song
