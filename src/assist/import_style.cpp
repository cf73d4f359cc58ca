/*
 * Picks a genre by a fixed ladder of tests in which the first hit returns: words in the names,
 * then a small drumless song, then kick and hat density, then the share of acoustic programs.
 * Reordering the tests changes results, as later ones rely on earlier ones having failed.
 */
#include "assist/import_style.h"

#include <algorithm>
#include <cmath>

#include "assist/word_match.h"
#include "platform/number_cast.h"

namespace tovu::assist {

std::string guess_import_style(const ImportSong& song) {
    const double tempo = song.tempo.value_or(120.0);
    // Counts four beats to a bar, and at least one bar so that an empty song does not divide by
    // zero below.
    const double bars = std::max(song.length * 0.25, 1.0);

    std::string names;
    std::size_t drum_parts = 0, pitched = 0, acoustic = 0, kicks = 0, hats = 0;
    for (std::size_t i = 0; i < song.parts.size(); ++i) {
        const ImportPart& p = song.parts[i];
        if (i) names += ' ';
        names += p.name;
        names += ' ';
        names += p.source;
        if (!p.has_program) {
            ++drum_parts;
            for (const ImportNote& n : p.notes) {
                kicks += n.key == 35 || n.key == 36;
                hats += n.key == 42 || n.key == 44 || n.key == 46;
            }
        } else if (!p.notes.empty()) {
            ++pitched;
            // Leaves out the General MIDI basses at 32 to 39 and everything from the synth leads
            // at 80 upward.
            if (p.program < 32 || (p.program >= 40 && p.program < 80)) ++acoustic;
        }
    }
    names = lower(names);

    if (contains_any(names, {"chip", "8bit", "8-bit", "nes"})) return "chiptune";
    if (contains_any(names, {"wobble", "wub", "reese", "dubstep"})) return "dubstep";
    if (contains_any(names, {"trap", "drill"})) return "trap";
    if (contains_any(names, {"hip hop", "hiphop", "hip-hop", "boom bap", "boombap", " rap"})) return "hip hop";
    if (drum_parts == 0 && pitched <= 3) return tempo < 90 ? "ambient" : "cinematic";

    // 64 kicks in 64 beats are 4 per bar and pass; 32 kicks are 2 per bar and do not.
    const bool four_on_floor = drum_parts > 0 && static_cast<double>(kicks) / bars > 3.2;
    if (drum_parts > 0 && !four_on_floor && tempo >= 130 && tempo <= 160 && static_cast<double>(hats) / bars > 14)
        return "trap";
    if (four_on_floor) {
        // Whole BPM only, negative (and NaN) tempos as 0.
        const std::int64_t t = std::max<std::int64_t>(platform::saturate_i64(tempo), 0);
        if (t < 109) return "disco";
        if (t < 123) return "deep house";
        if (t < 133) return "house";
        if (t < 147) return "trance";
        if (t < 163) return "hardstyle";
        return "drum and bass";
    }
    // True when fewer than half are acoustic: 2 of 5 gives 4 < 5, 2 of 4 does not. With no pitched
    // part it is false.
    if (2 * acoustic < pitched) return tempo >= 160 ? "drum and bass" : tempo >= 95 ? "pop" : "lofi";
    if (contains_any(names, {"string", "orchestra", "violin", "horn", "brass"})) return "orchestral";
    return tempo < 100 ? "folk" : "rock";
}

}  // namespace tovu::assist
