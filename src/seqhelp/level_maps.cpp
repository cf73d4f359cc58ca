/*
 * Turns lists of levels, frequencies and pitches into scaled, clamped or flagged lists of the same
 * length. The list forms hand a one-value rule to `map_each`, which runs it over the input in
 * order and returns a new vector. Rules that are also needed for single values stand as functions
 * of their own, and the list forms call those, so both give the same result. Nothing is kept
 * between calls.
 */
#include "seqhelp/level_maps.h"

#include <cmath>

#include "seqhelp/list_map.h"

namespace tovu::seqhelp {

namespace {

// Lower bound first; NaN fails both tests and passes unchanged.
template <class T>
T clamp_nan_passes(T x, T lo, T hi) {
    if (x < lo) x = lo;
    if (x > hi) x = hi;
    return x;
}

}  // namespace

// Works in semitones, and the two windows cannot both match. With reference 60, 72.5 is 0.5 from
// the octave above and becomes 60.5, while 47.5 becomes 59.5; 73 is a full 1.0 off and stays.
float octave_jump_fix(float x, float reference) {
    if (std::fabs(x - reference - 12.0f) < 0.8f) return x - 12.0f;
    if (std::fabs(x - reference + 12.0f) < 0.8f) return x + 12.0f;
    return x;
}

float meter_fraction(float x) { return clamp_nan_passes(x / 1.6f, 0.0f, 1.0f); }

std::optional<float> sung_frequency_to_midi(float hz) {
    // The negated test also turns NaN away, so the logarithm sees only numbers inside the range.
    if (!(hz > 60.0f && hz < 1400.0f)) return std::nullopt;
    return 12.0f * std::log2(hz / 440.0f) + 69.0f;
}

double frequency_to_midi(float hz) {
    // Zero, negative and NaN input give NaN instead of being dropped, which keeps the list form
    // aligned with its input. 440 Hz gives 69 and 880 Hz gives 81.
    if (!(hz > 0.0f)) return std::nan("");
    return 12.0 * std::log2(static_cast<double>(hz) / 440.0) + 69.0;
}

std::vector<double> positive_flags(std::span<const double> values) {
    return map_each<double>(values, [](double x) { return x > 0.0 ? 1.0 : 0.0; });
}

std::vector<double> ratios_to_reference(std::span<const double> values, double r) {
    return map_each<double>(values, [r](double x) { return x / r; });
}

// The added 1e-12 keeps a zero value finite: it gives -12 instead of minus infinity.
std::vector<double> log_ratios_to_reference(std::span<const double> values, double r) {
    return map_each<double>(values, [r](double x) { return std::log10(x / r + 1e-12); });
}

// With r = -10 the window runs from -34 to -10, so -22 maps to 12 / 24 = 0.5.
std::vector<double> last_24_db_levels(std::span<const double> values, double r) {
    return map_each<double>(values, [r](double x) { return clamp_nan_passes((x - (r - 24.0)) / 24.0, 0.0, 1.0); });
}

// The comparison is strict and false for NaN, so such a ratio is flagged 0.
std::vector<double> above_30_percent_flags(std::span<const double> values, double r) {
    return map_each<double>(values, [r](double x) { return x / r > 0.3 ? 1.0 : 0.0; });
}

std::vector<double> clamped_ratios(std::span<const double> values, double r) {
    return map_each<double>(values, [r](double x) { return clamp_nan_passes(x / r, 0.0, 1.0); });
}

// Unlike `clamped_ratios`, a zero value still comes out as 0.05.
std::vector<double> floored_ratios(std::span<const double> values, double r) {
    return map_each<double>(values, [r](double x) { return clamp_nan_passes(x / r, 0.05, 1.0); });
}

std::vector<double> offsets_from_reference(std::span<const double> values, double r) {
    return map_each<double>(values, [r](double x) { return x - r; });
}

// 1200 cents give 2.0; the power is taken in double and narrowed only at the end.
std::vector<float> cents_to_ratios(std::span<const double> cents) {
    return map_each<float>(cents, [](double x) { return static_cast<float>(std::exp2(x / 1200.0)); });
}

// Divides by 10, not 20, because the result is power and not amplitude: 20 dB gives 100.
std::vector<double> db_to_power(std::span<const float> db) {
    return map_each<double>(db, [](float x) { return std::pow(10.0, static_cast<double>(x) / 10.0); });
}

// Capturing `gain` by reference is sound because `map_each` finishes before this returns.
std::vector<float> gained_values(std::span<const float> values, const float& gain) {
    return map_each<float>(values, [&gain](float x) { return x * gain; });
}

std::vector<float> absolute_values(std::span<const float> values) {
    return map_each<float>(values, [](float x) { return std::fabs(x); });
}

std::vector<float> meter_fractions(std::span<const float> values) {
    return map_each<float>(values, meter_fraction);
}

// For a positive r, 0 stays 0 and x = r gives ln(301), about 5.71, so low levels are spread out
// and high ones squeezed.
std::vector<float> log_compressed_levels(std::span<const float> values, float r) {
    return map_each<float>(values, [r](float x) { return std::log(1.0f + x * 300.0f / r); });
}

std::vector<float> peak_fractions(std::span<const float> values, float r) {
    return map_each<float>(values, [r](float x) { return clamp_nan_passes(x / r, 0.0f, 1.0f); });
}

std::vector<double> frequencies_to_midi(std::span<const float> hz) {
    return map_each<double>(hz, frequency_to_midi);
}

std::vector<std::optional<float>> sung_frequencies_to_midi(std::span<const float> hz) {
    return map_each<std::optional<float>>(hz, sung_frequency_to_midi);
}

std::vector<float> octave_jump_fixes(std::span<const float> pitches, float reference) {
    return map_each<float>(pitches, [reference](float x) { return octave_jump_fix(x, reference); });
}

// The sign is dropped: 0.25 semitones above or below the reference both give 25.
std::vector<float> cent_deviations(std::span<const float> pitches, float reference) {
    return map_each<float>(pitches, [reference](float x) { return std::fabs(x - reference) * 100.0f; });
}

}  // namespace tovu::seqhelp
