/*
 * Filters, searches and synthesises over lists of measurements. The loudness gates turn each block
 * power into a loudness and keep the powers, not the loudnesses. The cut-point search first takes
 * a median level over its range, then tests the candidate times against it, both reading the
 * envelope through the same frame lookup. The additive frames read a 2048-sample table, which one
 * overload builds before calling the other. No state outlives a call.
 */
#include "seqhelp/measurement_gates.h"

#include <algorithm>
#include <cmath>

#include "platform/total_order.h"
#include "seqhelp/cycle_tables.h"

namespace tovu::seqhelp {

namespace {

// Time 0.012 gives 2.4 and so frame 2. Negative and NaN times fall to frame 0, and huge ones are
// capped before the cast, since converting a double outside the integer's range is undefined.
std::size_t envelope_frame_of(double time) {
    const double f = std::floor(time / 0.005);
    if (!(f > 0.0)) return 0;
    if (f >= 1e15) return static_cast<std::size_t>(1e15);
    return static_cast<std::size_t>(f);
}

float envelope_level_at(std::span<const float> envelope, double time) {
    const std::size_t i = envelope_frame_of(time);
    return i < envelope.size() ? envelope[i] : 0.0f;
}

}  // namespace

// The floor keeps the logarithm finite, so silence reads -120.691. A NaN power passes through
// `std::max` as the first argument and gives NaN.
double block_loudness(double power) { return -0.691 + 10.0 * std::log10(std::max(power, 1e-12)); }

float block_loudness_f32(float power) { return -0.691f + 10.0f * std::log10(std::max(power, 1e-12f)); }

std::vector<double> blocks_above_absolute_gate(std::vector<double> powers) {
    // The negated test also erases NaN loudness, which `<= -70.0` would keep. A block at exactly
    // -70 goes too.
    std::erase_if(powers, [](double p) { return !(block_loudness(p) > -70.0); });
    return powers;
}

std::vector<double> blocks_above_gate(std::vector<double> powers, double gate) {
    std::erase_if(powers, [gate](double p) { return !(gate < block_loudness(p)); });
    return powers;
}

std::vector<float> blocks_above_gate_f32(std::vector<float> powers, float gate) {
    std::erase_if(powers, [gate](float p) { return !(gate < block_loudness_f32(p)); });
    return powers;
}

std::vector<double> values_in_middle_band(std::vector<double> values) {
    std::erase_if(values, [](double x) { return !(0.42 <= x && x < 0.78); });
    return values;
}

bool any_above_20(std::span<const float> values) { return std::any_of(values.begin(), values.end(), is_above_20); }

bool any_in_voice_range(std::span<const float> values) {
    return std::any_of(values.begin(), values.end(), in_voice_range);
}

// A zero sample counts as the low side, so -0.2, 0, 0.3 crosses once, at the 0.3. The index tests
// must come first, as they guard `samples[index - 1]`.
bool rising_zero_crossing(std::size_t index, std::size_t limit, std::span<const float> samples) {
    return index > 0 && index < limit && index < samples.size() && samples[index - 1] <= 0.0f && samples[index] > 0.0f;
}

bool time_near_target(std::span<const double> times, double target) {
    return std::any_of(times.begin(), times.end(), [target](double t) { return in_onset_window(t, target); });
}

// The seed takes part in the comparison, so an `initial` that ranks above the times in the window
// is kept.
double latest_time_near(std::span<const double> times, double target, double initial) {
    for (const double t : times)
        if (in_onset_window(t, target) && platform::total_order_key(t) >= platform::total_order_key(initial))
            initial = t;
    return initial;
}

float quiet_gap_reference(std::span<const float> envelope, double range_start, double range_end) {
    // The range lies inside a recording; the cap only keeps a runaway length from allocating.
    const std::size_t n = std::min<std::size_t>(envelope_frame_of(range_end - range_start), 100000000);
    // An empty or reversed range has no frames, and `levels[n / 2]` would then read past the end.
    if (n == 0) return 0.0f;
    std::vector<float> levels(n);
    for (std::size_t k = 0; k < n; ++k)
        levels[k] = envelope_level_at(envelope, range_start + static_cast<double>(k) * 0.005);
    // Only the middle element has to be in place, so no full sort is done. An even count takes the
    // upper middle: 0.1, 0.4, 0.2, 0.3 gives 0.3.
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(n / 2), levels.end());
    return levels[n / 2];
}

