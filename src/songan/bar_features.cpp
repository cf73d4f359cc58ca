/*
 * Measures each four-beat bar of a song from its note parts. One pass over the bars gathers
 * onsets, weights, overlaps and the tension of the sounding harmony; a second pass blends them
 * into energy, because density and drum level are scaled by the song's largest bar and need all
 * bars first. The key test serves the tension measure and is also open to other callers.
 */
#include "songan/bar_features.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace tovu::songan {

namespace {

constexpr std::array<int, 7> kMajorSteps{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinorSteps{0, 2, 3, 5, 7, 8, 10};

// Scales by the largest value, so {1, 4, 2} gives {0.25, 1, 0.5}. NaN cannot become the largest,
// and a list with nothing above 1e-12 gives zeros instead of a division by almost nothing.
std::vector<double> normalised(const std::vector<double>& v) {
    double largest = 0;
    for (double x : v)
        if (!std::isnan(x)) largest = std::max(largest, x);
    std::vector<double> out(v.size(), 0.0);
    if (largest <= 1e-12) return out;
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = std::clamp(v[i] / largest, 0.0, 1.0);
    return out;
}

}  // namespace

bool pitch_class_in_key(int pitch_class, std::uint8_t mode, std::uint8_t tonic) {
    // The second remainder lifts negative differences: pitch class 0 over tonic 9 gives -9, then
    // 3, the minor third.
    const int rel = ((pitch_class - tonic) % 12 + 12) % 12;
    const auto& steps = mode == 1 ? kMinorSteps : kMajorSteps;
    if (std::find(steps.begin(), steps.end(), rel) != steps.end()) return true;
    return mode == 1 && (rel == 9 || rel == 11);
}

BarFeatures bar_features(const std::vector<ReportPart>& parts, std::uint64_t bars, std::uint8_t mode,
                         std::uint8_t tonic) {
    BarFeatures out;
    if (bars == 0) return out;
    const std::size_t nb = static_cast<std::size_t>(bars);
    std::vector<double> weight(nb, 0), onsets(nb, 0), drum_weight(nb, 0), hits(nb, 0), pitched(nb, 0);
    std::vector<double> active(nb, 0), range(nb, 0), reg(nb, 0), velocity(nb, 0), tension(nb, 0);
    const int third = mode == 1 ? 3 : 4;
    const int triad[3] = {tonic % 12, (tonic + third) % 12, (tonic + 7) % 12};

    for (std::size_t b = 0; b < nb; ++b) {
        const double s = 4.0 * static_cast<double>(b);
        const double e = s + 4.0;
        double lead_sum = 0, lead_count = 0;
        // Out-of-range starting values; highest stays -1 when no pitched note sounds, which leaves
        // the bar's range at 0.
        int lowest = 128, highest = -1;
        std::array<double, 12> pc{};
        for (const auto& part : parts) {
            bool part_active = false;
            const bool drum = part.role == music::kRoleDrums;
            for (const auto& note : part.notes) {
                // Skips the note without ending the loop, so notes may come in any order.
                if (note.start >= e - kBarEps) continue;
                const double end = note.start + note.length;
                // The same tolerance is taken off both bar lines, so a note played a hair early
                // begins in the bar it leads into and is not counted twice.
                if (note.start >= s - kBarEps) {
                    weight[b] += note.weight;
                    onsets[b] += 1;
                    if (drum) {
                        drum_weight[b] += note.weight;
                        hits[b] += 1;
                    } else {
                        pitched[b] += 1;
                        if (part.role == music::kRoleLead) {
                            lead_sum += note.key;
                            lead_count += 1;
                        }
                    }
                }
                // Sounding is wider than beginning: a note held over from an earlier bar still
                // makes its part active, while one that ends on the bar line does not.
                if (end > s + kBarEps) {
                    part_active = true;
                    if (!drum) {
                        lowest = std::min<int>(lowest, note.key);
                        highest = std::max<int>(highest, note.key);
                        // Adds the beats the note spends inside this bar. A note at beat 3 of
                        // length 2 gives one beat to bar 0 and one to bar 1.
                        pc[note.key % 12] += std::min(end, e) - std::max(note.start, s);
                    }
                }
            }
            if (part_active) active[b] += 1;
        }
        if (highest >= 0) range[b] = highest - lowest;
        // The lead's mean key on a scale from 55 to 85, so a mean of 70 gives 0.5; bars where no
        // lead note begins keep 0.
        if (lead_count > 0) reg[b] = std::clamp((lead_sum / lead_count - 55.0) / 30.0, 0.0, 1.0);
        if (onsets[b] > 0) velocity[b] = weight[b] / onsets[b];
        double total = 0;
        for (double d : pc) total += d;
        if (total > 0) {
            double on_triad = pc[triad[0]] + pc[triad[1]] + pc[triad[2]];
            double out_of_key = 0;
            for (int k = 0; k < 12; ++k)
                if (!pitch_class_in_key(k, mode, tonic)) out_of_key += pc[k];
            double m_sum = 0, m_points = 0;
            for (int k = 0; k < 8; ++k) {
                // Eight points, from 0.25 to 3.75 beats into the bar, fall between the half-beat
                // lines where notes tend to change.
                const double point = s + 0.25 + 0.5 * k;
                std::vector<int> keys;
                for (const auto& part : parts) {
                    if (part.role == music::kRoleDrums) continue;
                    for (const auto& note : part.notes)
                        if (note.start <= point && point < note.start + note.length) keys.push_back(note.key);
                }
                std::sort(keys.begin(), keys.end());
                keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
                // Points with fewer than two different keys are left out of the mean rather than
                // counted as free of clashes.
                if (keys.size() < 2) continue;
                double pairs = 0, clash = 0;
                for (std::size_t a = 0; a < keys.size(); ++a)
                    for (std::size_t c = a + 1; c < keys.size(); ++c) {
                        pairs += 1;
                        const int d = keys[c] - keys[a];
                        // Intervals are not folded into an octave, so 13 semitones is no clash.
                        // Keys 60, 64, 67 and 71 make six pairs with one clash, the 11, giving
                        // 1/6.
                        if (d == 1 || d == 6 || d == 11) clash += 1;
                    }
                m_sum += clash / pairs;
                m_points += 1;
            }
            const double m = m_points > 0 ? m_sum / m_points : 0.0;
            // With those four keys held all through a bar of C major, a quarter of the time is off
            // the triad and none out of key: 0.05 + 0 + 0.7 / 6, about 0.17.
            tension[b] = std::clamp(0.2 * (1.0 - on_triad / total) + 0.9 * (out_of_key / total) + 0.7 * m, 0.0, 1.0);
        }
    }

    const auto density = normalised(pitched);
    const auto drum_level = normalised(drum_weight);
    std::size_t with_notes = 0;
    const ReportPart* only = nullptr;
    for (const auto& part : parts)
        if (!part.notes.empty()) {
            ++with_notes;
            only = &part;
        }
    // The pointer holds the last part with notes, so it is read only once the count is known to be
    // 1.
    const bool lone_melody = with_notes == 1 && only->role == music::kRoleLead;
    const double part_count = static_cast<double>(std::max<std::size_t>(with_notes, 1));
    std::vector<double> raw(nb, 0);
    for (std::size_t b = 0; b < nb; ++b) {
        if (lone_melody) {
            raw[b] = onsets[b] > 0 ? 0.5 * velocity[b] + 0.35 * reg[b] + 0.15 * density[b] : 0.0;
        } else {
            // The weights add up to 1.1, which does no harm because the result is scaled by its
            // largest bar below.
            raw[b] = 0.28 * density[b] + 0.17 * velocity[b] + 0.12 * std::min(1.0, range[b] / 36.0) +
                     0.2 * active[b] / part_count + 0.18 * drum_level[b] + 0.05 * tension[b] + 0.1 * reg[b];
        }
    }
    out.energy = normalised(raw);
    out.tension = std::move(tension);
    out.drums.assign(nb, 0);
    for (std::size_t b = 0; b < nb; ++b) out.drums[b] = drum_weight[b] > 0 ? 1.0 : 0.0;
    out.drum_hits = std::move(hits);
    return out;
}

}  // namespace tovu::songan
