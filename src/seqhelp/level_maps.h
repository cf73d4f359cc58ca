// Element-by-element maps of number lists: levels against a reference,
// thresholds, decibel scales, frequencies as MIDI note numbers, octave-jump
// fixes and cent deviations of pitch curves. Every map keeps the order and
// gives one output per input. Clamps take the lower bound first, so a value
// that is not a number passes them unchanged. A reference of zero is the
// caller's to avoid.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace tovu::seqhelp {

// The one-value forms the lists are made of.
float octave_jump_fix(float x, float reference);
// The meters' scale: x / 1.6 kept in 0..1.
float meter_fraction(float x);
std::optional<float> sung_frequency_to_midi(float hz);
double frequency_to_midi(float hz);

std::vector<double> positive_flags(std::span<const double> values);
std::vector<double> ratios_to_reference(std::span<const double> values, double r);
std::vector<double> log_ratios_to_reference(std::span<const double> values, double r);
// The top 24 dB below r onto 0..1.
std::vector<double> last_24_db_levels(std::span<const double> values, double r);
std::vector<double> above_30_percent_flags(std::span<const double> values, double r);
std::vector<double> clamped_ratios(std::span<const double> values, double r);
std::vector<double> floored_ratios(std::span<const double> values, double r);
std::vector<double> offsets_from_reference(std::span<const double> values, double r);
std::vector<float> cents_to_ratios(std::span<const double> cents);
std::vector<double> db_to_power(std::span<const float> db);
std::vector<float> gained_values(std::span<const float> values, const float& gain);
std::vector<float> absolute_values(std::span<const float> values);
std::vector<float> meter_fractions(std::span<const float> values);
std::vector<float> log_compressed_levels(std::span<const float> values, float r);
std::vector<float> peak_fractions(std::span<const float> values, float r);
std::vector<double> frequencies_to_midi(std::span<const float> hz);
// Only strictly between 60 and 1400 Hz; in single precision.
std::vector<std::optional<float>> sung_frequencies_to_midi(std::span<const float> hz);
// A value 12 above the reference (within 0.8) is lowered, one 12 below raised.
std::vector<float> octave_jump_fixes(std::span<const float> pitches, float reference);
std::vector<float> cent_deviations(std::span<const float> pitches, float reference);

}  // namespace tovu::seqhelp
