// Chorus, Flanger, Phaser, Tremolo, Vibrato and Octaver.
#include "daw/fx/rig/rig_dsp.h"
#include "daw/fx/rig/rig_kinds.h"

namespace tovu::daw::rig {
namespace {

// Two modulated taps per channel are averaged, filtered and mixed with the input.
struct ChorusChannel {
    DelayLine line;
    float phase = 0.0f, inc = 0.0f, base = 300.0f, depth = 0.0f, mix = 0.4f;
    Biquad tone;
    float offset = 0.0f, side;

    ChorusChannel(float sr, float s) : side(s) { line.init(0.06f, sr); }
    void set(std::span<const float> p, float sr) {
        // Rate from 0.1 to 8 Hz, stored as cycles per sample.
        inc = 0.1f * std::pow(80.0f, clamp01(p[0])) / sr;
        base = (20.0f * p[2] + 6.0f) * 0.001f * sr;
        // Depth may not exceed the base delay less 2 ms, so the nearest tap stays at least 2 ms
        // back. With a 6 ms base and a requested 6 ms, depth becomes 4 ms. If the limit is NaN,
        // the requested depth is used.
        const float a = 6.0f * p[1] * 0.001f * sr, b = base - 2.0f * 0.001f * sr;
        depth = (b != b) ? a : std::min(a, b);
        mix = 0.5f * p[3];
        lowpass_coeffs(tone, sr, 1500.0f * std::pow(2.0f, 3.0f * clamp01(p[4])), 1.414f);
        offset = 0.5f * p[5] * side;
    }
    float tick(float x) {
        line.push(x);
        const float p = lfo_advance(phase, inc) + offset;
        const float n2 = line.max_delay();
        const float d1 = std::clamp(base + depth * std::sin(kTwoPi * p), 1.0f, n2);
        // Half a cycle apart, one tap lengthens as the other shortens, so their pitch shifts go in
        // opposite directions.
        const float d2 = std::clamp(base + depth * std::sin(kTwoPi * (p + 0.5f)), 1.0f, n2);
        const float wet = (line.read(d1, line.w) + line.read(d2, line.w)) / 2.0f;
        const float y = tone.step(wet);
        return x + (y - x) * mix;
    }
};

// A short swept delay with filtered feedback, which produces evenly spaced notches or peaks.
struct FlangerChannel {
    DelayLine line;
    float damp = 0.0f, damp_coeff = 0.0f, phase = 0.0f, inc = 0.0f, base = 50.0f, depth = 0.5f;
    float feedback = 0.0f, mix = 0.4f, offset = 0.0f, side;

    FlangerChannel(float sr, float s) : side(s) { line.init(0.02f, sr); }
    void set(std::span<const float> p, float sr) {
        inc = 0.05f * std::pow(100.0f, clamp01(p[0])) / sr;
        base = 0.4f * std::pow(10.0f, clamp01(p[2])) * 0.001f * sr;
        // Depth is relative to the base delay: at the full 0.9 the delay swings between 0.1 and
        // 1.9 times base.
        depth = 0.9f * p[1];
        // 0.5 means no feedback; the ends are -0.9 and +0.9, short of a loop gain of 1.
        feedback = (p[3] - 0.5f) * 1.8f;
        mix = 0.5f * p[4];
        damp_coeff = cutoff_coeff(std::min(6000.0f, 0.45f * sr), sr);
        offset = 0.5f * p[5] * side;
    }
    float tick(float x) {
        const float p = lfo_advance(phase, inc) + offset;
        const float d = std::clamp(base * (1.0f + depth * std::sin(kTwoPi * p)), 1.0f, line.max_delay());
        // The tap has to be read before the push, because the sample being written depends on it.
        const float tap = line.read(d, line.w);
        // Only the feedback path is dulled; the output below uses the undamped tap.
        damp = flush(damp + (tap - damp) * damp_coeff);
        line.push(x + feedback * damp);
        return x + (tap - x) * mix;
    }
};

// All-pass stages with feedback, working one channel at a time. The sweep is symmetric in octaves
// around centre.
struct PhaserChannel {
    float states[8] = {};
    unsigned stages = 4;
    float phase = 0.0f, inc = 0.0f, centre = 800.0f, depth = 1.0f, feedback = 0.0f, last = 0.0f, a = 0.0f;
    std::uint32_t counter = 0;
    float mix = 0.4f, sample_rate, offset = 0.0f, side;

