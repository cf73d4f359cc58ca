/*
 * Turns trigger points and threshold crossings into gain dips over a stereo block. trigger only
 * arms a duck and set_points only stores points; process starts the ducks, steps one shared
 * envelope per frame and carries its gain into the next block. A new duck starts from the gain
 * reached so far, so retriggering does not jump.
 */
#include "daw/fx/ducker.h"

#include <algorithm>
#include <cmath>

#include "daw/param.h"

namespace tovu::daw {
namespace {

float ducker_clamp_unit(float x) { return std::clamp(x, 0.0f, 1.0f); }

// The gain `t` seconds into a duck from `start` down to `target`.
float envelope_gain(const DuckerSettings& s, float start, float target, float t) {
    // The attack follows a smoothstep, level at both ends and halfway at x = 0.5.
    if (t < s.attack) {
        const float x = ducker_clamp_unit(t / std::max(s.attack, 0.0001f));
        return start + (target - start) * x * x * (3.0f - 2.0f * x);
    }
    if (t - s.attack < s.hold) return target;
    // Above 1 the curve exponent makes recovery start slowly: at 1.6, half the release has
    // regained only about a third of the dip.
    const float x = ducker_clamp_unit((t - s.attack - s.hold) / std::max(s.release, 0.001f));
    return target + (1.0f - target) * std::pow(x, s.curve);
}

}  // namespace

float ducker_attack_seconds(float x) { return 0.04f * x * x + 0.0005f; }
float ducker_release_seconds(float x) { return 1.17f * x * x + 0.03f; }

// Inverts ducker_attack_seconds, holding times outside 0.5..40.5 ms to the ends: 10.5 ms gives
// sqrt(0.01 / 0.04) = 0.5.
float ducker_attack_param(double ms) {
    return static_cast<float>(std::sqrt(std::clamp((ms / 1000.0 - 0.0005) / 0.04, 0.0, 1.0)));
}

// Inverts ducker_release_seconds over 30..1200 ms: 322.5 ms gives 0.5.
float ducker_release_param(double ms) {
    return static_cast<float>(std::sqrt(std::clamp((ms / 1000.0 - 0.03) / 1.17, 0.0, 1.0)));
}

std::vector<float> duck_gain_curve(const DuckerSettings& s, std::size_t n) {
    if (n < 3) n = 2;
    const float total = s.attack + s.hold + s.release;
    const float target = std::pow(10.0f, -s.depth_db / 20.0f);
    // At least two points keep n - 1 from being zero in the division below.
    std::vector<float> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        const float t = 1.15f * total * static_cast<float>(k) / static_cast<float>(n - 1);
        // Past the release the envelope has ended: exactly unity.
        out[k] = t > total ? 1.0f : envelope_gain(s, 1.0f, target, t);
    }
    return out;
}

void Ducker::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    const float x = clamp01(value);
    // The ranges are 0..30 dB of depth, 0..0.2 s of hold, a curve of 0.4..4 and a threshold of
    // -50..-6 dB.
    if (name == "depth") s_.depth_db = 30.0f * x;
    else if (name == "attack") s_.attack = ducker_attack_seconds(x);
    else if (name == "hold") s_.hold = 0.2f * x;
    else if (name == "release") s_.release = ducker_release_seconds(x);
    else if (name == "curve") s_.curve = 3.6f * x + 0.4f;
    else if (name == "thresh") threshold_ = std::pow(10.0f, (44.0f * x - 50.0f) / 20.0f);
    else if (name == "mix") mix_ = x;
}

// Arms on the rise above the threshold only, so a level that stays high ducks once. Flag off
// forgets the state, and the next loud level arms again.
void Ducker::trigger(std::uint32_t flag, float level) {
    if (flag != 1) {
        above_ = false;
        return;
    }
    const bool over = level > threshold_;
    if (over && !above_) armed_ = true;
    above_ = over;
}

void Ducker::set_points(std::span<const TriggerPoint> points) { points_.assign(points.begin(), points.end()); }

std::vector<float> Ducker::meters() const { return duck_gain_curve(s_, 64); }

// Stable by frame offset: equal offsets keep the order they were given in,
// so the last of them decides. Few points: insertion; many: a merge whose
// scratch storage is kept.
void Ducker::sort_points() {
    const std::size_t n = points_.size();
    auto less = [](const TriggerPoint& a, const TriggerPoint& b) { return a.frame < b.frame; };
    if (n <= 20) {
        for (std::size_t i = 1; i < n; ++i) {
            const TriggerPoint p = points_[i];
            std::size_t j = i;
            while (j > 0 && less(p, points_[j - 1])) {
                points_[j] = points_[j - 1];
                --j;
            }
            points_[j] = p;
        }
        return;
    }
    scratch_.resize(n);
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::merge(points_.begin() + lo, points_.begin() + mid, points_.begin() + mid, points_.begin() + hi,
                       scratch_.begin() + lo, less);
        }
        // Each pass merges into scratch_, so the swap makes its result the input of the next,
        // wider pass.
        points_.swap(scratch_);
    }
}

void Ducker::process(std::span<float> block) {
    if (points_.empty() && !armed_ && !active_) {
        current_ = 1.0f;
        return;
    }
    sort_points();
    if (armed_) {
        start_ = current_;
        // The min keeps a new duck from raising a gain that is already lower.
        target_ = std::min(std::pow(10.0f, -s_.depth_db / 20.0f), current_);
        time_ = 0.0f;
        active_ = true;
        armed_ = false;
    }
    const float dt = 1.0f / sample_rate_;
    const float total = s_.attack + s_.hold + s_.release;
    const std::size_t frames = block.size() / 2;
    std::size_t j = 0;
    float prev = current_;
    for (std::size_t i = 0; i < frames; ++i) {
        // When several points are due, only the last takes effect.
        if (j < points_.size() && points_[j].frame <= i) {
            while (j + 1 < points_.size() && points_[j + 1].frame <= i) ++j;
            const float v = ducker_clamp_unit(points_[j].value);
            ++j;
            start_ = prev;
            // Value 0 still gives 55 % of the depth: 13.5 dB becomes 7.425 dB, a gain of about
            // 0.43.
            target_ = std::min(std::pow(10.0f, -(0.55f + 0.45f * v) * s_.depth_db / 20.0f), start_);
            time_ = 0.0f;
            active_ = true;
        }
        // Read before time_ advances, so a duck's first frame has exactly the start gain.
        const float g = active_ ? envelope_gain(s_, start_, target_, time_) : 1.0f;
        if (active_) {
            time_ += dt;
            if (time_ > total) active_ = false;
        }
        // mix scales the reduction: a g of 0.2 at mix 0.5 gives 0.6. prev keeps g itself, so the
        // envelope does not depend on mix.
        const float gain = (g - 1.0f) * mix_ + 1.0f;
        block[2 * i] *= gain;
        block[2 * i + 1] *= gain;
        prev = g;
    }
    // Points belong to the block they were given for.
    points_.clear();
    current_ = prev;
}

}  // namespace tovu::daw
