/*
 * Estimates a rough song plan from raw samples: tempo first, since it fixes the bar length, then
 * key, bar levels, sections, a chord loop and a genre. Bar levels are grouped into stretches,
 * which both name the sections and show where to read the chords. Chord reading needs a key,
 * because each bar is matched to a degree of that key's scale. A second entry point turns the
 * finished sketch into one line of text.
 */
#include "songan/reference_sketch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>

#include "daw/analysis/audio_onsets.h"
#include "daw/analysis/mix_measure.h"
#include "daw/analysis/music_tempo.h"
#include "daw/dsp/real_fft.h"
#include "daw/sampler/buffer_kernels.h"
#include "daw/vocal/tonal_profile.h"
#include "music/key_detect.h"
#include "music/keys.h"
#include "songan/report_fill.h"

namespace tovu::songan {

namespace {

constexpr double kMaxSeconds = 240.0;
// Used as both the transform size and the window length, so the two have to change together. At
// 44100 Hz the bins lie about 10.8 Hz apart.
constexpr std::size_t kChordFrame = 4096;

// Converting a double outside the integer's range is undefined in C++, so huge values become the
// largest count, and zero, negative or NaN input becomes 0.
std::size_t saturating_count(double v) {
    if (!(v > 0)) return 0;
    if (v >= 1.8e19) return static_cast<std::size_t>(-1);
    return static_cast<std::size_t>(v);
}

// Pitch-class weights of one stretch of mono samples: squared magnitudes of
// Hann-windowed frames between 55 and 2000 Hz folded onto twelve classes.
std::array<double, 12> stretch_chroma(std::span<const float> mono, std::uint32_t rate, const daw::RealFft& fft,
                                      const std::vector<float>& window) {
    std::array<double, 12> chroma{};
    std::vector<float> buf(kChordFrame);
    std::vector<std::complex<float>> spec(fft.bins());
    const double bin_hz = static_cast<double>(rate) / kChordFrame;
    // Frames overlap by half. A stretch shorter than one frame runs no pass and returns all zeros,
    // which the caller takes as silence.
    for (std::size_t off = 0; off + kChordFrame <= mono.size(); off += kChordFrame / 2) {
        for (std::size_t i = 0; i < kChordFrame; ++i) buf[i] = mono[off + i] * window[i];
        fft.forward(buf, spec);
        for (std::size_t k = 1; k < kChordFrame / 2; ++k) {
            const double f = static_cast<double>(k) * bin_hz;
            if (f < 55 || f > 2000) continue;
            // Rounds to the nearest semitone with 440 Hz at 69: 261.6 Hz gives 60, class 0, and
            // 440 Hz gives class 9.
            const long midi = std::lround(12.0 * std::log2(f / 440.0) + 69.0);
            chroma[static_cast<std::size_t>(((midi % 12) + 12) % 12)] += std::norm(spec[k]);
        }
    }
    return chroma;
}

// Stacks every second scale note on the degree and names the triad by its intervals in semitones.
// With root 11, third 2 and fifth 5 the intervals are 3 and 6, hence "dim". The fifth is tested
// first because a diminished triad also has a minor third.
std::string triad_name(std::uint32_t degree, std::uint8_t mode, std::uint8_t tonic) {
    const auto scale = key_scale(mode, tonic);
    const int root = scale[degree % 7];
    const int third = (scale[(degree + 2) % 7] - root + 12) % 12;
    const int fifth = (scale[(degree + 4) % 7] - root + 12) % 12;
    std::string name(music::pitch_class_name(mode, tonic, static_cast<std::uint8_t>(root)));
    if (fifth == 6) name += "dim";
    else if (third == 3) name += "m";
    return name;
}

std::string fixed0(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

}  // namespace

// Root mean square level of each complete bar; a partial bar at the end is dropped. The zero check
// matters because with no frames per bar the loop condition would hold forever.
std::vector<double> bar_levels(std::span<const float> mono, std::size_t frames_per_bar) {
    std::vector<double> out;
    if (frames_per_bar == 0) return out;
    for (std::size_t b = 0; (b + 1) * frames_per_bar <= mono.size(); ++b) {
        double sum = 0;
        for (std::size_t i = b * frames_per_bar; i < (b + 1) * frames_per_bar; ++i)
            sum += static_cast<double>(mono[i]) * mono[i];
        out.push_back(std::sqrt(sum / static_cast<double>(frames_per_bar)));
    }
    return out;
}

// Reads up to eight bars from `first_bar`, including a partial last one, and names the best
// fitting triad of each. Silent bars are left out, so a position in the result need not match a
// bar number.
std::vector<std::string> read_bar_chords(std::span<const float> mono, std::uint32_t sample_rate,
                                         std::size_t frames_per_bar, std::size_t first_bar, std::uint8_t mode,
                                         std::uint8_t tonic) {
    std::vector<std::string> out;
    if (frames_per_bar == 0 || sample_rate == 0) return out;
    daw::RealFft fft(kChordFrame);
    std::vector<float> window(kChordFrame);
    daw::hann_window(window);
    for (std::size_t b = first_bar; b < first_bar + 8; ++b) {
        // Dividing first keeps the multiplication below from overflowing for a large bar index.
        if (b > mono.size() / frames_per_bar) break;
        const std::size_t start = b * frames_per_bar;
        if (start >= mono.size()) break;
        const std::size_t len = std::min(frames_per_bar, mono.size() - start);
        const auto chroma = stretch_chroma(mono.subspan(start, len), sample_rate, fft, window);
        double total = 0;
        for (double c : chroma) total += c;
        if (!(total > 0)) continue;
        out.push_back(triad_name(best_fitting_degree(chroma, mode, tonic), mode, tonic));
    }
    return out;
}

// Finds the shortest period of two or more names that explains the whole list; the last round may
// be incomplete, so C G C G C gives "C G". Without a period the whole list is the loop, and fewer
// than two names give an empty text.
std::string chord_loop_text(const std::vector<std::string>& names) {
    const std::size_t n = names.size();
    auto join = [&](std::size_t count) {
        std::string s;
        for (std::size_t i = 0; i < count; ++i) s += (i ? " " : "") + names[i];
        return s;
    };
    for (std::size_t p = 2; p < n; ++p) {
        bool repeats = true;
        for (std::size_t i = p; i < n && repeats; ++i) repeats = names[i] == names[i - p];
        if (repeats) return join(p);
    }
    return n >= 2 ? join(n) : std::string();
}

namespace {

// A run of bars: `start` and `length` count bars, and `mean` is their average level.
struct LevelSegment {
    std::size_t start = 0, length = 0;
    double mean = 0;
};

// Weighs both means by their bars, so joining gives the true average: 4 bars at 0.5 with 8 bars at
// 0.8 make 0.7.
double weighted_mean(const LevelSegment& a, double mean, std::size_t length) {
    return (a.mean * static_cast<double>(a.length) + mean * static_cast<double>(length)) /
           static_cast<double>(a.length + length);
}

// Groups of four bars joined while they stay level, then short stretches
// folded into the one before.
std::vector<LevelSegment> level_segments(const std::vector<double>& levels) {
    std::vector<LevelSegment> segments;
    for (std::size_t b = 0; b < levels.size(); b += 4) {
        const std::size_t len = std::min<std::size_t>(4, levels.size() - b);
        double mean = 0;
        for (std::size_t i = b; i < b + len; ++i) mean += levels[i];
        mean /= static_cast<double>(len);
        // Compares with the running mean of the whole stretch, not just the previous group. A
        // stretch that has reached 16 bars takes no more groups here, so long level passages are
        // still divided.
        if (!segments.empty() && std::fabs(mean - segments.back().mean) < 0.16 && segments.back().length <= 15) {
            segments.back().mean = weighted_mean(segments.back(), mean, len);
            segments.back().length += len;
        } else {
            segments.push_back({b, len, mean});
        }
    }
    std::vector<LevelSegment> kept;
    for (const LevelSegment& s : segments) {
        // A stretch stands alone only if it is longer than 7 bars; shorter ones merge into the one
        // before. Lengths 4, 8, 4 become 4 and 12. The first is kept whatever its length, as there
        // is nothing to fold it into.
        if (kept.empty() || (s.length > 7 && kept.back().length > 3)) {
            kept.push_back(s);
            continue;
        }
        kept.back().mean = weighted_mean(kept.back(), s.mean, s.length);
        kept.back().length += s.length;
    }
    return kept;
}

}  // namespace

// Names each stretch by its level relative to the loudest one, then gives it an energy and a bar
// count. Choruses are renamed in a second pass, once all names are known.
std::vector<music::SongSection> sections_of_bar_levels(const std::vector<double>& levels) {
    const std::vector<LevelSegment> kept = level_segments(levels);
    // The floor avoids dividing by zero when every level is 0.
    double largest = 1e-6;
    for (const LevelSegment& s : kept) largest = std::max(largest, s.mean);
    std::vector<music::SongSection> out;
    bool chorus_seen = false;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const double r = kept[i].mean / largest;
        // Bar counts go to the nearest multiple of four: 9 becomes 8 and 10 becomes 12. Sections
        // after the first are also held between 4 and 24 bars.
        const double rounded = 4.0 * std::round(static_cast<double>(kept[i].length) / 4.0);
        std::string name;
        std::uint32_t bars = 0;
        if (i == 0) {
            name = r < 0.7 ? "intro" : r >= 0.82 ? "chorus" : "verse";
            bars = static_cast<std::uint32_t>(rounded);
        } else {
            // The outro test comes first, so a quiet last stretch is not taken for a break or
            // verse. In the middle, a quiet stretch is a break only once a chorus has been heard.
            if (i + 1 == kept.size() && r < 0.7) name = "outro";
            else if (r >= 0.82) name = "chorus";
            else if (r < 0.55) name = chorus_seen ? "break" : "verse";
            else name = "verse";
            bars = static_cast<std::uint32_t>(std::clamp(rounded, 4.0, 24.0));
        }
        if (name == "chorus") chorus_seen = true;
        // Maps the relative level onto 0.25 to 1: a stretch at half the loudest level gets 0.625.
        out.push_back({name, std::min(0.75 * r + 0.25, 1.0), bars});
    }
    // Equal choruses in a row alternate chorus and drop.
    std::size_t run = 0;
    for (std::size_t i = 1; i < out.size(); ++i) {
        std::string previous = out[i - 1].name;
        // A chorus just renamed to drop still counts as a chorus here, which keeps the run going:
        // three in a row become chorus, drop, chorus.
        if (previous == "drop") previous = "chorus";
        if (out[i].name == previous && out[i].name == "chorus") {
            ++run;
            if (run % 2 == 1) out[i].name = "drop";
        } else {
            run = 0;
        }
    }
    return out;
}

// The first match wins, so the order settles overlapping ranges: 140 bpm is "dubstep" with a low
// share of 0.6 but "trance" with 0.5, and exactly 134 is "trance", not "techno".
std::string guess_reference_genre(double t, double low, double high, double density) {
    if (t >= 160 && t <= 180) return "drum and bass";
    if (t >= 136 && t <= 145 && low > 0.55) return "dubstep";
    if (t >= 134 && t <= 142) return "trance";
    if (t >= 126 && t <= 134) return "techno";
    if (t >= 118 && t <= 126 && low > 0.4) return "house";
    if (t < 95 && high < 0.12 && density > 2.5) return "lofi";
    if (t < 80 && density > 2.5) return "ambient";
    if (high > 0.25 && low < 0.35) return "rock";
    return "pop";
}

music::ReferenceAnalysis sketch_song_from_audio(std::span<const float> stereo, std::uint32_t sample_rate) {
    music::ReferenceAnalysis out;
    if (sample_rate == 0) return out;
    // The factor 2 is for the interleaved channels: the limit counts samples, not frames.
    const std::size_t limit = saturating_count(2.0 * kMaxSeconds * static_cast<double>(sample_rate));
    const std::span<const float> used = stereo.first(std::min(stereo.size(), limit));
    const std::vector<float> mono = daw::mono_mixdown(used, 2);
    out.duration = static_cast<double>(mono.size()) / sample_rate;
    // Below four seconds only the duration is filled in; the description checks the same bound
    // before using the other fields.
    if (out.duration < 4.0) return out;

    const double found = daw::music_bpm(mono, sample_rate);
    double tempo = 120;
    if (found > 0) {
        // Octave errors in the estimate are folded into 70 to 180: 60 becomes 120 and 200 becomes
        // 100. When no tempo is found, 120 stands.
        tempo = found;
        while (tempo < 70) tempo *= 2;
        while (tempo > 180) tempo *= 0.5;
        tempo = std::round(tempo);
    }
    out.tempo = tempo;

    const daw::vocal::AudioTonalProfile profile = daw::vocal::detect_audio_key(used, static_cast<float>(sample_rate));
    double weight = 0;
    for (double c : profile.chroma) weight += c;
    if (weight > 0) {
        const music::KeyEstimate k = music::detect_key_from_profile(profile.chroma);
        out.mode = k.key.mode;
        out.tonic = k.key.tonic;
        out.key_confidence = std::clamp(k.score, 0.0, 1.0);
    } else {
        // A silent profile has no key, and mode 2 also turns off the chord reading below.
        out.mode = 2;
    }
    out.density = profile.polyphony;

    // Four beats last 240 / tempo seconds: at 120 bpm and 48000 Hz a bar is 96000 frames.
    const std::size_t per_bar = saturating_count(240.0 / tempo * sample_rate);
    std::vector<double> levels = bar_levels(mono, std::max<std::size_t>(per_bar, 1));
    // Levels are scaled to the loudest bar, because the thresholds for joining stretches expect
    // values from 0 to 1. The tiny start value keeps silence from dividing by zero.
    double loudest = 1e-9;
    for (double l : levels) loudest = std::max(loudest, l);
    for (double& l : levels) l = std::clamp(l / loudest, 0.0, 1.0);
    out.sections = sections_of_bar_levels(levels);

    if (out.mode < 2 && !levels.empty()) {
        // The loop is read from the first bar of the loudest stretch.
        std::size_t first = 0;
        // Starting below any level lets even an all-zero stretch be chosen, and the strict
        // comparison keeps the earliest of equally loud ones.
        double best = -1;
        for (const LevelSegment& seg : level_segments(levels))
            if (seg.mean > best) best = seg.mean, first = seg.start;
        std::vector<std::string> names = read_bar_chords(mono, sample_rate, per_bar, first, out.mode, out.tonic);
        // Eight bars with equal halves are cut to four before neighbouring repeats are removed,
        // since that removal changes the count this test relies on. C C F G played twice becomes C
        // C F G, then C F G.
        if (names.size() == 8 && std::equal(names.begin(), names.begin() + 4, names.begin() + 4)) names.resize(4);
        names.erase(std::unique(names.begin(), names.end()), names.end());
        out.chords = chord_loop_text(names);
    }

    const daw::MixMeasure mix = daw::measure_mix(used, static_cast<float>(sample_rate));
    const float bands[6] = {mix.band_sub, mix.band_low, mix.band_low_mid, mix.band_mid, mix.band_presence, mix.band_air};
    double p[6], total = 0;
    // Band levels in decibels become powers before they are added, so a band 10 dB higher counts
    // ten times as much in the shares.
    for (int k = 0; k < 6; ++k) total += p[k] = std::pow(10.0, bands[k] / 10.0);
    total = std::max(total, 1e-12);
    out.low_share = (p[0] + p[1]) / total;
    out.high_share = (p[4] + p[5]) / total;
    out.genre = guess_reference_genre(tempo, out.low_share, out.high_share, out.density);
    return out;
}

// Puts the sketch into one line, with sections as name and bars ("intro 8, verse 16") and the
// measured shares as words: a low share of 0.4 reads "solid", a high share of 0.1 "dark". Mode 2
// has to be caught before the key is formatted, because it stands for no key.
std::string describe_reference_sketch(const music::ReferenceAnalysis& s) {
    if (s.duration < 4) return "the reference is too short to read";
    std::string key = s.mode == 2 ? "no clear key" : music::format_key_name({s.mode, s.tonic});
    std::string sections;
    for (std::size_t i = 0; i < s.sections.size(); ++i)
        sections += (i ? ", " : "") + s.sections[i].name + " " + std::to_string(s.sections[i].bars);
    return fixed0(s.tempo) + " bpm, " + key + " (" + fixed0(s.key_confidence * 100) + "% sure), chords " +
           (s.chords.empty() ? "unclear" : s.chords) + ", sounds like " + s.genre + ", " +
           std::to_string(s.sections.size()) + " sections: " + sections + " - " +
           (s.low_share > 0.5 ? "heavy" : s.low_share > 0.3 ? "solid" : "light") + " low end, " +
           (s.high_share > 0.25 ? "bright" : s.high_share > 0.12 ? "balanced" : "dark") + " top, " +
           (s.density > 2.5 ? "chordal" : "sparse");
}

}  // namespace tovu::songan
