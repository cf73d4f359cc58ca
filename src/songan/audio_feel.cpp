/*
 * Four independent judges turn measured audio into feel, swing, vocal presence and sound words.
 * They share no state and can run in any order, but need sections and a bar grid that are already
 * final. Bar lengths and downbeats are in frames, except the downbeat in seconds that the vocal
 * judge uses to cut its windows from the samples.
 */
#include "songan/audio_feel.h"

#include <algorithm>
#include <cmath>

#include "daw/vocal/pitch_track.h"
#include "songan/report_fill.h"

namespace tovu::songan {

namespace {

std::size_t round_frame(double x) { return x <= 0 ? 0 : static_cast<std::size_t>(std::llround(x)); }

}  // namespace

// Finds the best-fitting chord degree of each bar and counts how many have a major third. That
// share sets the major or minor flag and most of the valence, while energy and brightness only
// shade it.
SectionFeel section_feel_of_audio(const AudioFeelSetup& setup, const music::SectionStats& section) {
    const auto scale = key_scale(setup.mode, setup.tonic);
    std::uint64_t voiced = 0, major = 0;
    double centroid_sum = 0;
    std::uint64_t bars = 0;
    const std::uint64_t end = section.start_bar + section.bars;
    for (std::uint64_t b = section.start_bar; b < end; ++b) {
        if (setup.bar_centroid && b < setup.bar_centroid->size()) {
            centroid_sum += (*setup.bar_centroid)[static_cast<std::size_t>(b)];
            ++bars;
        }
        if (!setup.bar_chroma || b >= setup.bar_chroma->size()) continue;
        std::array<double, 12> w = (*setup.bar_chroma)[static_cast<std::size_t>(b)];
        double sum = 0;
        for (double& x : w) {
            // Negative and NaN weights become 0, so one bad value can't spoil the sum; a bar with
            // nothing left casts no vote.
            if (!(x > 0)) x = 0;
            sum += x;
        }
        if (!(sum > 0)) continue;
        const std::uint32_t d = best_fitting_degree(w, setup.mode, setup.tonic);
        ++voiced;
        // Semitones from the degree to the one two steps above it, wrapped into one octave. Only a
        // distance of 3 counts as minor. The degree indexes the scale directly, so it must be 0 to
        // 6.
        const int third = (scale[(d + 2) % 7] - scale[d] + 12) % 12;
        if (third != 3) ++major;
    }
    // Without any voiced bar the share is 0.5, which adds nothing to the valence and reads as not
    // minor.
    const double c = voiced ? static_cast<double>(major) / static_cast<double>(voiced) : 0.5;
    const double brightness = bars ? centroid_sum / static_cast<double>(bars) : 0.0;
    const double f = section.energy / setup.largest_energy;
    // Brightness against the whole song, limited so that a difference of 0.025 already has its
    // full effect.
    const double g = std::clamp((brightness - setup.song_centroid) * 8, -0.2, 0.2);
    SectionFeel out;
    // With 3 of 4 voiced bars major, the last term is +0.25; the energy term spans only -0.05 to
    // +0.05 while f is within 0..1.
    out.valence = static_cast<float>(std::clamp((f - 0.5) * 0.1 + g + (2 * c - 1) * 0.5, -1.0, 1.0));
    out.arousal = static_cast<float>(0.85 * f + 0.1);
    out.minor = c < 0.5;
    return out;
}

// Looks in each beat for the strongest onset around its second eighth and averages where it falls,
// as a fraction of the beat.
double swing_of_flux(const std::vector<double>& c, double p, double first_downbeat) {
    const double n = static_cast<double>(c.size());
    if (!(p > 0) || c.empty()) return 0;
    std::vector<double> offsets;
    for (double j = 0;; ++j) {
        const double t = first_downbeat + j * p;
        if (!(t + p < n)) break;
        // Searches from 0.35 to 0.8 of the beat, which leaves out the onsets on this beat and the
        // next.
        const double start = std::ceil(t + 0.35 * p);
        const double end = std::min(std::floor(t + 0.8 * p), n - 1);
        if (start >= end) continue;
        std::size_t best = static_cast<std::size_t>(start);
        for (std::size_t i = best; i < static_cast<std::size_t>(end); ++i)
            if (c[i] >= c[best]) best = i;
        if (!(c[best] > 0.25) || best == 0 || best + 1 >= c.size()) continue;
        // Fits a parabola through the peak and its neighbours to place it between frames; at a
        // beat of some ten frames, whole frames would be too coarse to measure swing. The shift is
        // held to half a frame.
        const double den = c[best - 1] - 2 * c[best] + c[best + 1];
        double delta = std::fabs(den) > 1e-9 ? 0.5 * (c[best - 1] - c[best + 1]) / den : 0.0;
        delta = std::clamp(delta, -0.5, 0.5);
        offsets.push_back((static_cast<double>(best) + delta - t) / p);
    }
    double sum = 0;
    std::size_t kept = 0;
    for (double x : offsets)
        if (x >= 0.42 && x < 0.78) {
            sum += x;
            ++kept;
        }
    if (kept < 8) return 0;
    // A mean of 0.5 gives 0 and two thirds gives 1; 0.58 gives about 0.48.
    return std::clamp((sum / static_cast<double>(kept) - 0.5) / 0.16666666666666663, 0.0, 1.0);
}

std::vector<double> section_vocal_presence(std::span<const float> mono, std::uint32_t rate,
                                           const std::vector<music::SectionStats>& sections, double bar_length,
                                           double frame_rate, double downbeat_seconds) {
    std::vector<double> out;
    const double r = static_cast<double>(rate);
    for (const music::SectionStats& s : sections) {
        // Bars become frames, then seconds: for bars 8 to 16 of 80 frames each at 20 frames a
        // second and a downbeat at 0.5 s, the middle is 48.5 s.
        const double middle = std::max(
            (static_cast<double>(s.start_bar) + 0.5 * static_cast<double>(s.bars)) * bar_length / frame_rate +
                downbeat_seconds,
            0.0);
        const double from = std::floor(std::max(middle - 2, 0.0) * r);
        const double to = std::min(std::floor((middle + 2) * r), static_cast<double>(mono.size()));
        // A second or less of audio is too little to judge. A 0 is still pushed, so the output
        // stays aligned with the sections.
        if (!(from + r < to)) {
            out.push_back(0);
            continue;
        }
        const auto window = mono.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
        const daw::vocal::PitchCurve curve = daw::vocal::track_vocal_pitch(window, static_cast<float>(rate));
        std::vector<double> notes;
        // Keeps pitches in a singing range and converts them to semitones, with 440 Hz at 69.
        for (float hz : curve.hz)
            if (hz >= 110 && hz < 900) notes.push_back(12.0 * std::log2(hz / 440.0) + 69.0);
        double stable = 0;
        // Neighbours in the filtered list, so a step across an unvoiced gap is compared too.
        for (std::size_t i = 1; i < notes.size(); ++i)
            if (std::fabs(notes[i] - notes[i - 1]) < 1) ++stable;
        const double kept = static_cast<double>(notes.size());
        const double length = std::max<double>(static_cast<double>(curve.hz.size()), 1.0);
        // Share of pitched frames times share of steady steps: 0.6 and 0.9 give 0.864 after the
        // factor. The floor of 2 covers windows with no notes.
        out.push_back(std::min(1.0, (kept / length) * (stable / std::max(kept, 2.0)) * 1.6));
    }
    return out;
}

// Pools the frames of all matching sections, so longer sections weigh more. Sections and labels
// are paired by index.
SoundWords sound_words_of_sections(const AudioFrames& frames, const std::vector<music::SectionStats>& sections,
                                   const std::vector<std::string>& labels, double bar_length, double first_downbeat) {
    SoundWords out;
    std::vector<double> low_mids;
    double sub = 0, low_mid = 0, flux = 0, root_power = 0, centroid = 0, flatness = 0;
    for (std::size_t i = 0; i < sections.size() && i < labels.size(); ++i) {
        if (labels[i] != "drop" && labels[i] != "chorus") continue;
        const double s = static_cast<double>(sections[i].start_bar);
        const double l = static_cast<double>(sections[i].bars);
        const std::size_t from = round_frame(s * bar_length + first_downbeat);
        const std::size_t to = std::min(round_frame((s + l) * bar_length + first_downbeat), frames.count);
        for (std::size_t f = from; f < to; ++f) {
            const float* v = frames.frame(f);
            low_mids.push_back(v[kFrameLowMid]);
            sub += v[kFrameSub];
            low_mid += v[kFrameLowMid];
            flux += v[kFrameFlux];
            root_power += std::sqrt(static_cast<double>(v[kFramePower]));
            centroid += v[kFrameCentroid];
            flatness += v[kFrameFlatness];
        }
    }
    if (low_mids.empty()) return out;
    const double count = static_cast<double>(low_mids.size());
    const double mean = low_mid / count;
    double var = 0;
    for (double x : low_mids) var += (x - mean) * (x - mean);
    // Spread relative to the mean, so it measures how much the low mids move whatever their level.
    const double wobble = std::sqrt(var / count) / std::max(mean, 1e-12);
    // The order matters, because a moving low mid strong enough for the last test would otherwise
    // never be a growl. A steady low mid between a third and a half of the sub matches nothing and
    // leaves the word empty.
    if (sub > 3 * low_mid && wobble < 0.6) out.bass = "sub";
    else if (wobble > 0.6 && low_mid > 0.4 * sub) out.bass = "growl";
    else if (low_mid > 0.5 * sub) out.bass = "reese";
    const double mean_centroid = centroid / count, mean_flatness = flatness / count;
    if (mean_centroid > 0.3 && mean_flatness > 0.3) out.lead = "screech";
    else if (flux / std::max(root_power, 1e-12) > 0.9) out.lead = "pluck";
    else if (mean_centroid > 0.17) out.lead = "supersaw";
    else out.lead = "soft";
    return out;
}

}  // namespace tovu::songan
