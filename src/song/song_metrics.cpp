/*
 * Scores a song from its plan alone. It gathers section energies, asks the part builder for a drum
 * spec in the genre's style, and scans the instrument names and the chord text. Fixed weights then
 * mix these into seven values, and a last pass brings each into 0 to 1, so a mix may overshoot
 * before that.
 */
#include "song/song_metrics.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <string>

#include "compose/part_spec.h"
#include "music/genre_tables.h"

namespace tovu::song {

std::array<double, 7> song_metrics(const music::GeneratedSong& s) {
    // Without sections these starting values make hi - lo equal -1, so the contrast value ends at
    // 0 after the last clamp.
    double hi = 0, lo = 1, mean = 0;
    if (!s.sections.empty()) {
        hi = 0;
        lo = 1;
        for (const music::SongSection& sec : s.sections) {
            const double e = std::clamp(sec.energy + s.energy_offset, 0.0, 1.0);
            hi = std::max(hi, e);
            lo = std::min(lo, e);
            mean += e;
        }
        mean /= static_cast<double>(s.sections.size());
    }
    const std::string style(music::find_genre_preset(s.genre).family);
    const music::ComposeSpec drums_spec =
        compose::build_part_spec("style=" + style, music::kRoleDrums, 4, s.mode, s.tonic, 1);
    const double P = drums_spec.density;
    bool has_drums = false, has_lead = false;
    for (const std::string& name : s.instruments) {
        const music::PartRole r = music::role_of_instrument_name(name);
        has_drums |= r == music::kRoleDrums;
        has_lead |= r == music::kRoleLead;
    }
    const double drums = has_drums ? 0.2 : 0.0;

    // Chords are split at whitespace and count as coloured with a 7, a 9, "sus" or a leading
    // accidental. "I V7 bVII IV" has two of four, a share of 0.5.
    std::size_t chords = 0, coloured = 0;
    std::size_t i = 0;
    const std::string& prog = s.progression;
    while (i < prog.size()) {
        while (i < prog.size() && std::isspace(static_cast<unsigned char>(prog[i]))) ++i;
        const std::size_t b = i;
        while (i < prog.size() && !std::isspace(static_cast<unsigned char>(prog[i]))) ++i;
        if (i == b) continue;
        const std::string_view c(prog.data() + b, i - b);
        ++chords;
        if (c.find('7') != c.npos || c.find('9') != c.npos || c.starts_with('#') || c.starts_with('b') ||
            c.find("sus") != c.npos)
            ++coloured;
    }
    // The divisor is at least 1, so an empty progression gives a share of 0.
    const double share = static_cast<double>(coloured) / static_cast<double>(std::max<std::size_t>(chords, 1));
    const double c = 0.15 + 0.2 * share + (s.chorus_progression.empty() ? 0.0 : 0.1);

    const bool hook = !s.hook_melody.empty();
    // A lead instrument or a voice lifts the base, and a voice adds 0.1 more: voice and hook
    // together give 0.75.
    double L = (has_lead || !s.voice.empty()) ? (hook ? 0.65 : 0.4) : (hook ? 0.35 : 0.1);
    if (!s.voice.empty()) L += 0.1;

    const std::string& feel = drums_spec.feel;
    const bool swung = feel == "syncopated" || feel == "offbeat" || feel == "swing";
    std::set<std::string> names;
    for (const music::SongSection& sec : s.sections) names.insert(sec.name);

    // The density term is full from a factor of 0.8 upwards. Tempo counts from 60 to 180, so 120
    // adds 0.225.
    std::array<double, 7> out{
        0.4 * hi + 0.6 * mean,
        0.35 * P * std::min(std::max(2 * s.density_factor, 0.2), 1.6) / 1.6 +
            0.45 * std::clamp((s.tempo - 60) / 120, 0.0, 1.0) + drums,
        0.1 * s.harmony.spread + 0.05 * std::abs(s.harmony.mode_bias) + 0.25 * s.harmony.variety + 0.25 * s.groove.first + c,
        0.35 * s.groove.second + L,
        (swung ? 0.3 : 0.0) + 0.6 * s.human_feel + 0.1,
        std::min(0.4 * static_cast<double>(s.sections.size()) / 10 + 0.6 * static_cast<double>(names.size()) / 6, 1.0),
        0.5 * (hi - lo) + (s.story.empty() ? 0.15 : 0.5),
    };
    // Clamping alone would let NaN through, so it is turned into 0 first.
    for (double& v : out) v = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
    return out;
}

}  // namespace tovu::song
