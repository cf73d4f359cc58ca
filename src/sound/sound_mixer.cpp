/*
 * Computes the output sound one stereo frame at a time from plain state, with no locking of its
 * own. Every source adds its value into a common frame and then advances its own phase, position
 * or age, so a frame must be rendered exactly once per output sample. The summed frame next runs
 * through the effects in a fixed order and is finally scaled and soft clipped. Phases are counted
 * in cycles and ages in seconds, while sample and music positions are in source units and advance
 * by rate ratios.
 */
#include "sound/sound_mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovu::sound {
namespace {

constexpr float kTwoPi = 6.283185307179586f;

// Drops whole cycles but keeps the sign: 1.25 becomes 0.25 and -0.25 stays. Keeping phases small
// preserves float precision in long tones.
float wrap(float phase) { return phase - std::trunc(phase); }

// A 5 ms linear rise avoids a click at the start, then the level decays exponentially. With a
// duration of 0.15 s the time constant is 0.0601 s, so about 9% is left when the source is
// removed. The 0.0001 keeps the divisor above zero for a duration of 0.
float envelope(float t, float duration) {
    if (t < 0.005f) return t / 0.005f;
    return std::exp(-(t - 0.005f) / (0.4f * duration + 0.0001f));
}

float shape(WaveShape w, float p, std::uint32_t& seed) {
    switch (w) {
        case WaveShape::Sine: return std::sin(kTwoPi * p);
        case WaveShape::Square: return p < 0.5f ? 1.0f : -1.0f;
        case WaveShape::Saw: return 2.0f * p - 1.0f;
        case WaveShape::Triangle: return 1.0f - 4.0f * std::fabs(p - 0.5f);
        case WaveShape::Noise:
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits fit a float exactly and scale to 0..2, giving noise from -1 to just
            // below 1. Only this shape advances the seed, and it ignores the phase.
            return static_cast<float>(seed >> 8) * 0x1p-23f - 1.0f;
    }
    return 0.0f;
}

void add(Frame& sum, const Frame& gains, float v) {
    sum.left += gains.left * v;
    sum.right += gains.right * v;
}

void mix_voices(MixerState& m, float dt, Frame& out) {
    for (AudioVoice& v : m.voices) {
        if (!v.active) continue;
        // The glide closes 1.2% of the gap per frame, so going from 440 to 880 Hz the first step
        // reaches 445.28. It is counted in frames, so a higher device rate glides faster.
        v.frequency += (v.target_frequency - v.frequency) * 0.012f;
        const Frame g = spatial_gains(m.listener, v.x, v.y, v.z);
        // k changes how fast the vibrato runs, not its 2% depth: at 220 Hz with k of 1 it cycles
        // 0.007 * 220 = 1.54 times a second.
        const float speed = std::fabs(v.k) * v.frequency;
        const float fc = v.frequency * (1.0f + v.wobble_depth * std::sin(kTwoPi * v.wobble_phase));
        const float vib = 1.0f + 0.02f * std::sin(kTwoPi * v.vibrato_phase);
        const float amp = v.amplitude + 0.004f * (v.target_amplitude - v.amplitude);
        const float carrier = v.carrier_phase;
        v.carrier_phase = wrap(v.carrier_phase + fc * vib * dt);
        v.wobble_phase = wrap(v.wobble_phase + v.wobble_rate * dt);
        v.vibrato_phase = wrap(v.vibrato_phase + 0.007f * speed * dt);
        v.amplitude = amp;
        add(out, g, amp * std::sin(kTwoPi * carrier));
    }
}

void mix_blips(MixerState& m, float dt, Frame& out) {
    float sum = 0.0f;
    for (AudioBlip& b : m.blips) {
        sum += envelope(b.elapsed, b.duration) * shape(b.wave, b.phase, b.seed) * b.volume;
        b.phase = wrap(b.phase + b.frequency * dt);
        b.elapsed += dt;
    }
    // Removal waits until the loop is done, so the iteration stays valid, and it preserves the
    // oldest-first order of the queue.
    std::erase_if(m.blips, [](const AudioBlip& b) { return b.elapsed >= b.duration; });
    out.left += sum;
    out.right += sum;
}

void mix_sfx(MixerState& m, float dt, Frame& out) {
    const AudioListener& l = m.listener;
    for (AudioSfx& s : m.sfx) {
        const Frame g = spatial_gains(l, s.x - l.x, s.y - l.y, s.z - l.z);
        const float env = envelope(s.elapsed, s.duration);
        const float vib = 1.0f + 0.0015f * std::sin(kTwoPi * s.vibrato_phase);
        s.vibrato_phase = wrap(s.vibrato_phase + 0.007f * std::fabs(s.k) * s.frequency * dt);
        const float v = env * shape(s.wave, s.phase, s.seed) * s.volume;
        s.phase = wrap(s.phase + s.frequency * vib * dt);
        s.elapsed += dt;
        add(out, g, v);
    }
    std::erase_if(m.sfx, [](const AudioSfx& s) { return s.elapsed >= s.duration; });
}

// Kinds 0 and 2 keep feeding noise into the string for the whole note, following the envelope. The
// others only strike it, for 4 ms or 1.5 ms, after which it rings on its own feedback.
float excitation(const MorphNote& n, float noise, float t, float env) {
    switch (n.kind) {
        case 0: return noise * 0.5f * env;
        case 1: return t < 0.004f ? noise * 0.4f : 0.0f;
        case 2: return noise * 0.32f * env;
        default: return t < 0.0015f ? noise * 1.5f : 0.0f;
    }
}

void mix_morph(MixerState& m, float dt, Frame& out) {
    const AudioListener& l = m.listener;
    for (MorphNote& n : m.morph) {
        const Frame g = spatial_gains(l, n.x - l.x, n.y - l.y, n.z - l.z);
        const float t = n.elapsed;
        const float env = t < 0.006f ? t / 0.006f : std::exp(-(t - 0.006f) / (0.5f * n.duration + 0.0001f));
        n.seed = n.seed * 1664525u + 1013904223u;
        const float noise = static_cast<float>(n.seed >> 9) * 0x1p-22f - 1.0f;
        const float e = excitation(n, noise, t, env);
        // The string: a delay line averaged through a one-pole filter.
        const std::size_t len = n.string.size();
        // The string must hold at least one sample, as its length is the divisor. A slot written
        // now is read again after `len` frames, so 200 samples at 48000 Hz repeat about 240 times
        // a second.
        const std::size_t i = static_cast<std::size_t>(n.index), j = (i + 1) % len;
        // Read before the slot is overwritten below, because this old value is the string's
        // output.
        const float s0 = n.string[i];
        n.state += n.coefficient * (0.5f * (n.string[i] + n.string[j]) - n.state);
        n.string[i] = n.state * n.feedback + e;
        n.index = j;
        // The FM voice, its phases before this frame's step.
        const float fm_index = n.index_base * (1.8f * n.morph + 0.3f);
        const float fm = std::sin(kTwoPi * (n.carrier_phase + fm_index * std::sin(kTwoPi * n.modulator_phase)));
        n.carrier_phase = wrap(n.carrier_phase + n.frequency * dt);
        n.modulator_phase = wrap(n.modulator_phase + n.frequency * n.ratio * dt);
        // Sample-and-hold with a coarser grid as the morph grows.
        n.hold_count += 1.0f;
        const float hold_every = 1.0f + 10.0f * n.morph;
        if (n.hold_count >= hold_every) {
            // Subtracting the interval instead of zeroing the count keeps its fraction: with a
            // morph of 0.25 the interval is 3.5 frames, and updates fall on frames 4, 7, 11 and
            // 14.
            n.hold_count -= hold_every;
            // The rounding grid coarsens from 2048 steps per unit at morph 0 to 8 at morph 1.
            const float q = std::exp2(11.0f - 8.0f * n.morph);
            n.held = std::round(fm * q) / q;
        }
        const float mix = (1.0f - n.morph) * s0 + n.morph * n.held;
        const float y = std::tanh((1.0f + 3.5f * n.morph) * mix);
        n.elapsed += dt;
        add(out, g, y * n.volume * env);
    }
    std::erase_if(m.morph, [](const MorphNote& n) { return n.elapsed >= n.duration; });
}

void mix_plays(MixerState& m, Frame& out) {
    const AudioListener& l = m.listener;
    const double r = static_cast<double>(m.rate);
    for (SamplePlay& p : m.plays) {
        if (!p.active) continue;
        // The slot is checked on every frame, and a playback without at least two samples to
        // interpolate between is dropped.
        if (p.slot >= m.samples.size() || !m.samples[p.slot].samples ||
            m.samples[p.slot].samples->size() < 2) {
            p.active = false;
            continue;
        }
        const AudioSample& s = m.samples[p.slot];
        const std::vector<float>& buf = *s.samples;
        const std::size_t len = buf.size();
        const std::size_t i = p.position > 0.0 ? static_cast<std::size_t>(p.position) : 0;
        float v = i + 1 < len ? buf[i] + (buf[i + 1] - buf[i]) * static_cast<float>(p.position - static_cast<double>(i))
                              : buf[std::min(i, len - 1)];
        const Frame g = p.spatial ? spatial_gains(l, p.x - l.x, p.y - l.y, p.z - l.z) : Frame{1.0f, 1.0f};
        v *= p.volume;
        // A 22050 Hz sample at pitch 2 on a 44100 Hz device advances by exactly 1 sample per
        // frame.
        p.position += static_cast<double>(p.pitch) * (static_cast<double>(s.rate) / r);
        // Written as a negation so that a NaN position also ends or restarts the playback. A loop
        // restarts at exactly 0, dropping any overshoot.
        if (!(p.position < static_cast<double>(len - 1))) {
            if (p.loop) p.position = 0.0;
            else p.active = false;
        }
        add(out, g, v);
    }
    std::erase_if(m.plays, [](const SamplePlay& p) { return !p.active; });
}

void mix_bgm(MixerState& m, Frame& out) {
    if (!m.bgm || m.bgm->data.size() <= 3) return;
    BgmTrack& t = *m.bgm;
    // An odd trailing value is ignored. A track of 1000 frames returns to 0 once its position
    // reaches 999.
    const std::size_t frames = t.data.size() / 2;
    const std::size_t i = t.position > 0.0 ? std::min(static_cast<std::size_t>(t.position), frames - 1) : 0;
    const std::size_t j = (i + 1) % frames;
    const float w = static_cast<float>(t.position - static_cast<double>(i));
    out.left += (t.data[2 * i] + (t.data[2 * j] - t.data[2 * i]) * w) * t.volume;
    out.right += (t.data[2 * i + 1] + (t.data[2 * j + 1] - t.data[2 * i + 1]) * w) * t.volume;
    t.position += static_cast<double>(t.rate) / static_cast<double>(m.rate);
    if (!(t.position < static_cast<double>(frames - 1))) t.position = 0.0;
}

void mix_delay(DelayLine& d, Frame& out) {
    // While the delay is off its lines are neither written nor advanced.
    if (!(d.mix > 0.0f) || d.length == 0) return;
    const std::uint64_t n = d.left.size();
    // Adding n first keeps the unsigned subtraction from wrapping, given a length of at most n.
    // With n 96000, write 100 and length 24000, the read index is 72100.
    const std::uint64_t q = (d.write + n - d.length) % n;
    // Both reads must precede the writes: at a length of n the read and write slots are the same.
    const float xl = d.left[q], xr = d.right[q];
    d.left[d.write] = xl * d.feedback + out.left;
    d.right[d.write] = xr * d.feedback + out.right;
    d.write = (d.write + 1) % n;
    out.left += xl * d.mix;
    out.right += xr * d.mix;
}

void mix_reverb(MixerState& m, Frame& out) {
    if (!(m.reverb_mix > 0.0f)) return;
    const float x = 0.5f * (out.left + out.right);
    float sum = 0.0f;
    // Four combs run in parallel on the mono sum. `state` low-passes each feedback path, so more
    // damping makes the tail duller, and the factor 0.25 below averages them.
    for (CombFilter& c : m.combs) {
        const float y = c.buffer[c.index];
        c.state = y * (1.0f - c.damping) + c.state * c.damping;
        c.buffer[c.index] = c.state * c.feedback + x;
        c.index = (c.index + 1) % c.buffer.size();
        sum += y;
    }
    float s = 0.25f * sum;
    for (AllpassFilter& a : m.allpasses) {
        const float b = a.buffer[a.index];
        // The stages run in series, and the store needs the incoming s, so s is replaced last.
        a.buffer[a.index] = b * 0.5f + s;
        a.index = (a.index + 1) % a.buffer.size();
        s = b - s;
    }
    out.left += s * m.reverb_mix;
    out.right += s * m.reverb_mix;
}

void mix_lowpass(MixerState& m, Frame& out) {
    // The glide comes before the early return; otherwise a fully open filter could never begin to
    // close.
    m.cutoff += (m.cutoff_target - m.cutoff) * 0.001f;
    if (!(m.cutoff < 0.999f)) return;
    // Squaring gives finer control at low settings: 0.5 yields 0.25. The floor keeps the filter
    // following its input even at cutoff 0.
    const float a = std::clamp(m.cutoff * m.cutoff, 0.0008f, 1.0f);
    m.low_l1 += a * (out.left - m.low_l1);
    // Each second stage uses the first stage's value from this same frame, which steepens the
    // roll-off.
    m.low_l2 += a * (m.low_l1 - m.low_l2);
    m.low_r1 += a * (out.right - m.low_r1);
    m.low_r2 += a * (m.low_r1 - m.low_r2);
    out.left = m.low_l2;
    out.right = m.low_r2;
}

}  // namespace

