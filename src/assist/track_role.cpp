/*
 * Settles a track's role as a number from 0 to 7. Words in the description decide first, and the
 * notes count just when no word matches. note_stats computes the averages and chordiness that
 * track_role_from_words takes as arguments, and role_context_word turns the resulting number into
 * text.
 */
#include "assist/track_role.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "assist/word_match.h"
#include "seqhelp/point_list_steps.h"

namespace tovu::assist {

TrackRole track_role_from_words(std::string_view description, bool drum_kit, double average_key,
                                float chordiness, double average_length) {
    if (drum_kit) return 5;
    const std::string s = lower(description);
    const std::string_view d = s;
    // These tests match parts of words and the first hit wins, so their order is a rule: "bass
    // drum" is 5 rather than 0, and "synth bass" is 0 rather than 1.
    if (contains_any(d, {"drum", "kit", "perc", "kick", "snare", "hat", "beat", "clap", "cymbal", "tom "})) return 5;
    if (contains_any(d, {"vocal", "vox", "voice", "sing", "acapella", "lyric", "rap "})) return 4;
    if (contains_any(d, {"riser", "sweep", "uplift", "downlift", "impact", "whoosh", "noise", "fx"})) return 6;
    if (contains_any(d, {"bass", "808", "sub", "growl", "reese", "wobble"})) return 0;
    if (contains_any(d, {"pad", "string", "choir", "atmos", "drone", "ambience", "warm"})) return 2;
    if (contains_any(d, {"piano", "keys", "rhodes", "organ", "chord", "guitar", "stab"})) return 3;
    if (contains_any(d, {"lead", "melody", "hook", "pluck", "arp", "saw", "solo", "flute", "sax", "trumpet", "bell",
                         "synth"}))
        return 1;
    // Catches NaN, infinity and the average of 0 that note_stats gives for an empty list.
    if (!(std::isfinite(average_key) && average_key > 0)) return 7;
    if (average_key < 48) return 0;
    if (chordiness > 0.5f) return average_length >= 1.5 ? 2 : 3;
    return 1;
}

NoteStats note_stats(std::vector<RoleNote> notes) {
    NoteStats s;
    s.count = notes.size();
    if (notes.empty()) return s;
    double keys = 0, lengths = 0;
    for (const auto& n : notes) {
        keys += n.key;
        lengths += n.length;
    }
    s.average_key = keys / static_cast<double>(notes.size());
    s.average_length = lengths / static_cast<double>(notes.size());
    std::vector<double> onsets;
    onsets.reserve(notes.size());
    for (const auto& n : notes) onsets.push_back(n.onset);
    // Notes may arrive in any order, so their onsets are sorted before the spacing step.
    std::sort(onsets.begin(), onsets.end());
    seqhelp::times_apart(onsets, seqhelp::kWordAutomationSpacing);
    const std::size_t kept = onsets.size();
    // Compares the onsets kept with the notes. Twelve notes on six kept onsets give (1 - 0.5) * 2
    // = 1, while ten kept onsets give 0.33, below the 0.5 limit for chords.
    const double c = (1.0 - static_cast<double>(kept) / static_cast<double>(notes.size())) * 2.0;
    s.chordiness = static_cast<float>(std::clamp(c, 0.0, 1.0));
    return s;
}

std::string_view role_context_word(TrackRole role) {
    static constexpr std::string_view kWords[8] = {"bass", "lead", "pad", "keys / chords",
                                                   "vocal", "drums", "fx / riser", "part"};
    return kWords[role < 8 ? role : 7];
}

}  // namespace tovu::assist
