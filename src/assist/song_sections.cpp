/*
 * Turns loose section names and times into ordered, whole-bar sections with a kind and an energy.
 * ruler_tag_sections parses tag text into raw sections, and section_records classifies, snaps,
 * sorts and trims raw sections. The kind number is the shared key: it indexes the word and energy
 * tables, where a number above 8 reads the verse entry.
 */
#include "assist/song_sections.h"

#include <algorithm>
#include <cmath>

#include "assist/word_match.h"
#include "platform/number_cast.h"
#include "text/split.h"

namespace tovu::assist {

namespace {

bool begins_with(std::string_view s, std::string_view head) {
    return s.size() >= head.size() && s.substr(0, head.size()) == head;
}

constexpr std::string_view kKindWords[9] = {"intro", "verse",  "pre-chorus", "build", "chorus",
                                            "drop",  "break", "bridge",     "outro"};
constexpr float kDefaultEnergy[9] = {0.3f, 0.5f, 0.6f, 0.7f, 0.85f, 1.0f, 0.3f, 0.5f, 0.3f};
// Half of each default, which leaves room for a measured energy to add up to 0.5.
constexpr float kEnergyBase[9] = {0.15f, 0.25f, 0.3f, 0.35f, 0.425f, 0.5f, 0.15f, 0.25f, 0.15f};

}  // namespace

std::string section_base_name(std::string_view name) {
    std::string b = lower(trim(name));
    while (!b.empty()) {
        const char c = b.back();
        if ((c >= '0' && c <= '9') || c == ' ' || c == '#' || c == '-' || c == '_') b.pop_back();
        else break;
    }
    return b;
}

bool is_section_word(std::string_view name) {
    const std::string b = section_base_name(name);
    for (auto w : {"intro", "verse", "pre", "chorus", "hook", "refrain", "build", "drop", "break", "interlude",
                   "bridge", "outro", "coda"})
        if (begins_with(b, w)) return true;
    return false;
}

// The first matching test wins, so the order is part of the rule: "pre-chorus" must be caught
// before "chorus", and "final chorus" counts as a drop. A name that matches nothing, even an empty
// one, is a verse.
SectionKind section_kind_of_name(std::string_view name) {
    const std::string s = section_base_name(name);
    const std::string_view b = s;
    if (begins_with(b, "pre")) return 2;
    if (contains(b, "intro")) return 0;
    if (contains_any(b, {"outro", "coda", "ending"}) || b == "end") return 8;
    if (contains_any(b, {"build", "rise", "riser", "lift"})) return 3;
    if (contains_any(b, {"drop", "climax", "final"})) return 5;
    if (contains_any(b, {"chorus", "hook", "refrain"})) return 4;
    if (contains_any(b, {"break", "interlude", "instrumental"})) return 6;
    if (contains_any(b, {"bridge", "middle"})) return 7;
    return 1;
}

std::string_view section_kind_word(SectionKind k) { return kKindWords[k < 9 ? k : 1]; }
float section_default_energy(SectionKind k) { return kDefaultEnergy[k < 9 ? k : 1]; }
float section_energy_base(SectionKind k) { return kEnergyBase[k < 9 ? k : 1]; }

std::vector<RawSection> ruler_tag_sections(const std::vector<std::string>& values) {
    std::vector<RawSection> out;
    for (const auto& v : values) {
        const std::string_view value = trim(v);
        if (value.empty()) continue;
        for (auto entry : text::split(value, ';')) {
            const auto pieces = text::split(entry, ':');
            // Pieces after the third are ignored, so a name is cut at its own first colon.
            if (pieces.size() < 3) continue;
            double a = 0, b = 0;
            if (!read_decimal(trim(pieces[0]), a) || !read_decimal(trim(pieces[1]), b)) continue;
            if (!(a < b)) continue;
            out.push_back({a, b, std::string(trim(pieces[2]))});
        }
    }
    return out;
}

std::vector<ArticSection> section_records(const std::vector<RawSection>& raw,
                                          const std::vector<std::optional<double>>& energies) {
    std::vector<ArticSection> out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const auto& r = raw[i];
        if (!std::isfinite(r.start) || !std::isfinite(r.end)) continue;
        ArticSection s;
        s.name = std::string(trim(r.name));
        s.kind = section_kind_of_name(r.name);
        double e = section_default_energy(s.kind);
        // A measured 0.6 in a chorus gives 0.425 + 0.3 = 0.725. Energies are matched by position
        // in raw, so a skipped entry does not shift the rest.
        if (i < energies.size() && energies[i] && !std::isnan(*energies[i]))
            e = section_energy_base(s.kind) + std::clamp(*energies[i], 0.0, 1.0) * 0.5;
        s.energy = static_cast<float>(std::clamp(e, 0.0, 1.0));
        // Times round to the nearest multiple of 4 beats: 5.9 to 14 becomes 4 to 16. A section
        // that rounds to no length is dropped.
        s.start = std::max(std::round(r.start / 4), 0.0) * 4;
        s.end = std::round(r.end / 4) * 4;
        if (s.end > s.start) out.push_back(std::move(s));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ArticSection& a, const ArticSection& b) { return a.start < b.start; });
    // An overlapping section ends where the next begins. Of two with the same start, the earlier
    // listed one shrinks to nothing and is erased below; the stable sort is what makes that
    // outcome predictable.
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i].end > out[i + 1].start) out[i].end = out[i + 1].start;
    std::erase_if(out, [](const ArticSection& s) { return !(s.end > s.start); });
    return out;
}

}  // namespace tovu::assist
