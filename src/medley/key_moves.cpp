/*
 * Reduces tonics modulo 12 and compares keys of different modes through their relative keys; the
 * functions share no state.
 */
#include "medley/key_moves.h"

#include <algorithm>
#include <array>

namespace tovu::medley {

int key_transposition(std::uint8_t phrase_tonic, bool phrase_minor, std::uint8_t tonic, bool minor) {
    int from = phrase_tonic % 12;
    // A relative major lies 3 semitones above its minor, a relative minor 9 above its major: A
    // minor onto C major gives (9 + 3) % 12 = 0, so no move.
    if (phrase_minor != minor) from = (from + (phrase_minor ? 3 : 9)) % 12;
    const int d = ((tonic % 12) - from + 12) % 12;
    // Takes the shorter way: C onto G is 7 up, returned as -5, and the tritone goes down as -6.
    return d < 6 ? d : d - 12;
}

int key_distance(std::uint8_t tonic_a, bool minor_a, std::uint8_t tonic_b, bool minor_b) {
    // Multiplying by 7 modulo 12 turns semitones into places on the circle of fifths: G gives 49 %
    // 12 = 1, one step from C.
    const int a = ((tonic_a % 12) + (minor_a ? 3 : 0)) % 12 * 7 % 12;
    const int b = ((tonic_b % 12) + (minor_b ? 3 : 0)) % 12 * 7 % 12;
    const int d = (a - b + 12) % 12;
    return std::min(d, 12 - d) + (minor_a != minor_b ? 1 : 0);
}

std::pair<std::uint8_t, bool> most_common_key(const std::vector<Phrase>& phrases) {
    std::array<std::size_t, 24> counts{};  // tonic * 2 + minor
    for (const Phrase& p : phrases) ++counts[(p.key_tonic % 12) * 2 + (p.key_minor ? 1 : 0)];
    std::size_t best = 0;
    for (std::size_t i = 1; i < counts.size(); ++i)
        if (counts[i] > counts[best]) best = i;
    return {static_cast<std::uint8_t>(best / 2), best % 2 == 1};
}

double median_phrase_tempo(const std::vector<Phrase>& phrases) {
    if (phrases.empty()) return 120.0;
    std::vector<double> t;
    for (const Phrase& p : phrases) t.push_back(p.tempo);
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

std::string spelled_key_name(std::uint8_t tonic, bool minor) {
    static constexpr const char* kSharps[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    static constexpr const char* kFlats[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    const int t = tonic % 12;
    bool flat = false;
    if (!minor) flat = t == 1 || t == 3 || t == 5 || t == 6 || t == 8 || t == 10;
    else flat = t == 0 || t == 2 || t == 3 || t == 5 || t == 7 || t == 10;
    return std::string(flat ? kFlats[t] : kSharps[t]) + (minor ? " minor" : " major");
}

}  // namespace tovu::medley
