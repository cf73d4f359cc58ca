/*
 * Turns a decoded recording and its chops into the values the planner needs: fitted audio, a key,
 * a bar phase, the phrases that echo the hook, and tempos. The functions keep no state and work
 * only from their arguments. The order lies with the caller: a recording's tempo feeds the medley
 * tempo, that gives the stretch ratio, and the ratio goes into the audio preparation.
 */
#include "medley/acap_record.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "daw/analysis/tempo_estimate.h"
#include "daw/sampler/time_stretch.h"
#include "music/key_detect.h"
#include "text/text_case.h"

namespace tovu::medley {

namespace chops = daw::chops;

std::vector<float> prepare_acapella_audio(std::span<const float> samples, double ratio, double semitones) {
    if (samples.empty()) return {};
    std::vector<float> out;
    // Near-neutral settings copy the samples, so the audio does not pass through the shifter and
    // stretcher for nothing.
    if (std::abs(ratio - 1.0) < 1e-4 && std::abs(semitones) < 0.001) {
        out.assign(samples.begin(), samples.end());
    } else {
        const std::vector<float> shifted = daw::pitch_shift_semitones(samples, semitones);
        out = daw::time_stretch(shifted, ratio);
    }
    float peak = 0;
    for (float v : out)
        if (std::isfinite(v)) peak = std::max(peak, std::abs(v));
    // The lower bound keeps near-silence from being blown up. A peak of 0.3 gets a gain of 3,
    // while 0.7 and above stays as it is.
    if (peak > 1e-6f && peak < 0.7f) {
        const float gain = 0.9f / peak;
        for (float& v : out) v *= gain;
    }
    return out;
}

std::optional<music::MusicKey> key_from_chops(const chops::ChopSet& set) {
    music::PitchProfile hist{};
    for (const chops::Chop& c : set.chops) {
        if (!c.voiced || !std::isfinite(c.pitch)) continue;
        const long k = std::lround(static_cast<double>(c.pitch));
        // The added 12 keeps negative pitches in 0 to 11: -1 becomes 11, and 62 becomes 2.
        const long pc = ((k % 12) + 12) % 12;
        const double len = std::isfinite(c.len_beats) ? c.len_beats : 0.0;
        hist[static_cast<std::size_t>(pc)] += std::max(len, 0.1);
    }
    double sum = 0;
    for (double v : hist) sum += v;
    // The sum stays zero when no chop was voiced with a finite pitch, since each counted chop adds
    // at least 0.1.
    if (set.chops.empty() || !(sum > 0)) return std::nullopt;
    return music::detect_key_from_profile(hist).key;
}

namespace {

// Rates a phrase start lying d beats after a bar line, with d from 0 up to 4. A start on the line
// scores 1, a pickup up to 0.75 beats early 0.7, and a slightly late one 0.4.
double bar_hit_value(double d) {
    if (d < 0.05 || d > 3.95) return 1.0;
    if (d >= 3.25) return 0.7;
    if (d < 0.3) return 0.4;
    return 0.0;
}

}  // namespace

double find_bar_phase(const chops::ChopSet& set) {
    if (set.chops.empty()) return 0.0;
    constexpr double kPi = 3.14159265358979323846;
    double best = std::numeric_limits<double>::lowest();
    double e = 0;
    for (int c = 0; c < 32; ++c) {
        // The cosine repeats each half beat, so 32 steps of 1/64 cover every distinct phase. An
        // onset at 2.125 scores fully at trial 0.125.
        const double trial = c / 64.0;
        double score = 0;
        for (const chops::Chop& ch : set.chops)
            score += std::cos(4 * kPi * (ch.start_beat - trial)) * std::max(static_cast<double>(ch.score), 0.2);
        // The small margin lets the earliest trial win a tie despite rounding noise.
        if (score > best + 1e-9) {
            best = score;
            e = trial;
        }
    }
    if (set.phrases.empty()) return e;
    double best_bar = std::numeric_limits<double>::lowest();
    int k_best = 0;
    // The half-beat phase leaves four candidate bar lines. With e at 0 and phrases at beats 5 and
    // 9, k = 1 puts both on a line and wins with a score of 2.
    for (int k = 0; k < 4; ++k) {
        double score = 0;
        for (const chops::ChopPhrase& p : set.phrases) {
            double d = std::fmod(p.start_beat - (e + k), 4.0);
            // fmod keeps the sign of its first argument, so a phrase before the trial line comes
            // out negative.
            if (d < 0) d += 4.0;
            score += bar_hit_value(d);
        }
        if (k == 0 || score > best_bar + 1e-9) {
            best_bar = score;
            k_best = k;
        }
    }
    return e + k_best;
}

namespace {

std::vector<float> pitch_line_of(const chops::ChopSet& set, const chops::ChopPhrase& p) {
    std::vector<float> line;
    for (std::size_t c = p.first; c < p.end && c < set.chops.size(); ++c)
        if (set.chops[c].voiced) line.push_back(set.chops[c].pitch);
    return line;
}

}  // namespace

std::vector<std::size_t> hook_phrase_list(const chops::ChopSet& set) {
    std::vector<std::size_t> out;
    if (!set.hook_phrase || *set.hook_phrase >= set.phrases.size()) return out;
    const std::size_t h = *set.hook_phrase;
    const std::vector<float> hook = pitch_line_of(set, set.phrases[h]);
    for (std::size_t i = 0; i < set.phrases.size(); ++i) {
        if (i == h) {
            out.push_back(i);
            continue;
        }
        const std::vector<float> line = pitch_line_of(set, set.phrases[i]);
        if (line.empty()) continue;
        const std::size_t a = line.size(), b = hook.size();
        // Lines are compared position by position, so their note counts may differ by one at most.
        if ((a > b ? a - b : b - a) > 1) continue;
        const std::size_t n = std::min(a, b);
        std::size_t matches = 0;
        for (std::size_t j = 0; j < n; ++j)
            if (std::abs(line[j] - hook[j]) <= 1.0f) ++matches;
        // Three quarters in whole numbers: of 4 compared notes, 3 matches pass (12 >= 12) and 2
        // fail.
        if (4 * matches >= 3 * n) out.push_back(i);
    }
    return out;
}

AcapellaTempo acapella_tempo(std::string_view name, std::span<const float> stereo, std::uint32_t rate) {
    if (const auto named = daw::tempo_from_name(name)) return {*named, "from its name"};
    // Rounding to tenths turns 123.456 into 123.5.
    if (const auto m = daw::measure_tempo(stereo, rate); m && m->confidence > 0.02)
        return {std::round(m->bpm * 10) / 10, "measured"};
    return {0, "unknown"};
}

std::string acapella_name_of_path(std::string_view path) {
    std::string stem = std::filesystem::path(std::string(path)).stem().string();
    std::replace(stem.begin(), stem.end(), '_', ' ');
    return stem;
}

std::string acapella_file_of_path(std::string_view path) {
    return std::filesystem::path(std::string(path)).filename().string();
}

std::vector<std::string> acapella_paths(std::string_view value) {
    std::vector<std::string> out;
    std::size_t from = 0;
    // Equality is allowed because a closing bar leaves from at the end, where the piece is just
    // empty.
    while (from <= value.size()) {
        const std::size_t bar = value.find('|', from);
        const std::size_t to = bar == std::string_view::npos ? value.size() : bar;
        const std::string_view piece = text::utf8_trim(value.substr(from, to - from));
        if (!piece.empty()) out.emplace_back(piece);
        if (bar == std::string_view::npos) break;
        from = bar + 1;
    }
    return out;
}

double choose_medley_tempo(std::optional<double> lead_bpm, double tempo_argument, std::vector<double> phrase_tempos) {
    if (tempo_argument > 20) return tempo_argument;
    if (lead_bpm && *lead_bpm > 1) return std::clamp(daw::fit_tempo(*lead_bpm, 124).bpm, 60.0, 200.0);
    if (phrase_tempos.empty()) return 120;
    // The list is a copy, so sorting leaves the caller's order alone. For 90, 100, 120, 130 the
    // result is 120.
    std::sort(phrase_tempos.begin(), phrase_tempos.end());
    return phrase_tempos[phrase_tempos.size() / 2];
}

double acapella_stretch(double bpm, double medley) {
    if (medley <= 1) return 1.0;
    // An unknown tempo is replaced by the medley's own, which treats the audio as already in time.
    return daw::fit_tempo(bpm > 1 ? bpm : medley, medley).ratio;
}

}  // namespace tovu::medley
