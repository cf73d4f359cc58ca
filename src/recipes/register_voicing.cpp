/*
 * Chooses MIDI keys for chords and single pitch classes so that they lie in a given register where
 * possible. A chord goes from quality and key to semitone offsets, then each octave of its root is
 * scored against the register and the chord before, and the winner is folded into range. No state
 * is kept: voice leading works only if the caller passes the last chord's keys back in.
 */
#include "recipes/register_voicing.h"

#include "music/theory_types.h"

#include <algorithm>
#include <cmath>

namespace tovu::recipes {

namespace {

// C++ % keeps the sign, so the second step lifts negatives: -1 stays -1, then becomes 11.
int pc(int k) { return ((k % 12) + 12) % 12; }

std::vector<int> voicing_intervals(std::string_view voicing, const ChordTones& t) {
    const int u = t.third, w = t.fifth, v = t.seventh, n = t.ninth;
    if (voicing == "single") return {0};
    if (voicing == "octave") return {0, 12};
    if (voicing == "fifth") return {0, w};
    if (voicing == "seventh") return {0, u, w, v};
    if (voicing == "spread") return {0, w, v, u + 12, w + 12};
    if (voicing == "open") return {0, w, n, u + 12};
    if (voicing == "add9") return {0, u, w, n};
    if (voicing == "sus2") return {0, 2, w, 12};
    return {0, u, w};
}

}  // namespace

std::pair<std::uint8_t, std::uint8_t> role_pitch_range(const Recipe& r) {
    const auto& reg = r.composition.register_keys;
    // Entries past the first two are ignored, and a reversed pair counts as no register.
    if (reg.size() >= 2 && reg[0] <= reg[1]) return {reg[0], reg[1]};
    const std::string& role = r.role;
    if (role == "bass") return {28, 48};
    if (role == "lead") return {60, 84};
    if (role == "chord") return {52, 79};
    if (role == "pad") return {48, 84};
    if (role == "arp") return {60, 88};
    return {48, 72};
}

// A shift is made only if it does not overshoot the far bound, so in a narrow register the key may
// stay outside. With 60..84, key 85 becomes 73; with 86..90 it stays 85.
std::uint8_t fold_into_register(int k, int low, int high) {
    while (k > high && k - 12 >= low) k -= 12;
    while (k < low && k + 12 <= high) k += 12;
    return static_cast<std::uint8_t>(std::clamp(k, 0, 127));
}

bool in_key_scale(int pitch_class, int mode, int tonic) {
    static constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
    // Any mode other than 1 is read as major; 1 is the natural minor.
    const int* steps = mode == 1 ? kMinor : kMajor;
    const int d = pc(pitch_class - tonic);
    return std::find(steps, steps + 7, d) != steps + 7;
}

ChordTones chord_tones(int root, int quality, int mode, int tonic) {
    const music::ChordQualityRow& row = music::chord_quality(quality >= 0 && quality <= 13 ? quality : 0);
    const auto* begin = row.tones.data();
    const auto* end = begin + row.tone_count;
    ChordTones t;
    t.third = row.tone_count > 1 ? row.tones[1] : 4;
    t.fifth = std::find(begin, end, 7) != end ? 7 : (row.tone_count > 2 ? row.tones[2] : 7);
    if (quality >= 6 && quality <= 12 && row.tone_count > 3) {
        t.seventh = row.tones[3];
    } else {
        // Without a seventh of its own the chord takes one from the key: in C major, root 0 finds
        // 11 in the scale and 10 not, so 11; root 7 gets 10.
        t.seventh = in_key_scale(root + 11, mode, tonic) && !in_key_scale(root + 10, mode, tonic) ? 11 : 10;
    }
    const int above = pc(root + 2 - tonic);
    // In minor the raised sixth and seventh also count as ninths. A ninth that does not fit
    // becomes 12, doubling the root, as for root 4 in C major, where 6 is no scale tone.
    t.ninth = in_key_scale(root + 2, mode, tonic) || (mode == 1 && (above == 9 || above == 11)) ? 14 : 12;
    return t;
}

std::vector<std::uint8_t> voice_chord_in_register(int root, int quality, int mode, int tonic, std::string_view voicing,
                                                  int low, int high, std::span<const std::uint8_t> previous) {
    const std::vector<int> intervals = voicing_intervals(voicing, chord_tones(root, quality, mode, tonic));
    const int span = *std::max_element(intervals.begin(), intervals.end());
    double target;
    if (!previous.empty()) {
        double sum = 0;
        for (std::uint8_t k : previous) sum += k;
        target = sum / double(previous.size());
    } else {
        // Without a chord before, aim about a third of the way up the free room. A major triad in
        // 52..79 has span 7, so 52 + 7 + 3.5 = 62.5.
        target = low + 0.35 * std::max(0, high - low - span) + 0.5 * span;
    }
    std::vector<int> best;
    long best_score = 0;
    bool found = false;
    for (int b = low - 12; b <= high; ++b) {
        if (b < 0 || pc(b) != pc(root)) continue;
        std::vector<int> keys;
        for (int i : intervals)
            if (b + i >= 0 && b + i <= 127) keys.push_back(b + i);
        long outside = 0;
        double sum = 0;
        for (int k : keys) {
            if (k < low || k > high) ++outside;
            sum += k;
        }
        const double mean = keys.empty() ? 0.0 : sum / double(keys.size());
        // One key outside costs as much as 100 semitones of distance from the target. For that
        // triad on C, root 48 scores 111, root 60 scores 1 and root 72 scores 13, so 60 wins; ties
        // keep the lower root.
        const long score = 100 * outside + std::lround(std::fabs(mean - target));
        if (!found || score < best_score) {
            best = std::move(keys);
            best_score = score;
            found = true;
        }
    }
    std::vector<std::uint8_t> out;
    for (int k : best) out.push_back(fold_into_register(k, low, high));
    std::sort(out.begin(), out.end());
    // Folding can bring two keys onto one, and unique finds duplicates only once they are sorted
    // side by side.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::uint8_t place_pitch_class(int pitch_class, int low, int high, bool lowest) {
    const int want = pc(pitch_class);
    std::vector<int> cands;
    for (int k = std::max(low, 0); k <= std::min(high, 127); ++k)
        if (pc(k) == want) cands.push_back(k);
    if (!cands.empty()) {
        if (lowest || cands.size() == 1) return static_cast<std::uint8_t>(cands.front());
        const int mid = (low + high) / 2;
        int best = cands.front();
        for (int k : cands)
            if (std::abs(k - mid) < std::abs(best - mid)) best = k;
        return static_cast<std::uint8_t>(best);
    }
    int below = -1, above = -1;
    for (int k = std::min(low - 1, 127); k >= 0; --k)
        if (pc(k) == want) {
            below = k;
            break;
        }
    for (int k = std::max(high + 1, 0); k <= 127; ++k)
        if (pc(k) == want) {
            above = k;
            break;
        }
    if (below < 0 && above < 0) return static_cast<std::uint8_t>(std::clamp(low, 0, 127));
    if (below < 0) return static_cast<std::uint8_t>(above);
    if (above < 0) return static_cast<std::uint8_t>(below);
    // No key in the register fits, so the nearer neighbour is taken, the lower one on a tie. Pitch
    // class 0 with 50..55 has 48 two below and 60 five above, giving 48.
    return static_cast<std::uint8_t>(low - below <= above - high ? below : above);
}

}  // namespace tovu::recipes
