/*
 * Places sung notes, timed in seconds, on a beat grid and sums them up as a song skeleton. Tempo
 * comes first, from the hint or by estimate, then the time of a bar line, then the notes in beats,
 * and from those the key, chords, report, sections and progression texts. Tempo and origin fix
 * every beat position after them, so a change in either moves chords and sections too. Functions
 * that take a tempo divide by it and need it above zero.
 */
#include "songan/transcription.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>
#include <limits>
#include <numbers>

#include "music/key_detect.h"
#include "music/voicing.h"
#include "seqhelp/vocal_steps.h"
#include "songan/song_report.h"

namespace tovu::songan {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

double note_weight(const music::SungNote& n) { return seqhelp::sung_note_onset_strength(n); }

// Float to a bin index: NaN and negatives read as 0, huge values saturate.
std::size_t to_index(double x) {
    if (!(x > 0)) return 0;
    if (x >= 1e15) return static_cast<std::size_t>(1e15);
    return static_cast<std::size_t>(x);
}

// Wraps phases into one period even for times before the reference point, where std::fmod alone
// would give a negative result.
double transcription_positive_mod(double x, double m) {
    double r = std::fmod(x, m);
    if (r < 0) r += m;
    return r;
}

}  // namespace

// Works in two passes: a coarse search from 70 to 180 bpm in half steps over an onset envelope of
// 10 ms bins, then a fine search within 3 percent of the winner on the exact onset times. Fewer
// than six notes give 120.
double estimate_tempo_from_notes(const std::vector<music::SungNote>& notes) {
    if (notes.size() < 6) return 120.0;
    double latest = 0;
    for (const auto& n : notes)
        if (!std::isnan(n.start) && n.start > latest) latest = n.start;
    // The envelope grows with the recording; the callers refuse recordings
    // over 15 minutes, so it stays below 90,000 bins.
    const std::size_t n = to_index(std::floor((latest + 1.0) * 100)) + 1;
    std::vector<double> env(n, 0.0);
    // Each onset is spread over seven bins with weights exp(-k * k / 4), so sung onsets a few
    // hundredths of a second off still overlap in the autocorrelation.
    static constexpr double kKernel[4] = {1.0, 0.7788007830714049, 0.36787944117144233, 0.10539922456186433};
    for (const auto& note : notes) {
        const double w = note_weight(note);
        const double r = std::round(100 * note.start);
        // Clamping comes before the cast because an out-of-range double cannot be converted; a NaN
        // start lands in bin 0.
        const long long i = std::isnan(r) ? 0 : static_cast<long long>(std::clamp(r, -1e12, 1e12));
        for (int k = -3; k <= 3; ++k) {
            const long long at = i + k;
            if (at >= 0 && at < static_cast<long long>(n)) env[static_cast<std::size_t>(at)] += w * kKernel[std::abs(k)];
        }
    }
    // Dividing by the number of overlapping bins keeps long lags comparable with short ones. A lag
    // of zero or beyond the envelope adds nothing.
    auto ac = [&](double x) {
        const std::size_t lag = to_index(std::round(x));
        if (lag == 0 || lag >= n) return 0.0;
        double sum = 0;
        for (std::size_t i = 0; i + lag < n; ++i) sum += env[i] * env[i + lag];
        return sum / static_cast<double>(n - lag);
    };
    double best = 120.0, best_score = std::numeric_limits<double>::lowest();
    double b = 70.0;
    for (int step = 0; step < 221; ++step, b += 0.5) {
        // The beat length in bins: 120 bpm gives 50, so lags 50, 100, 200 and 25 are scored, that
        // is one, two and four beats and half a beat.
        const double g = 6000.0 / b;
        const double s = ac(g) + 0.5 * ac(2 * g) + 0.35 * ac(4 * g) + 0.25 * ac(0.5 * g);
        const double l = std::log2(b / 110.0);
        // Favours tempos near 110, which helps choose between a tempo and its double: the factor
        // is 1 at 110 and about 0.72 at 180.
        const double score = s * (0.6 + 0.4 * std::exp(-(l * l) / 0.405));
        if (score > best_score) {
            best_score = score;
            best = b;
        }
    }
    double weight_sum = 0;
    for (const auto& note : notes) weight_sum += note_weight(note);
    double refined = best, best_r = -1;
    for (double c = 0.97 * best; c <= 1.03 * best; c += 0.05) {
        // q is half a beat in seconds, 0.25 at 120 bpm. Each onset becomes an arrow at its phase
        // within q; the summed length over the total weight nears 1 when the onsets share one
        // phase.
        const double q = 30.0 / c;
        double cs = 0, sn = 0;
        for (const auto& note : notes) {
            const double w = note_weight(note);
            cs += w * std::cos(kTwoPi * note.start / q);
            sn += w * std::sin(kTwoPi * note.start / q);
        }
        const double r = weight_sum > 0 ? std::sqrt(cs * cs + sn * sn) / weight_sum : 0.0;
        if (r > best_r) {
            best_r = r;
            refined = c;
        }
    }
    return std::round(refined * 10) / 10;
}

