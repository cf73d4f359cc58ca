/*
 * Finds a tempo either by parsing the text around "bpm" in a name or by correlating the audio's
 * loudness rises with delayed copies of themselves. The measurement turns samples into one onset
 * value per block, scores each candidate beat length in blocks, and refines the best one to a
 * fraction of a block. Fitting is separate arithmetic that picks between a tempo, its double and
 * its half. No state is kept between calls.
 */
#include "daw/analysis/tempo_estimate.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace tovu::daw {

namespace {

bool is_separator(char c) { return c == ' ' || c == '-' || c == '_'; }
bool is_number_char(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// A run of digits and dots as a tempo, when it parses whole and lies in range.
std::optional<double> tempo_of_run(std::string_view run) {
    if (run.empty()) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(run.data(), run.data() + run.size(), v);
    // The whole run has to parse, so "1.2.8" is refused rather than read as 1.2.
    if (ec != std::errc() || end != run.data() + run.size()) return std::nullopt;
    if (v >= 50 && v <= 220) return v;
    return std::nullopt;
}

}  // namespace

std::optional<double> tempo_from_name(std::string_view name) {
    std::string text(name);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Each "bpm" is tried in turn, the number before it first: in "20bpm 120" the 20 is out of
    // range, so the 120 after it is taken.
    for (std::size_t p = text.find("bpm"); p != std::string::npos; p = text.find("bpm", p + 3)) {
        std::size_t end = p;
        while (end > 0 && is_separator(text[end - 1])) --end;
        std::size_t begin = end;
        while (begin > 0 && is_number_char(text[begin - 1])) --begin;
        if (auto v = tempo_of_run(std::string_view(text).substr(begin, end - begin))) return v;
        std::size_t from = p + 3;
        while (from < text.size() && is_separator(text[from])) ++from;
        std::size_t to = from;
        while (to < text.size() && is_number_char(text[to])) ++to;
        if (auto v = tempo_of_run(std::string_view(text).substr(from, to - from))) return v;
    }
    return std::nullopt;
}

std::optional<MeasuredTempo> measure_tempo(std::span<const float> stereo, std::uint32_t sample_rate) {
    const std::size_t frames = stereo.size() / 2;
    // At least one frame per block, since a rate under 200 would otherwise give a zero divisor
    // below.
    const std::size_t hop = std::max<std::size_t>(1, sample_rate / 200);
    if (sample_rate == 0 || frames < 4 * static_cast<std::size_t>(sample_rate)) return std::nullopt;

    const std::size_t count = frames / hop;
    std::vector<double> onset(count, 0.0);
    double prev = 0;
    for (std::size_t q = 0; q < count; ++q) {
        double sum = 0;
        for (std::size_t f = q * hop; f < (q + 1) * hop; ++f) {
            const double m = (static_cast<double>(stereo[2 * f]) + stereo[2 * f + 1]) * 0.5;
            sum += m * m;
        }
        const double e = std::sqrt(sum / static_cast<double>(hop));
        // Only rises in level count, so decays add nothing; the first block has no predecessor and
        // stays 0.
        onset[q] = q == 0 ? 0.0 : std::max(e - prev, 0.0);
        prev = e;
    }
    double mean = 0;
    for (double v : onset) mean += v;
    mean /= static_cast<double>(count);
    double energy = 0;
    // Without removing the mean, a steady offset would correlate at every lag and hide the beat.
    for (double& v : onset) {
        v -= mean;
        energy += v * v;
    }
    // The floor keeps silence from dividing by zero; its scores then come out 0 and are refused
    // below.
    energy = std::max(energy, 1e-12);

    const double per_minute = static_cast<double>(sample_rate) / static_cast<double>(hop) * 60.0;
    // Lags are counted in blocks: at 48000 Hz there are 12000 blocks a minute, so the search runs
    // from 66 to 172 and 120 BPM sits at lag 100.
    const auto lag_min = static_cast<std::size_t>(std::floor(per_minute / 180.0));
    const auto lag_max = static_cast<std::size_t>(std::ceil(per_minute / 70.0));
    std::vector<double> acf(lag_max + 2, 0.0);
    const auto lagged = [&](std::size_t u) {
        double r = 0;
        for (std::size_t m = 0; m + u < count; ++m) r += onset[m] * onset[m + u];
        return r;
    };
    // One lag beyond each end is scored too, because the peak fit reads both neighbours of the
    // best lag.
    for (std::size_t u = std::max<std::size_t>(lag_min, 2) - 1; u <= lag_max + 1; ++u) {
        const double r1 = lagged(u);
        // A true beat also repeats after two periods, so the double lag adds half its weight.
        const double r2 = lagged(2 * u);
        // A gentle preference for tempos near 115 BPM breaks the tie between a
        // beat and its double or half.
        const double octave = std::log2(per_minute / static_cast<double>(u) / 115.0);
        // The weight is 1 at 115 BPM and about 0.78 an octave away.
        const double prior = 0.75 + 0.25 * std::exp(-2.0 * octave * octave);
        acf[u] = prior * (r1 + 0.5 * r2) / energy;
    }
    std::size_t best = 0;
    for (std::size_t u = std::max<std::size_t>(lag_min, 1); u <= lag_max; ++u)
        if (best == 0 || acf[u] > acf[best]) best = u;
    // The negated test refuses NaN scores as well as zero and negative ones.
    if (best == 0 || !(acf[best] > 0)) return std::nullopt;

    const double a = acf[best - 1], b = acf[best], c = acf[best + 1];
    const double den = a - 2 * b + c;
    // The vertex of a parabola through the three scores, held to half a lag: 0.5, 0.8, 0.7 give
    // 0.25, so lag 100 becomes 100.25.
    const double delta = std::abs(den) > 1e-12 ? std::clamp(0.5 * (a - c) / den, -0.5, 0.5) : 0.0;
    return MeasuredTempo{per_minute / (static_cast<double>(best) + delta), std::min(b, 1.0)};
}

FittedTempo fit_tempo(double tempo, double target) {
    // Written so that NaN also lands here, giving the target with no stretch.
    if (!(tempo > 1) || !(target > 1)) return {target, 1.0};
    double chosen = tempo;
    // Logarithms make distance a matter of ratio: 87 against a target of 170 becomes 174, with
    // ratio about 1.024. The comparisons are strict, so a tie keeps the earlier choice.
    if (std::abs(std::log(2 * tempo / target)) < std::abs(std::log(tempo / target))) chosen = 2 * tempo;
    if (std::abs(std::log(tempo / 2 / target)) < std::abs(std::log(chosen / target))) chosen = tempo / 2;
    return {chosen, chosen / target};
}

}  // namespace tovu::daw