bool is_quiet_gap(double time, std::span<const float> envelope, double range_start, double range_end,
                  float reference) {
    if (!(range_start + 0.09 < time && time < range_end - 0.09)) return false;
    double dip = INFINITY;
    // The twelve probes run from 60 ms to 5 ms before the time. If every level is NaN, `dip` stays
    // infinite and the test fails.
    for (int k = 0; k < 12; ++k) {
        const float level = envelope_level_at(envelope, time - 0.06 + 0.005 * k);
        if (!std::isnan(level)) dip = std::min(dip, static_cast<double>(level));
    }
    // A reference of 0.2 asks for a dip below 0.11. The 1e-9 floor lets a silent range pass, where
    // 0 < 0 would fail.
    return dip < std::max(static_cast<double>(reference), 1e-9) * 0.55;
}

std::optional<double> first_quiet_gap_time(std::span<const double> times, std::span<const float> envelope,
                                           double range_start, double range_end) {
    // Taken once, as it depends on the range and not on the candidate. Candidates are tried in
    // list order, which need not be time order.
    const float reference = quiet_gap_reference(envelope, range_start, range_end);
    for (const double t : times)
        if (is_quiet_gap(t, envelope, range_start, range_end, reference)) return t;
    return std::nullopt;
}

float nearest_value_f32(std::span<const float> values, float target, float initial) {
    for (const float v : values)
        if (std::fabs(v - target) < std::fabs(initial - target)) initial = v;
    return initial;
}

// `std::fmax` returns the other operand when one is NaN, so a NaN seed is replaced by the first
// number.
float max_level_f32(std::span<const float> values, float initial) {
    for (const float v : values) initial = std::fmax(initial, v);
    return initial;
}

std::vector<float> additive_frame(std::size_t n, std::span<const float> amplitudes, std::span<const float> table) {
    std::vector<float> frame(2048, 0.0f);
    if (table.size() < 2048) return frame;
    // Limits the harmonics to the entries present; `amplitudes[0]` is never read.
    n = std::min(n, amplitudes.empty() ? 0 : amplitudes.size() - 1);
    for (std::size_t i = 0; i < 2048; ++i) {
        float sum = 0.0f;
        // Harmonic k steps through the table k samples at a time, and the remainder wraps it: i =
        // 700, k = 3 reads entry 2100 - 2048 = 52.
        for (std::size_t k = 1; k <= n; ++k) sum += amplitudes[k] * table[(i * k) % 2048];
        frame[i] = sum;
    }
    return frame;
}

std::vector<std::vector<float>> normalised_additive_frames(std::span<const std::vector<float>> harmonic_lists,
                                                           std::span<const float> table, float scale) {
    std::vector<std::vector<float>> out;
    out.reserve(harmonic_lists.size());
    for (const std::vector<float>& list : harmonic_lists) {
        // The empty test is needed because `size() - 1` would wrap to a huge count.
        std::vector<float> frame = additive_frame(list.empty() ? 0 : list.size() - 1, list, table);
        for (float& s : frame) s /= scale;
        out.push_back(std::move(frame));
    }
    return out;
}

std::vector<std::vector<float>> normalised_additive_frames(std::span<const std::vector<float>> harmonic_lists,
                                                           float scale) {
    std::vector<float> sine;
    sine.reserve(2048);
    sine_cycle_2048(0, 2048, sine);
    return normalised_additive_frames(harmonic_lists, sine, scale);
}

std::vector<float> frames_to_mono(std::span<const float> samples, std::size_t channels) {
    channels = std::max<std::size_t>(channels, 1);
    std::vector<float> out;
    // Rounds up, because a cut-off last frame still gives a sample: 5 samples in 2 channels give
    // 3.
    out.reserve((samples.size() + channels - 1) / channels);
    for (std::size_t i = 0; i < samples.size(); i += channels) {
        const float first = samples[i];
        // Channels past the second are ignored; a missing second repeats the first, so halving the
        // sum restores it.
        const float second = (channels >= 2 && i + 1 < samples.size()) ? samples[i + 1] : first;
        out.push_back((first + second) * 0.5f);
    }
    return out;
}

}  // namespace tovu::seqhelp