// Narrows down a bar line in four steps: the phase of the half-beat grid, which half is the beat,
// which of four beats opens the bar, and finally a shift by whole bars to the first note. No notes
// give 0.
double estimate_grid_origin(const std::vector<music::SungNote>& notes, double tempo) {
    if (notes.empty()) return 0;
    const double g = 60.0 / tempo;
    const double h = g / 2;
    double cs = 0, sn = 0, total = 0;
    for (const auto& n : notes) {
        const double w = note_weight(n);
        cs += w * std::cos(kTwoPi * n.start / h);
        sn += w * std::sin(kTwoPi * n.start / h);
        total += w;
    }
    double t0 = 0;
    // The circular mean of the onset phases, turned back into seconds: with h = 0.25 an angle of a
    // quarter turn gives 0.0625. A plain mean would fail for onsets on both sides of the wrap.
    if (total > 0) t0 = h * transcription_positive_mod(std::atan2(sn, cs), kTwoPi) / kTwoPi;
    auto on_beat = [&](double t) {
        double sum = 0;
        for (const auto& n : notes) {
            const double f = transcription_positive_mod((n.start - t) / g, 1.0);
            // Notes within 0.15 of a beat count by their length, capped at two seconds so that one
            // held note cannot decide alone.
            if (f < 0.15 || f > 0.85) sum += std::min(n.end - n.start, 2.0);
        }
        return sum;
    };
    const double beat = on_beat(t0 + h) > on_beat(t0) ? t0 + h : t0;
    std::vector<double> phrases;
    // A phrase starts at the first note or after a rest of at least 0.9 beat, 0.45 seconds at 120
    // bpm. This compares neighbours, so the notes must be in time order.
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (i == 0 || notes[i].start >= notes[i - 1].end + 0.9 * g) phrases.push_back(notes[i].start);
    double best_x = beat, best_score = 0;
    for (int k = 0; k < 4; ++k) {
        const double c = beat + k * g;
        double score = 0;
        for (double x : phrases) {
            // Position of the phrase start in a bar opening at c. The downbeat scores most, the
            // last beat half as much because phrases often begin with a pickup, and mid-bar a
            // little.
            const double p = transcription_positive_mod((x - c) / g, 4.0);
            if (p < 0.25 || p > 3.85)
                score += 3.0;
            else if (p >= 3.0)
                score += 1.5;
            else if (std::fabs(p - 2) < 0.25)
                score += 0.5;
        }
        for (const auto& n : notes) {
            const double p = transcription_positive_mod((n.start - c) / g, 4.0);
            if (p < 0.15 || p > 3.9) score += 0.5 * std::min(n.end - n.start, 2.0);
        }
        if (k == 0 || score > best_score) {
            best_score = score;
            best_x = c;
        }
    }
    double first = std::numeric_limits<double>::infinity();
    for (const auto& n : notes)
        if (!std::isnan(n.start)) first = std::min(first, n.start);
    if (!std::isfinite(first)) return best_x;
    // Moves by whole bars to the last bar line no later than 0.06 seconds after the first note, so
    // a slightly early entry keeps its bar. With g = 0.5, best_x = 1.2 and first = 7.3, floor(6.16
    // / 2) = 3 gives 7.2.
    return best_x + 4 * g * std::floor((first + 0.06 - best_x) / (4 * g));
}