    PhaserChannel(float sr, float s) : sample_rate(sr), side(s) {}
    void set(std::span<const float> p, float sr) {
        inc = 0.05f * std::pow(120.0f, clamp01(p[0])) / sr;
        sample_rate = sr;
        depth = 2.2f * p[1];
        centre = 250.0f * std::pow(10.0f, clamp01(p[2]));
        feedback = 0.85f * p[3];
        // Rounds to 4, 6 or 8 stages, so 0.5 gives 6. The clamp keeps the count within states.
        const float n = std::clamp(std::round(2.0f * p[4]), 0.0f, 2.0f);
        stages = 4 + 2 * static_cast<unsigned>(n);
        mix = 0.5f * p[5];
        offset = 0.5f * p[6] * side;
    }
    float tick(float x) {
        // The coefficient is refreshed every eighth sample to save the tangent, beginning with the
        // first. The LFO still moves on every sample, so its rate is unaffected.
        if (counter == 0) {
            const float fc = std::clamp(centre * std::pow(2.0f, depth * std::sin(kTwoPi * (phase + offset))), 40.0f,
                                        0.45f * sample_rate);
            const float t = std::tan(kPi * fc / sample_rate);
            a = (t - 1.0f) / (t + 1.0f);
        }
        counter = (counter + 1) % 8;
        lfo_advance(phase, inc);
        // last is the final stage's output from the previous sample, which breaks the loop into
        // something computable.
        float d = x + feedback * last;
        for (unsigned i = 0; i < stages; ++i) {
            const float y = a * d + states[i];
            states[i] = flush(d - a * y);
            d = y;
        }
        last = flush(d);
        return x + (d - x) * mix;
    }
};

struct TremoloChannel {
    float phase = 0.0f, inc = 0.0f, depth = 0.5f, offset = 0.0f;
    Biquad crossover;
    float side;
    unsigned char shape = 0;

    TremoloChannel(float, float s) : side(s) {}
    void set(std::span<const float> p, float sr) {
        inc = 0.5f * std::pow(28.0f, clamp01(p[0])) / sr;
        depth = p[1];
        shape = p[2] < 0.34f ? 0 : (p[2] < 0.67f ? 1 : 2);
        offset = 0.5f * p[3] * side;
        lowpass_coeffs(crossover, sr, 700.0f, 1.414f);
    }
    float tick(float x) {
        // The LFO advances ahead of the shape choice, so switching shapes does not disturb its
        // phase.
        const float s = std::sin(kTwoPi * (lfo_advance(phase, inc) + offset));
        // Halving depth makes the gain swing between 1 - depth and 1, never above: depth 0.6 gives
        // 0.4 to 1.
        const float h = depth / 2.0f;
        if (shape == 0) return x * (1.0f - h * (1.0f - s));
        // The sixfold gain flattens the sine into a near-square pulse with rounded edges.
        if (shape == 1) return x * (1.0f - h * (1.0f - soft_clip3(6.0f * s)));
        // Taking the high band as the remainder means both bands add back to x exactly at zero
        // depth. They then fade in opposition, one loud while the other is quiet.
        const float lo = crossover.step(x), hi = x - lo;
        return lo * (1.0f - h * (1.0f - s)) + hi * (1.0f - h * (1.0f + s));
    }
};

struct VibratoChannel {
    DelayLine line;
    float phase = 0.0f, inc = 0.0f, base = 50.0f, depth = 10.0f, mix = 1.0f;
    Biquad tone;
    float offset = 0.0f, side;

