/*
 * Each generator wraps its formula in a lambda from phase t to one sample, and each_sample runs
 * that lambda over the index range and appends the results. A sample depends only on its own index
 * and the parameters, so a frame built in several consecutive ranges comes out the same as one
 * built in a single call. Nothing clips or normalises the results afterwards, so some shapes go
 * beyond -1..1.
 */
#include "seqhelp/wavetable_frames.h"

#include <cmath>

namespace tovu::seqhelp {
namespace {

constexpr float kFrameTwoPi = 6.2831855f;
constexpr float kFramePi = 3.1415927f;

template <class F>
void each_sample(FrameIndex first, FrameIndex end, FrameOut& out, F&& sample) {
    // Within a frame t stays below 1: the last index, 2047, gives about 0.9995. Several formulas
    // rely on this.
    for (FrameIndex i = first; i < end; ++i) out.push_back(sample(static_cast<float>(i) * (1.0f / 2048.0f)));
}

}  // namespace

// Truncation goes toward zero, so a negative input keeps its sign: -0.25 stays -0.25 and does not
// become 0.75.
float frame_frac(float u) { return u - std::trunc(u); }
// For u from 0 the saw climbs toward 1, drops to -1 at u = 0.5 and climbs back to 0 at u = 1.
float frame_saw(float u) { return 2.0f * frame_frac(u + 0.5f) - 1.0f; }
float frame_fold(float v) {
    // The fold repeats every 4: 1.5 gives r = 2.5 and folds to 0.5. fmod keeps the sign, so -1.5
    // gives -0.5, is lifted to 3.5 and folds to -0.5.
    float r = std::fmod(v + 1.0f, 4.0f);
    if (r < 0.0f) r += 4.0f;
    return r < 2.0f ? r - 1.0f : 3.0f - r;
}

void nova_frame_pulse_width(const float& width, FrameIndex first, FrameIndex end, FrameOut& out) {
    // A width of 0.25 makes samples 0 to 511 high and the other 1536 low.
    each_sample(first, end, out, [&](float t) { return width > frame_frac(t) ? 1.0f : -1.0f; });
}

void nova_frame_mirror_saw(const float& peak, FrameIndex first, FrameIndex end, FrameOut& out) {
    each_sample(first, end, out, [&](float t) {
        // Rises from -1 to 1 at the peak, then falls back toward -1. The comparison also guards
        // the divisions: a peak of 0 never takes the first branch, and a peak of 1 never takes the
        // second while t is below 1.
        return peak > t ? 2.0f * t / peak - 1.0f : 1.0f - 2.0f * (t - peak) / (1.0f - peak);
    });
}

void nova_frame_saw_octaves(const float& amount, FrameIndex first, FrameIndex end, FrameOut& out) {
    each_sample(first, end, out, [&](float t) {
        // At amount 1 the weights 1 + 0.7 + 0.5 equal the divisor 2.2; for amounts between 0 and 1
        // they stay at or below it, so the mix keeps within -1..1.
        return (frame_saw(t) + 0.7f * amount * frame_saw(2.0f * t) + 0.5f * amount * amount * frame_saw(4.0f * t)) /
               (1.0f + 1.2f * amount);
    });
}

void nova_frame_hollow_saw(const float& offset, FrameIndex first, FrameIndex end, FrameOut& out) {
    // The two slopes cancel and leave a two-level pulse. An offset of 0.5 gives 1 and -1, an
    // offset of 0.25 gives 1.5 and -0.5, and an offset of 0 gives silence.
    each_sample(first, end, out, [&](float t) { return frame_saw(t) - frame_saw(t + offset); });
}

void nova_frame_sync_saw(const float& ratio, FrameIndex first, FrameIndex end, FrameOut& out) {
    each_sample(first, end, out, [&](float t) {
        // The power fades the saw to about 0.32 at the last sample. Past index 2048 its base would
        // be negative and the result NaN.
        return std::pow(1.0f - t, 0.15f) * (2.0f * frame_frac(frame_frac(ratio * t) + 0.5f) - 1.0f);
    });
}

void nova_frame_tanh_drive(const float& drive, FrameIndex first, FrameIndex end, FrameOut& out) {
    each_sample(first, end, out,
                [&](float t) { return std::tanh((0.3f * frame_saw(t) + std::sin(kFrameTwoPi * t)) * drive); });
}

void nova_frame_asym_drive(const float& drive, const float& bias, FrameIndex first, FrameIndex end, FrameOut& out) {
    each_sample(first, end, out, [&](float t) {
        const float v = 1.5f * bias + drive * std::sin(kFrameTwoPi * t);
        // The halves saturate differently, toward 1 above zero and toward -1.6 below.
        return v > 0.0f ? std::tanh(v) : 1.6f * std::tanh(0.4f * v);
    });
}

void nova_frame_dirty_square(const float& grit, const float& drive, const float& levels, FrameIndex first,
                             FrameIndex end, FrameOut& out) {
    each_sample(first, end, out, [&](float t) {
        const float s = frame_frac(t) < 0.5f ? 0.7f : -0.7f;
        const float y = std::tanh((0.3f * grit * (2.0f * frame_frac(2.0f * t) - 1.0f) + s) * drive);
        // Rounds to multiples of 1 / levels: with 4 levels, 0.6 becomes 2.4, then 2, then 0.5.
        return std::round(y * levels) / levels;
    });
}

void nova_frame_phase_distort(const float& knee, FrameIndex first, FrameIndex end, FrameOut& out) {
    each_sample(first, end, out, [&](float t) {
        // Half of the cosine's cycle is spent before the knee and half after it, so a knee of 0.5
        // leaves a plain cosine and 0.25 rushes the first half.
        const float p = knee > t ? 0.5f * t / knee : 0.5f + 0.5f * (t - knee) / (1.0f - knee);
        return -std::cos(kFrameTwoPi * p);
    });
}

void nova_frame_reso_saw(const float& ratio, FrameIndex first, FrameIndex end, FrameOut& out) {
    // The falling ramp brings the end of the frame close to 0, where the sine starts, even when
    // the ratio is not whole.
    each_sample(first, end, out, [&](float t) { return 1.2f * (1.0f - t) * std::sin(kFrameTwoPi * ratio * t); });
}

void nova_frame_sync_sine(const float& ratio, FrameIndex first, FrameIndex end, FrameOut& out) {
    each_sample(first, end, out, [&](float t) {
        return std::sin(kFrameTwoPi * ratio * t) * std::pow(std::sin(kFramePi * t), 0.3f);
    });
}

void nova_frame_sync_square(const float& ratio, FrameIndex first, FrameIndex end, FrameOut& out) {
    // A ratio of 1.5 is high for the first third, low for the second and high again until the
    // frame ends.
    each_sample(first, end, out, [&](float t) { return frame_frac(ratio * t) < 0.5f ? 0.8f : -0.8f; });
}

void nova_frame_neuro_grind(const float& depth, const float& multiple, const float& bias, FrameIndex first,
                            FrameIndex end, FrameOut& out) {
    each_sample(first, end, out, [&](float t) {
        const float s = frame_frac(0.5f * multiple * t) < 0.5f ? 0.15f * bias : -0.15f * bias;
        // The gain on the saw swings between 1 - 2 x depth and 1, so a depth above 0.5 inverts the
        // saw for part of the swing.
        return (1.0f - depth + depth * std::sin(kFrameTwoPi * multiple * t)) * frame_saw(t) + s;
    });
}

void nova_frame_fm_one_one(const float& index, FrameIndex first, FrameIndex end, FrameOut& out) {
    each_sample(first, end, out,
                [&](float t) { return std::sin(kFrameTwoPi * t + index * std::sin(kFrameTwoPi * t)); });
}

void nova_frame_fm_two_one(const float& index, FrameIndex first, FrameIndex end, FrameOut& out) {
    each_sample(first, end, out,
                [&](float t) { return std::sin(kFrameTwoPi * t + index * std::sin(2.0f * kFrameTwoPi * t)); });
}

void nova_frame_fm_three_two(const float& index, FrameIndex first, FrameIndex end, FrameOut& out) {
    each_sample(first, end, out, [&](float t) {
        // The weights 0.4 and 0.6 add up to 1, which bounds the sum at any index.
        return 0.4f * std::sin(kFrameTwoPi * t) +
               0.6f * std::sin(2.0f * kFrameTwoPi * t + index * std::sin(3.0f * kFrameTwoPi * t));
    });
}

void nova_frame_fm_feedback(const float& feedback, FrameIndex first, FrameIndex end, FrameOut& out) {
    each_sample(first, end, out, [&](float t) {
        const float th = kFrameTwoPi * t;
        float y = std::sin(th);
        // The feedback is iterated inside one sample instead of taken from the previous one, which
        // keeps each sample independent of where the range starts.
        for (int i = 0; i < 11; ++i) y = std::sin(th + feedback * y);
        return y;
    });
}

void nova_frame_fm_bass(const float& index_a, const float& index_b, FrameIndex first, FrameIndex end, FrameOut& out) {
    each_sample(first, end, out, [&](float t) {
        const float th = kFrameTwoPi * t;
        return std::sin(th + index_a * std::sin(th) + index_b * std::sin(2.0f * kFrameTwoPi * t + 0.5f * std::sin(th)));
    });
}

void nova_frame_four_bit_ramp(const float& levels, FrameIndex first, FrameIndex end, FrameOut& out) {
    // The levels count steps per unit, not in total: 8 levels allow 17 values from -1 to 1.
    each_sample(first, end, out, [&](float t) { return std::round(frame_saw(t) * levels) / levels; });
}

void nova_frame_bitcrush_saw(const float& levels, FrameIndex first, FrameIndex end, FrameOut& out) {
    each_sample(first, end, out, [&](float t) {
        return std::round((0.3f * std::sin(kFrameTwoPi * t) + 0.98f * frame_saw(t)) * levels) / levels;
    });
}

void nova_frame_digital_steps(const float& steps, FrameIndex first, FrameIndex end, FrameOut& out) {
    // The half step reads the sine at the middle of each step: 4 steps use phases 1/8, 3/8, 5/8
    // and 7/8.
    each_sample(first, end, out,
                [&](float t) { return std::sin(kFrameTwoPi * (std::floor(t * steps) / steps + 0.5f / steps)); });
}

void nova_frame_fold_sine(const float& gain, FrameIndex first, FrameIndex end, FrameOut& out) {
    // A gain up to 1 leaves the sine unchanged; at 2 its crest folds back down to 0.
    each_sample(first, end, out, [&](float t) { return frame_fold(gain * std::sin(kFrameTwoPi * t)); });
}

void nova_frame_fold_saw(const float& gain, const float& bias, FrameIndex first, FrameIndex end, FrameOut& out) {
    // The bias shifts the saw before folding, so the two halves fold unequally.
    each_sample(first, end, out, [&](float t) { return frame_fold(0.2f * bias + gain * frame_saw(t)); });
}

}  // namespace tovu::seqhelp
