// Second-order sections in transposed direct form II (f64), with two
// channels of state, and their design from the audio EQ cookbook.
#pragma once

namespace tovu::daw {

enum BiquadKind : unsigned {
    kBiquadPeaking = 1,
    kBiquadLowShelf = 2,
    kBiquadHighShelf = 3,
    kBiquadHighPass = 4,
    kBiquadLowPass = 5,  // and every other kind
};

struct BiquadSection {
    double a_s1 = 0.0, a_s2 = 0.0;  // channel A (left, or mid)
    double b_s1 = 0.0, b_s2 = 0.0;  // channel B (right, or side)
    double a1 = 0.0, a2 = 0.0, b0 = 0.0, b1 = 0.0, b2 = 0.0;  // divided by a0
};

// Frequency limited to 10 Hz .. 0.49 * fs, Q to at least 0.05; the state
// comes back zero.
BiquadSection biquad_design(unsigned kind, double freq, double gain_db, double q,
                            double sample_rate);

// One step on one channel's state pair.
inline double biquad_step(const BiquadSection& c, double& s1, double& s2, double x) {
    const double y = c.b0 * x + s1;
    s1 = c.b1 * x - c.a1 * y + s2;
    s2 = c.b2 * x - c.a2 * y;
    return y;
}

// The magnitude of the section's response at `freq`.
double biquad_magnitude(const BiquadSection& c, double freq, double sample_rate);

}  // namespace tovu::daw
