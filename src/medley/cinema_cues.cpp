/*
 * Walks the sections in order and compares each with its neighbours to place effect cues at the
 * joins. Genres in the first list get no cues, quiet ones keep only ambience, and epic ones lose
 * sub drops and downlifters but gain one braam. Impacts are pushed before swells and whooshes,
 * because those two look at the cues so far and stay out where an impact already starts. The cues
 * are sorted by start at the end.
 */
#include "medley/cinema_cues.h"

#include <algorithm>
#include <cmath>

namespace tovu::medley {

namespace {

bool one_of(std::string_view g, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), g) != list.end();
}

std::uint8_t cue_note(int pc, int offset) { return static_cast<std::uint8_t>(std::clamp(pc + offset, 0, 127)); }

// The second modulo brings negative tonics into 0..11 too: -1 gives 11.
int pitch_class(int tonic) { return ((tonic % 12) + 12) % 12; }

}  // namespace

std::vector<CinemaCue> medley_cinema_events(const std::vector<CinemaSection>& s, const std::vector<bool>& vocal,
                                            std::string_view genre) {
    std::vector<CinemaCue> out;
    if (s.empty() || one_of(genre, {"folk", "jazz", "rock", "ballad", "country", "acoustic", "chiptune"})) return out;
    const bool quiet = one_of(genre, {"lofi", "ambient"});
    const bool epic = one_of(genre, {"cinematic", "orchestral"});
    const bool normal = !quiet && !epic;
    const bool flags = vocal.size() == s.size();
    const auto starts_near = [&](double at) {
        for (const CinemaCue& c : out)
            if ((c.name == "impact" || c.name == "swell") && std::fabs(c.start - at) <= 0.01) return true;
        return false;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const CinemaSection& cur = s[i];
        const double len = cur.end - cur.start;
        const int t = pitch_class(cur.tonic);
        if (i >= 1 && !quiet) {
            const CinemaSection& prev = s[i - 1];
            if (cur.energy >= 0.7) {
                float level = 0.0f;
                const bool after_build = prev.name == "build";
                // A build before the section outranks the energy jump, so it gives 0.95 even when
                // the energy did not rise.
                if (after_build) level = 0.95f;
                else if (cur.energy >= prev.energy + 0.3) level = 0.75f;
                if (level > 0.0f) {
                    out.push_back({"impact", cur.start, std::min(len, 4.0), level, cue_note(t, 24)});
                    if (after_build && !epic && cur.name == "drop")
                        out.push_back({"sub drop", cur.start, std::min(len, 4.0), 0.8f, cue_note(t, 48)});
                }
            }
            if (flags && !vocal[i - 1] && vocal[i] && !starts_near(cur.start)) {
                // The swell ends on the join and is no longer than the section before it, so it
                // does not reach back past that section.
                const double p = std::min(prev.end - prev.start, 2.0);
                out.push_back({"swell", cur.start - p, p, 0.65f, cue_note(t, 60)});
            }
            if (cur.source && prev.source && *cur.source != *prev.source && !starts_near(cur.start))
                out.push_back({"whoosh", cur.start - 0.5, 1.0, 0.6f, cue_note(t, 60)});
        }
        if (normal && cur.energy >= 0.8 && i + 1 < s.size() && s[i + 1].energy <= cur.energy - 0.3) {
            const CinemaSection& next = s[i + 1];
            out.push_back({"downlifter", next.start, std::min(next.end - next.start, 4.0), 0.8f,
                           cue_note(pitch_class(next.tonic), 60)});
        }
        if (((cur.name == "intro" || cur.name == "break") && len >= 4.0) || (quiet && len >= 4.0 && cur.energy < 0.5))
            out.push_back({"ambience", cur.start, len, 0.7f, cue_note(t, 36)});
    }
    if (epic && s.size() >= 2) {
        // Starting at 1 keeps the braam off the opening section; among equal peaks the later one
        // gets it.
        std::size_t best = 1;
        for (std::size_t i = 1; i < s.size(); ++i)
            if (s[i].energy >= s[best].energy) best = i;
        const CinemaSection& b = s[best];
        out.push_back({"braam", b.start, std::min(b.end - b.start, 8.0), 0.85f, cue_note(pitch_class(b.tonic), 36)});
    }
    // NaN starts go last, which keeps the comparison a valid ordering for the sort; cues with
    // equal starts stay in the order they were pushed.
    std::stable_sort(out.begin(), out.end(), [](const CinemaCue& a, const CinemaCue& b) {
        if (std::isnan(a.start)) return false;
        if (std::isnan(b.start)) return true;
        return a.start < b.start;
    });
    return out;
}

}  // namespace tovu::medley
