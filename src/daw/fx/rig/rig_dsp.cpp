/*
 * Turns frequencies, widths and gains into normalised second-order coefficients, and prepares the
 * oversampled shaper and the delay buffer. The designs share a clamped angle and divide by a0, as
 * Biquad::step assumes a leading coefficient of 1. They replace coefficients without touching
 * filter state, so a running filter can be retuned between samples.
 */
#include "daw/fx/rig/rig_dsp.h"

namespace tovu::daw::rig {
namespace {

struct Design {
    float c, s;
};

Design angle(float sr, float f) {
    const float w = kTwoPi * design_freq(f, sr) / sr;
    return {std::cos(w), std::sin(w)};
}

}  // namespace

// The divisor is twice Q, so 1.414 gives a Butterworth response; gain at DC is exactly 1.
void lowpass_coeffs(Biquad& b, float sr, float f, float divisor) {
    const auto [c, s] = angle(sr, f);
    const float alpha = s / divisor;
    const float a0 = 1.0f + alpha;
    const float e = (1.0f - c) / 2.0f / a0;
    b.set(e, (1.0f - c) / a0, e, -2.0f * c / a0, (1.0f - alpha) / a0);
}

void highpass_coeffs(Biquad& b, float sr, float f, float divisor) {
    const auto [c, s] = angle(sr, f);
    const float alpha = s / divisor;
    const float a0 = 1.0f + alpha;
    const float e = (1.0f + c) / 2.0f / a0;
    b.set(e, -(1.0f + c) / a0, e, -2.0f * c / a0, (1.0f - alpha) / a0);
}

void peaking_coeffs(Biquad& b, float sr, float f, float divisor, float gain_db) {
    const auto [c, s] = angle(sr, f);
    const float alpha = s / divisor;
    // A is the square root of the linear gain, since the centre gain works out as A squared: +12
    // dB gives A near 2 and a peak near 4. At 0 dB numerator and denominator match.
    const float A = std::pow(10.0f, gain_db / 40.0f);
    const float a0 = 1.0f + alpha / A;
    b.set((1.0f + alpha * A) / a0, -2.0f * c / a0, (1.0f - alpha * A) / a0, -2.0f * c / a0,
          (1.0f - alpha / A) / a0);
}

void low_shelf_coeffs(Biquad& b, float sr, float f, float gain_db) {
    const auto [c, s] = angle(sr, f);
    const float A = std::pow(10.0f, gain_db / 40.0f);
    // This equals s / 1.414, a fixed shelf Q of about 0.707.
    const float alpha = s * 0.5f * 1.4142135f;
    const float k = 2.0f * std::sqrt(A) * alpha;
    const float a0 = (A + 1.0f) + (A - 1.0f) * c + k;
    b.set(A * ((A + 1.0f) - (A - 1.0f) * c + k) / a0, 2.0f * A * ((A - 1.0f) - (A + 1.0f) * c) / a0,
          A * ((A + 1.0f) - (A - 1.0f) * c - k) / a0, -2.0f * ((A - 1.0f) + (A + 1.0f) * c) / a0,
          ((A + 1.0f) + (A - 1.0f) * c - k) / a0);
}

void high_shelf_coeffs(Biquad& b, float sr, float f, float gain_db) {
    const float A = std::pow(10.0f, gain_db * 0.5f * 0.05f);
    const auto [c, s] = angle(sr, f);
    const float alpha = s * 0.5f * 1.4142135f;
    const float k = 2.0f * std::sqrt(A) * alpha;
    const float a0 = (A + 1.0f) - (A - 1.0f) * c + k;
    b.set(A * ((A + 1.0f) + (A - 1.0f) * c + k) / a0, -2.0f * A * ((A - 1.0f) + (A + 1.0f) * c) / a0,
          A * ((A + 1.0f) + (A - 1.0f) * c - k) / a0, 2.0f * ((A - 1.0f) - (A + 1.0f) * c) / a0,
          ((A + 1.0f) - (A - 1.0f) * c - k) / a0);
}

void OversampledShaper::design(float sr) {
    const float fs2 = 2.0f * sr;
    // Runs at twice sr, so the angle is computed here against fs2. At 48 kHz the cutoff is 20160
    // Hz, below the 24 kHz limit of the base rate.
    const float fc = std::min(std::max(0.42f * sr, 10.0f), 0.45f * fs2);
    const float w = kTwoPi * fc / fs2;
    const float c = std::cos(w), s = std::sin(w);
    auto lp = [&](Biquad& b, float divisor) {
        const float alpha = s / divisor;
        const float a0 = 1.0f + alpha;
        const float e = (1.0f - c) / 2.0f / a0;
        b.set(e, (1.0f - c) / a0, e, -2.0f * c / a0, (1.0f - alpha) / a0);
    };
    // These two divisors make the cascade a fourth-order Butterworth lowpass.
    lp(decim1, 1.0824f);
    lp(decim2, 2.6132f);
    decim1.s1 = decim1.s2 = decim2.s1 = decim2.s2 = 0.0f;
    prev = 0.0f;
}

void DelayLine::init(float seconds, float sr, std::size_t extra) {
    const float product = seconds * sr;
    // The test sends negative and NaN products to 0, because converting them to an unsigned size
    // is undefined. Half a second at 48 kHz gives 24000 + 16 slots.
    const std::size_t whole = (product > 0.0f) ? static_cast<std::size_t>(product) : 0;
    buffer.assign(std::max<std::size_t>(whole + extra, 8), 0.0f);
    w = 0;
}

}  // namespace tovu::daw::rig
