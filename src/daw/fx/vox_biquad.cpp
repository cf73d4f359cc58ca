/*
 * Computes coefficients for second-order filter sections from frequency, quality or gain, and
 * sample rate. Each design works out the raw cookbook terms and passes them to set(), which writes
 * only the coefficients, so running states survive a redesign. The vox_ functions use the
 * frequency as given, while the _design functions first limit it with hold().
 */
#include "daw/fx/vox_biquad.h"

#include <algorithm>
#include <cmath>

namespace tovu::daw {
namespace {

// 2 pi as the f32 value widened, as the designs compute it.
constexpr double kVoxBiquadTwoPi = 6.2831854820251465;

// Dividing by a0 here lets VoxBiquad::step() work without it.
void set(VoxBiquad& s, double b0, double b1, double b2, double a0, double a1, double a2) {
    s.b0 = b0 / a0;
    s.b1 = b1 / a0;
    s.b2 = b2 / a0;
    s.a1 = a1 / a0;
    s.a2 = a2 / a0;
}

// At 48000 Hz the upper limit is 23520 Hz. The inner max keeps the bounds of clamp in order at
// very low rates.
double hold(double f, double sr) { return std::clamp(f, 10.0, std::max(10.0, 0.49 * sr)); }

// A high- or low-pass with the given alpha.
void pass(VoxBiquad& s, double f, double sr, double alpha_div, bool high) {
    // alpha_div is twice the Q. At 0 Hz the low-pass coefficients sum to 2(1 - c) above and below,
    // a gain of 1, while those of the high-pass cancel to 0.
    const double w = kVoxBiquadTwoPi * f / sr;
    const double c = std::cos(w), alpha = std::sin(w) / alpha_div;
    if (high) set(s, (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    else set(s, (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

}  // namespace

void vox_highpass(VoxBiquad& s, double f, double q, double sr) { pass(s, f, sr, 2.0 * q, true); }
void vox_lowpass(VoxBiquad& s, double f, double q, double sr) { pass(s, f, sr, 2.0 * q, false); }

void vox_bandpass(VoxBiquad& s, double f, double q, double sr) {
    const double w = kVoxBiquadTwoPi * f / sr;
    const double alpha = std::sin(w) / (2.0 * q);
    set(s, alpha, 0.0, -alpha, 1 + alpha, -2 * std::cos(w), 1 - alpha);
}

void vox_low_shelf(VoxBiquad& s, double f, double gain_db, double sr) {
    const double w = kVoxBiquadTwoPi * f / sr;
    // A is the square root of the shelf's linear gain: 12 dB gives A = 1.995 and a gain of A
    // squared, 3.98, at 0 Hz. With 0 dB, A is 1 and the section passes its input unchanged.
    const double A = std::pow(10.0, gain_db / 40.0), c = std::cos(w);
    const double alpha = std::sin(w) * 0.70710678, r = 2.0 * std::sqrt(A) * alpha;
    set(s, A * ((A + 1) - (A - 1) * c + r), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - r),
        (A + 1) + (A - 1) * c + r, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - r);
}

void vox_high_shelf(VoxBiquad& s, double f, double gain_db, double sr) {
    const double w = kVoxBiquadTwoPi * f / sr;
    // The mirror of the low shelf: gain 1 at 0 Hz, rising or falling to A squared at half the
    // sample rate.
    const double A = std::pow(10.0, gain_db / 40.0), c = std::cos(w);
    const double alpha = std::sin(w) * 0.70710678, r = 2.0 * std::sqrt(A) * alpha;
    set(s, A * ((A + 1) + (A - 1) * c + r), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - r),
        (A + 1) - (A - 1) * c + r, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - r);
}

void high_shelf_design(VoxBiquad& s, double f, double gain_db, double sr) { vox_high_shelf(s, hold(f, sr), gain_db, sr); }
void highpass_design(VoxBiquad& s, double f, double sr) { pass(s, hold(f, sr), sr, 1.4142, true); }
void lowpass_design(VoxBiquad& s, double f, double sr) { pass(s, hold(f, sr), sr, 1.4142, false); }

}  // namespace tovu::daw
