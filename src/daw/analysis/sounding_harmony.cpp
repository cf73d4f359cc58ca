/*
 * Narrows a note list in stages: the notes sounding at a beat, the long or low ones among them,
 * then their distinct pitch classes. Three to five classes stand as they are, while fewer or more
 * bring in a triad built on the lowest kept note. The note pointers handed between stages point
 * into the caller's vector, so they last only while it stays unchanged.
 */
#include "daw/analysis/sounding_harmony.h"

#include <algorithm>

namespace tovu::daw {

std::array<std::uint8_t, 3> diatonic_triad_of_bass(std::uint8_t mode, std::uint8_t tonic, std::uint8_t bass) {
    if (mode > 1) return {static_cast<std::uint8_t>(bass % 12), static_cast<std::uint8_t>((bass + 4) % 12),
                          static_cast<std::uint8_t>((bass + 7) % 12)};
    const int m = mode ? 1 : 0;
    // Minor lowers the third, sixth and seventh degrees by a semitone.
    const int steps[7] = {0, 2, 4 - m, 5, 7, 9 - m, 11 - m};
    std::array<std::uint8_t, 7> scale{};
    for (int i = 0; i < 7; ++i) scale[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((tonic + steps[i]) % 12);
    const std::uint8_t b = bass % 12;
    // Taking every second degree from the bass stacks thirds, wrapping past the seventh: tonic 9
    // in minor with bass 2 gives 2, 5, 9.
    for (std::size_t i = 0; i < 7; ++i)
        if (scale[i] == b) return {scale[i], scale[(i + 2) % 7], scale[(i + 4) % 7]};
    return {b, static_cast<std::uint8_t>((b + 4) % 12), static_cast<std::uint8_t>((b + 7) % 12)};
}

std::vector<const Note*> notes_sounding_at(const std::vector<Note>& notes, double beat) {
    std::vector<const Note*> out;
    // The tolerance counts a note that starts a hair after the beat and drops one that ends on it.
    for (const Note& n : notes)
        if (n.start <= beat + 1e-6 && beat + 1e-6 < n.start + n.len) out.push_back(&n);
    return out;
}

std::vector<const Note*> keep_long_or_low_notes(const std::vector<const Note*>& sounding) {
    std::vector<const Note*> kept;
    for (const Note* n : sounding)
        if (n->len >= 0.75 || n->key < 60) kept.push_back(n);
    return kept.empty() ? sounding : kept;
}

std::optional<std::vector<std::uint8_t>> harmony_pitch_classes_at(std::uint8_t mode, std::uint8_t tonic,
                                                                  const std::vector<Note>& notes, double beat) {
    const std::vector<const Note*> chosen = keep_long_or_low_notes(notes_sounding_at(notes, beat));
    if (chosen.empty()) return std::nullopt;
    std::uint8_t lowest = 127;
    std::vector<std::uint8_t> classes;
    for (const Note* n : chosen) {
        lowest = std::min(lowest, n->key);
        const auto pc = static_cast<std::uint8_t>(n->key % 12);
        if (std::find(classes.begin(), classes.end(), pc) == classes.end()) classes.push_back(pc);
    }
    if (classes.size() >= 3 && classes.size() <= 5) return classes;
    const std::array<std::uint8_t, 3> triad = diatonic_triad_of_bass(mode, tonic % 12, lowest % 12);
    std::vector<std::uint8_t> out(triad.begin(), triad.end());
    // The triad comes first and missing classes follow: in C major, 0 and 2 over a lowest 0 give
    // 0, 4, 7, 2.
    if (classes.size() < 3)
        for (std::uint8_t pc : classes)
            if (std::find(out.begin(), out.end(), pc) == out.end()) out.push_back(pc);
    return out;
}

}  // namespace tovu::daw
