// The double-precision filter section of the vocal effects (Vox Filter, Vox
// Reverb, Vocal Halo) and its designs, after the Audio EQ Cookbook. A
// redesign replaces the coefficients and keeps the states, so that a moving
// filter does not click.
#pragma once

namespace tovu::daw {

struct VoxBiquad {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    // Transposed direct form II.
    double step(double x) {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
    float stepf(float x) { return static_cast<float>(step(static_cast<double>(x))); }
    // Coefficients of another section, keeping this one's states.
    void take_coefficients(const VoxBiquad& o) {
        b0 = o.b0, b1 = o.b1, b2 = o.b2, a1 = o.a1, a2 = o.a2;
    }
};

// Quality q designs at frequency f (Hz) and sample rate sr. The frequency is
// used as given: callers hold it inside 10 .. 0.49 x sr.
void vox_highpass(VoxBiquad& s, double f, double q, double sr);
void vox_lowpass(VoxBiquad& s, double f, double q, double sr);
// Unit gain at the centre.
void vox_bandpass(VoxBiquad& s, double f, double q, double sr);
void vox_low_shelf(VoxBiquad& s, double f, double gain_db, double sr);
void vox_high_shelf(VoxBiquad& s, double f, double gain_db, double sr);

// The two shared designs: frequency held to 10 .. 0.49 x sr, Q 0.7071 for
// the high-pass, slope 1 for the shelf.
void high_shelf_design(VoxBiquad& s, double f, double gain_db, double sr);
void highpass_design(VoxBiquad& s, double f, double sr);
// A low-pass of the same quality as highpass_design.
void lowpass_design(VoxBiquad& s, double f, double sr);

// The Q of the Butterworth-style quality "0.7071" as the designs above take it.
inline constexpr double kVoxQ7071 = 0.7071;

}  // namespace tovu::daw
