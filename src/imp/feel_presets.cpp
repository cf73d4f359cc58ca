/*
 * Reshapes the timing, velocity and length of a track's MIDI notes after a named preset. The word
 * is looked up first, then the preset and amount are turned into per-track factors, and each clip
 * with notes is rewritten in place with those factors. Randomness comes from hashing grid position
 * and seed, not from a running generator, so the same input and seed give the same result. Notes
 * are sorted before the pass and again after it, since chord order and overlap trimming both rely
 * on that.
 */
#include "imp/feel_presets.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "imp/part_cleanup.h"
#include "text/ascii_case.h"
#include "text/text_case.h"

namespace tovu::imp {

namespace {

// An odd multiplier is one-to-one modulo 2^64, so different grid steps never collapse to the same
// hash input.
constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

// Holds no state: equal inputs give equal results. The top 53 bits times 2^-53 fit a double
// exactly and stay in [0, 1), never reaching 1.
double feel_rand(std::uint64_t x) {
    std::uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z = z ^ (z >> 31);
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

// The nearer of the 16th and triplet grid points (the triplet only when it
// is clearly nearer).
double grid_target(double t) {
    const double q4 = std::round(4.0 * t) / 4.0;
    const double q3 = std::round(3.0 * t) / 3.0;
    // At 0.34 the triplet point 0.3333 is 0.007 away and the 16th 0.25 is 0.09 away, so the
    // triplet wins; on a tie the 16th is taken.
    return std::abs(q3 - t) + 0.004 < std::abs(q4 - t) ? q3 : q4;
}

// Needs notes sorted by start. Same-key notes on the same start are passed over, and the floor on
// the length means very close repeats may still overlap slightly.
void cut_repeat_overlaps(std::vector<daw::Note>& notes) {
    for (std::size_t i = 0; i < notes.size(); ++i)
        for (std::size_t j = i + 1; j < notes.size(); ++j) {
            if (notes[j].key != notes[i].key || !(notes[j].start > notes[i].start + 1e-6)) continue;
            if (notes[i].start + notes[i].len > notes[j].start + 1e-6)
                notes[i].len = std::max(notes[j].start - notes[i].start, kMinNoteBeats);
            // In sorted order the first later repeat is the nearest, so no further one can matter.
            break;
        }
}

// Factors worked out once per track and only read while its clips are processed.
struct FeelRun {
    FeelPreset p;
    double a = 0, snap = 0, keep = 1, length_factor = 1;
    bool full = false, robotic = false, scale_lengths = false, strum = false, drums = false;
    std::uint64_t timing_seed = 0, velocity_seed = 0;
};

// The clip must hold at least one note, because the mean velocity divides by the count. That mean
// is taken up front, since velocities are overwritten during the pass.
void feel_clip(const FeelRun& r, daw::Clip& clip, FeelCounts& counts) {
    const double c = clip.start, D = clip.len;
    double mean = 0;
    for (const daw::Note& n : clip.notes) mean += n.vel;
    mean /= static_cast<double>(clip.notes.size());
    // The last allowed start, leaving room for the shortest note before the clip ends; never below
    // 0, so the clamp further down has valid bounds.
    const double latest = std::max(D - kMinNoteBeats, 0.0);
    std::stable_sort(clip.notes.begin(), clip.notes.end(), [](const daw::Note& x, const daw::Note& y) {
        if (x.start != y.start) return x.start < y.start;
        return x.key < y.key;
    });
    std::uint64_t chord = 0;
    std::optional<double> chord_start;
    for (daw::Note& n : clip.notes) {
        ++counts.notes;
        const double s = n.start;
        const double t = c + s;
        const double off = grid_target(t) - t;
        double t2 = t;
        // With snap 0.6 a note at 1.05 moves to 1.02. One exactly midway, such as 0.125, stays put
        // unless the preset quantizes fully.
        if (std::abs(off) > 1e-4 && r.p.quantize > 0 && (std::abs(off) < 0.125 || r.full)) {
            t2 = t + off * r.snap;
            ++counts.pulled;
        }
        const double gr = std::max(std::round(4.0 * t2), 0.0);
        // Converting a double too large for 64 bits is undefined, so such positions, and NaN, fall
        // back to step 0.
        const std::uint64_t g = gr < 1.8e19 ? static_cast<std::uint64_t>(gr) : 0;
        const double delta = std::abs(4.0 * t2 - gr);
        const bool kick = r.drums && (n.key == 35 || n.key == 36);
        const bool snare = r.drums && n.key >= 37 && n.key <= 40;
        // The hash uses the step and not the key, so notes sharing a step shift together and
        // chords are not smeared.
        double w = (2.0 * feel_rand((g * kGolden) ^ r.timing_seed) - 1.0) * r.p.jitter;
        // The tolerance is in 16ths, about 0.0075 beats. Odd 16ths take the full swing and the
        // off-beat eighths half; notes between steps, such as triplets, take none.
        if (delta < 0.03) {
            if (g % 2 == 1) w += r.p.swing;
            else if (g % 4 == 2) w += r.p.swing / 2.0;
        }
        if (snare) w += r.p.snare_delay;
        if (!kick) w += r.p.push;
        // Every fourth beat is an anchor: this replaces jitter, swing and delays instead of adding
        // to them. A push of -0.01 leaves -0.005 there, and a positive push leaves 0.
        if (g % 16 == 0 && delta < 0.03) w = kick ? 0.0 : std::min(r.p.push, 0.0) / 2.0;
        if (r.strum) {
            // Chords are recognised by the original starts, before any shift. For equal starts the
            // sort by key makes the delay climb from the lowest note up.
            if (chord_start && std::abs(s - *chord_start) < 0.02) {
                ++chord;
            } else {
                chord = 0;
                chord_start = s;
            }
            w += static_cast<double>(chord) * r.p.strum;
        }
        const double s2 = std::clamp(t2 + w * r.a - c, 0.0, latest);
        if (std::abs(s2 - s) > 1e-5) ++counts.moved;
        n.start = s2;

        const double z = g % 16 == 0 ? 1.0 : g % 4 == 0 ? 0.5 : g % 2 == 1 ? -0.8 : 0.0;
        // Follows the original position over 16 beats, from -0.6 at the start to 0.4 at beat 8 and
        // back.
        const double arc = std::sin(std::numbers::pi * std::clamp(std::fmod(t, 16.0) / 16.0, 0.0, 1.0)) - 0.6;
        const bool hat = r.drums && (n.key == 42 || n.key == 44 || n.key == 46 || n.key == 51);
        const double rnd = hat ? 1.5 * r.p.vel_random : r.p.vel_random;
        // The key is mixed in here, unlike in the timing hash, so notes of one chord get different
        // velocities.
        const double noise = 2.0 * feel_rand((((g << 8) | n.key) * kGolden) ^ r.velocity_seed) - 1.0;
        const double v = (n.vel - mean) * r.keep + mean + z * r.p.accent * r.a + arc * r.p.arc * r.a + rnd * noise * r.a;
        n.vel = static_cast<float>(std::clamp(v, 0.05, 1.0));

        if (!r.drums) {
            if (r.robotic) {
                // A note at 1.0 with length 0.45 ends nearest to 1.5 and becomes 0.48 long,
                // leaving a small gap before the grid point.
                const double end = grid_target(s2 + n.len);
                n.len = std::max(end - s2 - 0.02, 0.1);
            } else if (r.scale_lengths) {
                n.len = std::max(n.len * r.length_factor, kMinNoteBeats);
            }
        }
    }
    // Shifted starts may have changed the order, which the overlap cut depends on.
    std::stable_sort(clip.notes.begin(), clip.notes.end(),
                     [](const daw::Note& x, const daw::Note& y) { return x.start < y.start; });
    cut_repeat_overlaps(clip.notes);
}

}  // namespace

// Case and outer blanks are ignored. The numbers fill the preset's members by position, so
// reordering those members changes every preset. An unknown word gives the default preset, which
// the caller treats as nothing to do.
FeelPreset feel_preset(std::string_view word) {
    const std::string w = text::ascii_lower(text::utf8_trim(word));
    if (w == "tight") return {0.6, 0.002, 0, 0, 0, 1.0, 0, 0, 0.02f, 0.03f, 0.35f, 0};
    if (w == "natural") return {0.2, 0.008, 0, 0, 0, 1.0, 0.004, 0, 0.05f, 0.04f, 0, 0.05f};
    if (w == "live" || w == "live player") return {0, 0.016, 0, 0.006, 0, 1.0, 0.008, 0.35, 0.09f, 0.06f, 0, 0.08f};
    if (w == "laid back" || w == "laid-back")
        return {0.15, 0.01, 0.012, 0.02, 0.015, 1.06, 0.01, 0, 0.05f, 0.03f, 0.1f, 0};
    if (w == "pushed" || w == "pushing") return {0.2, 0.008, -0.01, 0, 0, 0.9, 0, 0, 0.05f, 0.07f, 0, 0};
    if (w == "expressive") return {0.1, 0.01, 0, 0, 0, 1.0, 0.012, 0.6, 0.07f, 0.08f, 0, 0.18f};
    if (w == "robotic") return {1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0f, 0};
    return {};
}

FeelCounts apply_feel(daw::Track& track, std::string_view word, double amount, std::uint64_t seed,
                      std::uint64_t track_index) {
    FeelRun r;
    r.p = feel_preset(word);
    // Clamp would let NaN through, so it is turned into 0, which leaves the track untouched.
    r.a = std::isnan(amount) ? 0.0 : std::clamp(amount, 0.0, 1.0);
    if (r.a == 0.0 || r.p == FeelPreset{}) return {};
    r.drums = is_drum_part(track);
    r.snap = std::min(r.a * r.p.quantize, 1.0);
    r.full = r.p.quantize >= 0.999;
    r.robotic = r.full && r.p.flatten >= 0.999;
    r.keep = 1.0 - std::min(static_cast<double>(r.p.flatten) * r.a, 1.0);
    // Blends from 1 towards the preset's scale: 0.9 at amount 0.5 gives 0.95.
    r.length_factor = (r.p.length_scale - 1.0) * r.a + 1.0;
    r.scale_lengths = std::abs(r.p.length_scale - 1.0) > 1e-6;
    r.strum = r.p.strum > 0 && !r.drums;
    r.timing_seed = seed;
    // Timing uses the plain seed, so tracks given the same seed and preset share their jitter on a
    // step, while velocity noise differs by track index.
    r.velocity_seed = (track_index * 20973u + 20973u) ^ seed;
    FeelCounts counts;
    for (daw::Clip& clip : track.clips)
        if (!clip.is_audio() && !clip.notes.empty()) feel_clip(r, clip, counts);
    return counts;
}

HumaniseResult humanise_track(daw::Track& track, std::string_view preset, double amount, std::uint64_t seed,
                              std::uint64_t track_index) {
    if (preset == "off") return {};
    const FeelCounts c = apply_feel(track, preset, amount, seed, track_index);
    if (c.notes == 0) return {};
    // Reports true once a note was processed, even with both counts at 0, because velocities may
    // have changed.
    return {true, c.moved, c.pulled};
}

// Compares the word exactly, without the trimming, case folding or aliases of the preset lookup:
// "live" gives 0.
double humanise_articulation_amount(std::string_view preset) {
    if (preset == "expressive") return 0.6;
    if (preset == "live player") return 0.35;
    return 0.0;
}

}  // namespace tovu::imp
