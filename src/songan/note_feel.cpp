/*
 * Scores one section by walking its bars: the pitched notes of each bar are folded into twelve
 * pitch-class weights, from which the best fitting scale degree is chosen. The share of major
 * chords, the closing cadence, the register, the tension, the out-of-key share and the energy then
 * add up to valence. Arousal depends on the energy alone. Null part or tension lists are treated
 * as empty.
 */
#include "songan/note_feel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "songan/bar_features.h"
#include "songan/report_fill.h"

namespace tovu::songan {

SectionFeel section_feel_of_notes(const NoteFeelSetup& setup, const music::SectionStats& section) {
    static const std::vector<ReportPart> kNoParts;
    static const std::vector<double> kNoTension;
    const auto& parts = setup.parts ? *setup.parts : kNoParts;
    const auto& bar_tension = setup.bar_tension ? *setup.bar_tension : kNoTension;

    double tension = 0;
    if (section.bars > 0) {
        double sum = 0;
        for (std::uint64_t b = section.start_bar; b < section.start_bar + section.bars; ++b)
            if (b < bar_tension.size()) sum += bar_tension[static_cast<std::size_t>(b)];
        // Divided by the full bar count, so bars beyond the end of the tension list count as zero.
        // A mean tension of 0.4 takes 0.1 off the valence.
        tension = 0.25 * sum / static_cast<double>(section.bars);
    }
    const double e = section.energy / std::max(setup.largest_energy, 1e-9);
    const auto scale = key_scale(setup.mode, setup.tonic);
    // A third of four semitones is major. The extra 12 handles thirds that wrap past the octave: 2
    // - 10 = -8 becomes 4.
    auto triad_is_major = [&](std::uint32_t d) { return ((scale[(d + 2) % 7] - scale[d]) % 12 + 12) % 12 == 4; };

    double out_dur = 0, all_dur = 0, reg_dur = 0, reg_sum = 0;
    double weight_all = 0, weight_major = 0;
    std::vector<std::uint32_t> degrees;
    for (std::uint64_t b = section.start_bar; b < section.start_bar + section.bars; ++b) {
        const double bs = 4.0 * static_cast<double>(b), be = bs + 4.0;
        std::array<double, 12> pc{};
        for (const auto& part : parts) {
            if (part.role == music::kRoleDrums || part.notes.empty()) continue;
            // Bass notes weigh double in choosing the chord, but not in the out-of-key share.
            const double w = part.role == music::kRoleBass ? 2.0 : 1.0;
            const bool registers = part.role == music::kRoleLead || part.role == music::kRoleChords ||
                                   part.role == music::kRolePad;
            for (const auto& note : part.notes) {
                const double end = note.start + note.length;
                // A note crossing a bar line gives each bar only its overlap: start 3, length 2
                // puts one beat in bar 0 and one in bar 1.
                if (!(note.start < be && end > bs)) continue;
                const double d = std::min(end, be) - std::max(note.start, bs);
                const int k = note.key % 12;
                pc[k] += d * w;
                if (!pitch_class_in_key(k, setup.mode, setup.tonic)) out_dur += d;
                all_dur += d;
                if (registers) {
                    reg_dur += d;
                    reg_sum += note.key * d;
                }
            }
        }
        double sum = 0;
        for (double v : pc) sum += v;
        // Bars without pitched notes yield no degree, so the cadence below compares the last two
        // bars that do.
        if (sum <= 0) continue;
        const std::uint32_t degree = best_fitting_degree(pc, setup.mode, setup.tonic);
        degrees.push_back(degree);
        const bool edge = b == section.start_bar || b + 1 == section.start_bar + section.bars;
        // The outer bars colour the section more: four bars with major chords only at both ends
        // give 3 / 5 = 0.6.
        const double bw = edge ? 1.5 : 1.0;
        weight_all += bw;
        if (triad_is_major(degree)) weight_major += bw;
    }
    const double major = weight_all > 0 ? weight_major / weight_all : (setup.mode == 1 ? 0.3 : 0.7);
    double cadence = 0;
    if (degrees.size() >= 2) {
        // Degrees count from zero: 4 to 0 is a dominant resolving home, and ending on 4 leaves the
        // section open.
        const auto last = degrees.back(), before = degrees[degrees.size() - 2];
        if (last == 0 && before == 4)
            cadence = 0.1;
        else if (last == 4)
            cadence = -0.05;
    } else if (degrees.size() == 1 && degrees[0] == 4) {
        cadence = -0.05;
    }
    // The mean key, weighted by duration, is measured from 64: a mean of 76 adds 0.06, which is
    // also the cap in either direction.
    const double reg_term = reg_dur > 0 ? std::clamp((reg_sum / reg_dur - 64.0) / 24.0, -0.5, 0.5) * 0.12 : 0.0;
    const double out_term = all_dur > 0 ? 0.3 * out_dur / all_dur : 0.0;
    SectionFeel feel;
    const double v = cadence + (2 * major - 1) * 0.5 + reg_term - tension - out_term + 0.12 * (e - 0.5);
    // The NaN test comes first because `std::clamp` would let NaN through.
    feel.valence = static_cast<float>(std::isnan(v) ? 0.0 : std::clamp(v, -1.0, 1.0));
    const double a = 0.85 * e + 0.1;
    feel.arousal = static_cast<float>(std::isnan(a) ? 0.1 : std::clamp(a, -1.0, 1.0));
    // Follows the chords found, not the key's mode, so a section in a major key can still count as
    // minor.
    feel.minor = major < 0.5;
    return feel;
}

}  // namespace tovu::songan