// Converts to beats from the origin and reduces the result to a single line, with one note per
// start and ends trimmed to the next start.
std::vector<music::TheoryNote> notes_on_beat_grid(const std::vector<music::SungNote>& notes, double tempo,
                                                  double origin) {
    const double beat = 60.0 / tempo;
    std::vector<music::TheoryNote> out;
    out.reserve(notes.size());
    seqhelp::sung_notes_to_events(notes, origin, beat, out);
    std::stable_sort(out.begin(), out.end(), [](const music::TheoryNote& a, const music::TheoryNote& b) {
        // std::strong_order ranks NaN too, so the sort gets the consistent ordering it requires.
        // Longer notes come first at equal starts, which lets the next loop keep the longest.
        if (std::strong_order(a.start, b.start) != 0) return std::strong_order(a.start, b.start) < 0;
        return std::strong_order(a.length, b.length) > 0;
    });
    std::vector<music::TheoryNote> kept;
    for (const auto& t : out)
        if (kept.empty() || std::fabs(t.start - kept.back().start) > 1e-6) kept.push_back(t);
    for (std::size_t i = 0; i + 1 < kept.size(); ++i)
        if (kept[i + 1].start < kept[i].start + kept[i].length)
            kept[i].length = std::max(kept[i + 1].start - kept[i].start, 0.25);
    return kept;
}

// Reads up to eight chords from the given index and shortens them to the smallest repeating
// pattern; fewer than two differing labels in a row give an empty text.
std::string progression_summary(const std::vector<music::FittedChord>& chart, std::uint64_t first,
                                std::uint64_t count) {
    std::vector<std::string> labels;
    const std::uint64_t take = std::min<std::uint64_t>(count, 8);
    for (std::uint64_t k = 0; k < take; ++k)
        if (first + k < chart.size()) labels.push_back(chart[static_cast<std::size_t>(first + k)].label);
    if (labels.size() < 2) return {};
    // Only neighbours merge: C C G G becomes C G. This rules out a period of one, so the search
    // below starts at two.
    labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
    if (labels.size() > 2) {
        for (std::size_t j = 2; j < labels.size(); ++j) {
            bool periodic = true;
            // The last round may be incomplete: C G Am F C G is periodic with j = 4 and becomes C
            // G Am F.
            for (std::size_t k = 0; k < labels.size(); ++k)
                if (labels[k] != labels[k % j]) periodic = false;
            if (periodic) {
                labels.resize(j);
                break;
            }
        }
    }
    if (labels.size() < 2) return {};
    std::string out = labels[0];
    for (std::size_t k = 1; k < labels.size(); ++k) out += " " + labels[k];
    return out;
}