    VibratoChannel(float sr, float s) : side(s) { line.init(0.02f, sr); }
    void set(std::span<const float> p, float sr) {
        inc = 0.5f * std::pow(18.0f, clamp01(p[0])) / sr;
        depth = 3.0f * p[1] * 0.001f * sr;
        // The base grows with depth and stays 1 ms plus a sample above it, so the sweep does not
        // reach the 1-sample clamp. Full depth swings between about 1 and 7 ms.
        base = (3.0f * p[1] + 1.0f) * 0.001f * sr + 1.0f;
        offset = 0.5f * p[2] * side;
        lowpass_coeffs(tone, sr, 2000.0f * std::pow(7.0f, clamp01(p[3])), 1.414f);
        mix = p[4];
    }
    float tick(float x) {
        line.push(x);
        const float p = lfo_advance(phase, inc) + offset;
        const float d = std::clamp(base + depth * std::sin(kTwoPi * p), 1.0f, line.max_delay());
        const float y = tone.step(line.read(d, line.w));
        // At mix 1 only the pitch-modulated signal is heard; lower values let it beat against the
        // dry one.
        return x + (y - x) * mix;
    }
};

// Makes an octave below by dividing a square wave from the filtered input, and an octave above by
// rectifying the input.
struct OctaverChannel {
    Biquad tracking, sub_filter, up_filter;
    float envelope = 0.0f, attack = 0.1f, release = 0.01f, square = 1.0f;
    float dry = 0.6f, sub = 0.6f, up = 0.3f, level = 1.0f;
    bool high = false;

    OctaverChannel(float, float) {}
    void set(std::span<const float> p, float sr) {
        lowpass_coeffs(tracking, sr, 200.0f * std::pow(7.5f, clamp01(p[4])), 1.414f);
        lowpass_coeffs(sub_filter, sr, 150.0f * std::pow(6.0f, clamp01(p[3])), 1.414f);
        highpass_coeffs(up_filter, sr, 90.0f, 1.414f);
        attack = time_coeff(0.002f, sr);
        release = time_coeff(0.04f, sr);
        sub = p[0], up = p[1], dry = p[2];
        level = db((p[5] - 0.5f) * 18.0f);
    }
    float tick(float x) {
        envelope = follow_envelope(envelope, x, attack, release);
        const float c = tracking.step(x);
        // The threshold follows the playing level, and its lower limit keeps near-silence from
        // toggling the divider.
        const float threshold = std::max(0.1f * envelope, 0.0001f);
        // The square flips only on upward crossings, once per input cycle, so a 100 Hz note yields
        // 50 Hz. The signal must drop below the negative threshold before another flip, which
        // ignores small ripples.
        if (c > threshold && !high) {
            high = true;
            square = -square;
        } else if (c < -threshold && high) {
            high = false;
        }
        // Scaling by the envelope makes the sub octave fade with the note rather than stay at full
        // level.
        const float s = sub_filter.step(square * envelope * 1.4f);
        // Rectifying doubles the frequency but adds a constant offset, which the 90 Hz highpass
        // takes out.
        const float u = up_filter.step(std::fabs(x));
        return (dry * x + 1.5f * sub * s + 1.5f * up * 2.0f * u) * level;
    }
};

}  // namespace

std::unique_ptr<RigBlock> make_chorus(float sr) { return std::make_unique<PerChannel<ChorusChannel>>(sr); }
std::unique_ptr<RigBlock> make_flanger(float sr) { return std::make_unique<PerChannel<FlangerChannel>>(sr); }
std::unique_ptr<RigBlock> make_phaser(float sr) { return std::make_unique<PerChannel<PhaserChannel>>(sr); }
std::unique_ptr<RigBlock> make_tremolo(float sr) { return std::make_unique<PerChannel<TremoloChannel>>(sr); }
std::unique_ptr<RigBlock> make_vibrato(float sr) { return std::make_unique<PerChannel<VibratoChannel>>(sr); }
std::unique_ptr<RigBlock> make_octaver(float sr) { return std::make_unique<PerChannel<OctaverChannel>>(sr); }

}  // namespace tovu::daw::rig
