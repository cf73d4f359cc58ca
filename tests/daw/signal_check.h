// Small measurements shared by the instrument and effect tests: the usual
// sample rate, a NaN to feed parameters, level over a whole buffer, and
// block-wise processing and construction of an effect by its name.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "daw/fx/effect_factory.h"

namespace tovu::daw::test {

inline constexpr float kRate = 48000.0f;
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Root mean square over every sample of the buffer (both channels).
inline double rms(std::span<const float> x) {
    double s = 0.0;
    for (float v : x) s += double(v) * v;
    return std::sqrt(s / x.size());
}

// Gain at `hz` of the one-pole DC blocker y = g (x - x1) + pole y1.
inline double dc_blocker_gain(double hz, double pole, double g = 1.0, double rate = kRate) {
    const double w = 2.0 * 3.14159265358979323846 * hz / rate;
    const double num = 2.0 * std::sin(w / 2.0);  // |1 - e^-jw|
    const double den = std::sqrt(1.0 - 2.0 * pole * std::cos(w) + pole * pole);
    return g * num / den;
}

// Largest magnitude of any sample.
inline float peak(std::span<const float> x) {
    float p = 0.0f;
    for (float v : x) p = std::max(p, std::fabs(v));
    return p;
}

// Runs an interleaved stereo buffer through an effect in blocks, as the
// engine does.
template <class Fx>
void run_blocks(Fx& fx, std::vector<float>& audio, std::size_t block_frames = 64) {
    for (std::size_t at = 0; at < audio.size(); at += 2 * block_frames) {
        const std::size_t n = std::min(2 * block_frames, audio.size() - at);
        fx.process(std::span<float>(audio.data() + at, n));
    }
}

// The factory's effect of that name as its concrete type (a failure, and a
// null pointer, when it is another type).
template <class T>
std::unique_ptr<T> made(const char* name, float rate = kRate) {
    auto fx = make_effect(name, rate);
    auto* t = dynamic_cast<T*>(fx.get());
    EXPECT_NE(t, nullptr) << name;
    fx.release();
    return std::unique_ptr<T>(t);
}

}  // namespace tovu::daw::test