music::AudioTranscription summarise_transcription(double duration, const std::vector<music::SungNote>& sung,
                                                  double tuning_cents, double tempo, bool estimated, double origin) {
    music::AudioTranscription t;
    t.notes = notes_on_beat_grid(sung, tempo, origin);
    music::PitchProfile profile{};
    // Octaves fold together, and each note counts by weight times length, so long strong notes
    // steer the key more than passing ones.
    for (const auto& n : t.notes) profile[n.key % 12] += n.weight * n.length;
    const auto estimate = music::detect_key_from_profile(profile);
    t.key = estimate.key;
    t.key_score = estimate.score;
    std::uint64_t bars = 1;
    if (!t.notes.empty()) {
        double last_end = 0;
        // Measured to the end of the last sounding note: an end at beat 9 gives ceil(2.25) = 3
        // bars.
        for (const auto& n : t.notes) last_end = std::max(last_end, n.start + n.length);
        // A grid of more bars than any song has would size every per-bar
        // list after it; the skeleton stops at 4,096 bars.
        bars = std::clamp<std::uint64_t>(static_cast<std::uint64_t>(std::min(std::ceil(0.25 * last_end), 4096.0)), 1,
                                         4096);
    }
    t.chords = music::fit_diatonic_chords(t.notes, t.key.mode, t.key.tonic, static_cast<double>(bars) * 4.0, 4.0);
    // Passed as a lead, the voice is taken as a single line by the hook search without the onset
    // test.
    ReportPart voice{"Acapella", "voice", t.notes, music::kRoleLead};
    t.report = song_report({voice}, bars, t.key.mode, t.key.tonic);
    std::vector<music::SongSection> sections;
    std::vector<std::string> names;
    // song_report gives no sections below eight bars; one verse then covers the whole length, so
    // the steps below have a section to work on.
    if (!t.report.sections.empty()) {
        sections = t.report.sections;
        names = t.report.section_names;
    } else {
        sections.push_back({"verse", 0.6, static_cast<std::uint32_t>(bars)});
        names.push_back("verse");
    }
    {
        double v = 0;
        for (std::size_t i = 0; i < sections.size() && i < names.size(); ++i) {
            const double a = 4 * v, b = 4 * (v + sections[i].bars);
            bool sounding = false;
            for (const auto& n : t.notes)
                if (n.start >= a && n.start < b) sounding = true;
            // A section where no note starts gets an energy set by its name. A note held over from
            // the section before does not count as a start.
            if (!sounding) {
                const std::string& nm = names[i];
                sections[i].energy = nm == "drop" ? 0.95 : nm == "intro" ? 0.35 : nm == "outro" ? 0.3 : 0.4;
            }
            v += sections[i].bars;
        }
    }
    bool add_intro = true;
    // A section already labelled intro is enough only if the voice enters at beat 8 or later;
    // otherwise four bars are put in front.
    if (!names.empty() && !t.notes.empty() && names[0] == "intro") add_intro = t.notes.front().start < 8;
    // Notes are sorted by start, so the first is the earliest.
    t.intro_bars = add_intro ? 4 : 0;
    // An absent section gives nullopt, which triggers the fallback; a section found with too few
    // chords gives an empty text, which stays empty.
    auto summary_of = [&](auto matches) -> std::optional<std::string> {
        std::uint64_t before = 0;
        for (std::size_t i = 0; i < sections.size() && i < names.size(); ++i) {
            if (matches(names[i])) return progression_summary(t.chords, before, sections[i].bars);
            before += sections[i].bars;
        }
        return std::nullopt;
    };
    t.verse_progression = summary_of([](const std::string& n) { return n == "verse"; })
                              .value_or(progression_summary(t.chords, 0, bars));
    t.chorus_progression =
        summary_of([](const std::string& n) { return n == "drop" || n == "chorus"; }).value_or(std::string());
    // An empty chorus text therefore also stands for a chorus with the same chords as the verse.
    if (t.chorus_progression == t.verse_progression) t.chorus_progression.clear();
    // Inserted only after the progressions are read, because t.chords counts bars from the grid
    // origin and a new first section would shift every lookup by four.
    if (add_intro) {
        sections.insert(sections.begin(), music::SongSection{"intro", 0.35, t.intro_bars});
        names.insert(names.begin(), "intro");
    }
    if (names.empty() || names.back() != "outro") {
        sections.push_back({"outro", 0.3, 4});
        names.push_back("outro");
    }
    t.sections = std::move(sections);
    t.section_names = std::move(names);
    // In seconds from the raw notes, unlike t.notes, which is in beats; it stays infinite when no
    // start is a number.
    t.first_note_time = std::numeric_limits<double>::infinity();
    for (const auto& n : sung)
        if (!std::isnan(n.start)) t.first_note_time = std::min(t.first_note_time, n.start);
    t.duration = duration;
    t.tempo = tempo;
    t.grid_origin = origin;
    t.tuning_cents = tuning_cents;
    t.tempo_estimated = estimated ? 1 : 0;
    return t;
}

std::optional<music::AudioTranscription> beat_grid_from_notes(const std::vector<music::SungNote>& notes,
                                                              double tuning_cents, double duration, double tempo_hint) {
    if (notes.size() < 4) return std::nullopt;
    // Zero, negative and NaN hints all count as no hint.
    const bool estimated = !(tempo_hint > 0);
    const double tempo = estimated ? estimate_tempo_from_notes(notes) : tempo_hint;
    const double origin = estimate_grid_origin(notes, tempo);
    return summarise_transcription(duration, notes, tuning_cents, tempo, estimated, origin);
}

}  // namespace tovu::songan
