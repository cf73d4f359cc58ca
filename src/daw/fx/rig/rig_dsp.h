// The arithmetic shared by the guitar rig's blocks: one second-order
// section and its five designs, one-pole time constants, an envelope
// follower, the rational saturation curve, a twice-oversampled shaper, a
// ring buffer with a fractional read and the LFO phase rule. Everything is
// single precision on purpose: the blocks' sound is defined in f32.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace tovu::daw::rig {

inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kPi = 3.1415927f;

// Keeps recursive states out of the denormal range once the input is silent.
inline float flush(float v) { return std::fabs(v) < 1e-18f ? 0.0f : v; }
inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float db(float v) { return std::pow(10.0f, v / 20.0f); }

struct Biquad {
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    float step(float x) {
        const float y = b0 * x + s1;
        const float n1 = b1 * x - a1 * y + s2;
        const float n2 = b2 * x - a2 * y;
        s1 = flush(n1);
        s2 = flush(n2);
        return y;
    }
    void set(float nb0, float nb1, float nb2, float na1, float na2) {
        b0 = nb0, b1 = nb1, b2 = nb2, a1 = na1, a2 = na2;
    }
};

// Design frequencies are held to [10 Hz, 0.45 sr].
inline float design_freq(float f, float sr) { return std::clamp(f, 10.0f, 0.45f * sr); }

void lowpass_coeffs(Biquad& b, float sr, float f, float divisor);
void highpass_coeffs(Biquad& b, float sr, float f, float divisor);
void peaking_coeffs(Biquad& b, float sr, float f, float divisor, float gain_db);
void low_shelf_coeffs(Biquad& b, float sr, float f, float gain_db);
void high_shelf_coeffs(Biquad& b, float sr, float f, float gain_db);

inline float time_coeff(float seconds, float sr) {
    return 1.0f - std::exp(-1.0f / std::max(seconds * sr, 1.0f));
}
inline float cutoff_coeff(float hz, float sr) { return 1.0f - std::exp(-kTwoPi * hz / sr); }

inline float follow_envelope(float env, float x, float attack, float release) {
    const float a = std::fabs(x);
    env += (a - env) * (a > env ? attack : release);
    return flush(env);
}

inline float soft_clip3(float x) {
    const float t = std::clamp(x, -3.0f, 3.0f);
    return t * (t * t + 27.0f) / (9.0f * t * t + 27.0f);
}
// Negative excursions saturate at -1/h; small signals keep slope 1.
inline float soft_clip3_asym(float v, float h) { return v >= 0.0f ? soft_clip3(v) : soft_clip3(h * v) / h; }

struct OversampledShaper {
    float prev = 0.0f;
    Biquad decim1, decim2;

    // The decimation pair for the construction rate; never redesigned.
    void design(float sr);
    template <class Curve>
    float step(float x, Curve curve) {
        const float mid = (prev + x) / 2.0f;
        const float r = curve(mid);
        const float q = curve(x);
        prev = x;
        decim2.step(decim1.step(r));
        return decim2.step(decim1.step(q));
    }
};

struct DelayLine {
    std::vector<float> buffer;
    std::size_t w = 0;

    // Room for `seconds` at sr plus `extra` samples, at least 8.
    void init(float seconds, float sr, std::size_t extra = 16);
    std::size_t size() const { return buffer.size(); }
    float max_delay() const { return static_cast<float>(buffer.size()) - 2.0f; }
    // Delay d (already clamped to [1, N - 2]) relative to index j.
    float read(float d, std::size_t j) const {
        const std::size_t n = buffer.size();
        const auto i = static_cast<std::size_t>(d);
        const float frac = d - static_cast<float>(i);
        const float a = buffer[(n + j - i) % n];
        const float b = buffer[(n + j - i - 1) % n];
        return a + (b - a) * frac;
    }
    void push(float v) {
        if (++w == buffer.size()) w = 0;
        buffer[w] = v;
    }
};

// Returns the phase before this sample's step, then advances it.
inline float lfo_advance(float& phase, float inc) {
    const float p = phase;
    phase += inc;
    if (phase >= 1.0f) phase -= 1.0f;
    return p;
}

}  // namespace tovu::daw::rig
