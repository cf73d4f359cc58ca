/*
 * Turns a filter kind, frequency, gain and Q into normalized coefficients, and evaluates such a
 * set at one frequency. The design limits its inputs first, then shared terms feed a switch that
 * fills six raw coefficients, which are finally scaled down to five. The magnitude depends on the
 * coefficients alone and ignores the channel state.
 */
#include "daw/dsp/biquad.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace tovu::daw {

BiquadSection biquad_design(unsigned kind, double freq, double gain_db, double q,
                            double sample_rate) {
    // The upper limit is applied last, so it wins if the two cross; w0 stays below pi, which keeps
    // its sine and alpha positive.
    const double f = std::min(std::max(freq, 10.0), 0.49 * sample_rate);
    q = std::max(q, 0.05);
    // The divisor is 40, not 20, because the peak gain comes out as a * a: 12 dB gives a = 1.995
    // and a gain of 3.98.
    const double a = std::pow(10.0, gain_db / 40.0);
    const double w0 = 2.0 * std::numbers::pi * f / sample_rate;
    const double cw = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    double b0, b1, b2, a0, a1, a2;
    switch (kind) {
        case kBiquadPeaking:
            b0 = 1.0 + alpha * a;
            b1 = -2.0 * cw;
            b2 = 1.0 - alpha * a;
            a0 = 1.0 + alpha / a;
            a1 = -2.0 * cw;
            a2 = 1.0 - alpha / a;
            break;
        case kBiquadLowShelf: {
            const double sa = 2.0 * std::sqrt(a) * alpha;
            b0 = a * ((a + 1.0) - (a - 1.0) * cw + sa);
            b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * cw);
            b2 = a * ((a + 1.0) - (a - 1.0) * cw - sa);
            a0 = (a + 1.0) + (a - 1.0) * cw + sa;
            a1 = -2.0 * ((a - 1.0) + (a + 1.0) * cw);
            a2 = (a + 1.0) + (a - 1.0) * cw - sa;
            break;
        }
        case kBiquadHighShelf: {
            const double sa = 2.0 * std::sqrt(a) * alpha;
            b0 = a * ((a + 1.0) + (a - 1.0) * cw + sa);
            b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * cw);
            b2 = a * ((a + 1.0) + (a - 1.0) * cw - sa);
            a0 = (a + 1.0) - (a - 1.0) * cw + sa;
            a1 = 2.0 * ((a - 1.0) - (a + 1.0) * cw);
            a2 = (a + 1.0) - (a - 1.0) * cw - sa;
            break;
        }
        case kBiquadHighPass:
            b0 = (1.0 + cw) / 2.0;
            b1 = -(1.0 + cw);
            b2 = b0;
            a0 = 1.0 + alpha;
            a1 = -2.0 * cw;
            a2 = 1.0 - alpha;
            break;
        // Unity gain at 0 Hz, since the b and a coefficients both sum to 2 - 2 * cw; gain_db has
        // no effect here.
        default:
            b0 = (1.0 - cw) / 2.0;
            b1 = 1.0 - cw;
            b2 = b0;
            a0 = 1.0 + alpha;
            a1 = -2.0 * cw;
            a2 = 1.0 - alpha;
            break;
    }
    BiquadSection s;
    s.b0 = b0 / a0;
    s.b1 = b1 / a0;
    s.b2 = b2 / a0;
    s.a1 = a1 / a0;
    s.a2 = a2 / a0;
    return s;
}

double biquad_magnitude(const BiquadSection& c, double freq, double sample_rate) {
    const double w = 2.0 * std::numbers::pi * freq / sample_rate;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = std::polar(1.0, -2.0 * w);
    const std::complex<double> num = c.b0 + c.b1 * z1 + c.b2 * z2;
    const std::complex<double> den = 1.0 + c.a1 * z1 + c.a2 * z2;
    // std::norm is the squared magnitude, hence one root over the ratio; the floor avoids dividing
    // by zero.
    return std::sqrt(std::norm(num) / std::max(std::norm(den), 1e-30));
}

}  // namespace tovu::daw