// Rotates the offset by the listener's yaw, then pitch, and derives loudness from distance and pan
// from the sideways part. Distances under 0.5 count as 0.5, so the overall gain peaks near 0.917.
// The cosine and sine pair keeps the power constant across the pan: a centred source gets about
// 0.707 of the gain on each side. Facing yaw 0 with width 9, a source at dx 9 is fully right with
// a gain of about 0.38.
Frame spatial_gains(const AudioListener& l, float dx, float dy, float dz) {
    const float u = l.a * dz + l.b * dx;
    const float lateral = l.a * dx - l.b * dz;
    const float v = l.c * dy - l.d * u;
    const float f = l.d * dy + l.c * u;
    const float distance = std::sqrt(lateral * lateral + v * v + f * f);
    const float g = std::min(1.0f, 1.0f / (1.0f + 0.18f * std::max(distance, 0.5f)));
    const float pan = std::clamp(lateral / std::max(l.width, 1.0f), -1.0f, 1.0f);
    const float theta = (pan + 1.0f) * 0.5f * (std::numbers::pi_v<float> / 2.0f);
    return {g * std::cos(theta), g * std::sin(theta)};
}

Frame mix_frame(MixerState& m) {
    const float dt = 1.0f / static_cast<float>(m.rate);
    Frame out;
    mix_voices(m, dt, out);
    mix_blips(m, dt, out);
    mix_sfx(m, dt, out);
    mix_morph(m, dt, out);
    mix_plays(m, out);
    mix_bgm(m, out);
    // Order matters from here: the reverberator also hears the echoes, and the low-pass darkens
    // both along with the dry sound.
    mix_delay(m.delay, out);
    mix_reverb(m, out);
    mix_lowpass(m, out);
    return {std::tanh(out.left * m.master_volume), std::tanh(out.right * m.master_volume)};
}

}  // namespace tovu::sound
