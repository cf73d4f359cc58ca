// Noise gate (per channel, with hysteresis and hold) and the stereo
// feedback-delay-network reverb.
#include <array>

#include "daw/fx/rig/rig_dsp.h"
#include "daw/fx/rig/rig_kinds.h"

namespace tovu::daw::rig {
namespace {

// The envelope decides whether the gate is open, that state picks a target gain, and the gain then
// glides to it so that switching does not click.
struct GateChannel {
    float threshold = 0.003f, hold_samples = 1000.0f, gain_attack = 0.1f, gain_release = 0.001f;
    float floor = 0.01f, env_attack = 0.1f, env_release = 0.01f;
    float env = 0.0f, gain = 1.0f, hold_left = 0.0f;
    bool open = false;

    GateChannel(float, float) {}
    void set(std::span<const float> p, float sr) {
        // Maps 0 to 1 onto -80 to -20 dB; 0.5 is -50 dB, about 0.0032.
        threshold = std::pow(10.0f, (p[0] * 60.0f - 80.0f) * 0.05f);
        // Attack times span 0.3 to 15 ms. Holding the time constant to at least one sample keeps
        // the coefficient at or below about 0.63, so the gain cannot overshoot.
        gain_attack = 1.0f - std::exp(-1.0f / std::max(0.0003f * std::pow(49.999996f, clamp01(p[1])) * sr, 1.0f));
        hold_samples = 0.005f * std::pow(60.0f, clamp01(p[2])) * sr;
        gain_release = 1.0f - std::exp(-1.0f / std::max(0.02f * std::pow(40.0f, clamp01(p[3])) * sr, 1.0f));
        // At p[4] = 0 the floor is 1 and the gate has no effect; at 1 it is -80 dB.
        floor = std::pow(10.0f, p[4] * -80.0f * 0.05f);
        env_attack = 1.0f - std::exp(-1.0f / std::max(0.0003f * sr, 1.0f));
        env_release = 1.0f - std::exp(-1.0f / std::max(0.008f * sr, 1.0f));
    }
    float tick(float x) {
        const float a = std::fabs(x);
        env += (a - env) * (a > env ? env_attack : env_release);
        env = flush(env);
        // Once open, the level must fall about 3 dB below the opening threshold before the hold
        // starts to run out, which stops chatter near the threshold.
        const float effective = open ? threshold * 0.7f : threshold;
        float target;
        if (env > effective) {
            open = true;
            // Reloaded on every loud sample, so the hold counts from the last one. open stays set
            // during the hold, and the lower threshold keeps applying.
            hold_left = hold_samples;
            target = 1.0f;
        } else if (hold_left > 0.0f) {
            hold_left -= 1.0f;
            target = open ? 1.0f : floor;
        } else {
            open = false;
            target = floor;
        }
        gain += (target - gain) * (target > gain ? gain_attack : gain_release);
        return x * gain;
    }
    float meter() const { return clamp01(1.0f - gain); }
};

// A ring buffer in which pos is the slot written last.
struct ReverbLine {
    std::vector<float> buf;
    std::size_t pos = 0;
};
struct ReverbAllpass {
    std::vector<float> buf;
    std::size_t pos = 0;
    float delay = 8.0f, gain = 0.7f;
};

// Gives 16 samples of headroom beyond the whole delay. A negative or NaN length counts as zero.
std::size_t sized(float seconds, float sr) {
    const float p = seconds * sr;
    const std::size_t whole = p > 0.0f ? static_cast<std::size_t>(p) : 0;
    return std::max<std::size_t>(whole + 16, 8);
}

// Reads d samples behind slot r with linear interpolation. For 16 slots, r = 2 and d = 3.25, it
// takes 0.75 of slot 15 and 0.25 of slot 14. The upper clamp keeps the second, older slot within
// the ring, and adding n before subtracting avoids unsigned wraparound.
float frac_read(const std::vector<float>& buf, float d, std::size_t r) {
    const std::size_t n = buf.size();
    d = std::clamp(d, 1.0f, static_cast<float>(n) - 2.0f);
    const auto i = static_cast<std::size_t>(d);
    const float f = d - static_cast<float>(i);
    const float a = buf[(r + n - i) % n];
    const float b = buf[(r + 2 * n - i - 1) % n];
    return a + (b - a) * f;
}

// Line lengths in milliseconds, one row per reverb type. The uneven spacing keeps echoes from
// piling up on a common period.
constexpr float kLineMs[3][8] = {
    {4.1f, 5.3f, 6.7f, 8.3f, 9.9f, 11.3f, 13.1f, 14.7f},
    {11.3f, 14.9f, 19.1f, 23.3f, 27.7f, 31.9f, 36.7f, 41.3f},
    {29.7f, 37.1f, 41.1f, 43.7f, 53.9f, 61.3f, 70.1f, 79.3f},
};
constexpr float kLfoRates[8] = {0.2f, 0.29f, 0.38f, 0.47f, 0.56f, 0.65f, 0.74f, 0.83f};
constexpr float kSigma[8] = {1, -1, 1, 1, -1, 1, -1, -1};

// Handles both sides in one object: their mono sum passes through predelay, highpass and all-pass
// diffusers, then feeds eight delay lines that feed back into each other.
class RigReverb final : public RigBlock {
public:
    explicit RigReverb(float sr) : sample_rate_(sr) {
        // Buffers are sized once, for the longest settings: 79.3 ms at size 1.8 plus 1.5 ms of
        // modulation is about 144 ms, within the 200 ms here. set_params does not resize them;
        // frac_read clamps instead.
        for (auto& l : lines_) l.buf.assign(sized(0.2f, sr), 0.0f);
        pre_.assign(sized(0.16f, sr), 0.0f);
        for (auto& s : stages_) s.buf.assign(sized(0.02f, sr), 0.0f);
        cur_delay_.fill(100.0f);
        target_delay_.fill(100.0f);
        fb_gain_.fill(0.8f);
        damp_state_.fill(0.0f);
        lfo_phase_ = {0.0f, 0.13f, 0.29f, 0.41f, 0.53f, 0.67f, 0.79f, 0.91f};
        lfo_inc_.fill(0.0f);
    }

    void set_params(std::span<const float> p, float sr) override {
        sample_rate_ = sr;
        const int type = p[0] < 0.34f ? 0 : (p[0] < 0.67f ? 1 : 2);
        const float s = p[1] * 1.3f + 0.5f;
        constexpr float kTypeScale[3] = {0.45f, 0.8f, 1.0f};
        const float T = 0.4f * std::pow(25.0f, std::clamp(p[2], 0.0f, 1.0f)) * kTypeScale[type];
        float mean = 0.0f;
        for (int k = 0; k < 8; ++k) {
            target_delay_[k] = kLineMs[type][k] * s * 0.001f * sr;
            // Each pass through a line loses just enough for a 60 dB drop after T seconds,
            // whatever the line's length. A 0.1 s line with T = 2 gets 10^-0.15, about 0.71.
            fb_gain_[k] = std::pow(10.0f, (target_delay_[k] / sr) * -3.0f / T);
            lfo_inc_[k] = kLfoRates[k] / sr;
            mean += fb_gain_[k];
        }
        mean /= 8.0f;
        // The first call jumps to the delays; later ones let tick glide to them.
        if (!ready_) {
            cur_delay_ = target_delay_;
            ready_ = true;
        }
        // Long decays store more energy, so less input is fed in: a mean gain of 0.8 gives 0.5 *
        // 0.6 = 0.3. The lower limit keeps very long decays audible.
        inject_ = std::max(0.5f * std::sqrt(std::max(1.0f - mean * mean, 0.0f)), 0.02f);
        const float fd = std::clamp(1200.0f * std::pow(11.666667f, clamp01(1.0f - p[3])), 1.0f, 0.45f * sr);
        damp_coef_ = 1.0f - std::exp(-kTwoPi * fd / sr);
        predelay_ = std::max(p[4] * 0.15f * sr, 1.0f);
        const float fc = std::clamp(20.0f * std::pow(30.0f, clamp01(p[6])), 10.0f, 0.45f * sr);
        const float w = kTwoPi * fc / sr, c = std::cos(w), alpha = std::sin(w) / 1.414f, a0 = 1.0f + alpha;
        // A second-order highpass with its coefficients divided by a0, the cutoff running from 20
        // to 600 Hz.
        hp_.set((1.0f + c) / 2.0f / a0, -(1.0f + c) / a0, (1.0f + c) / 2.0f / a0, -2.0f * c / a0, (1.0f - alpha) / a0);
        mix_ = p[5];
        mod_depth_ = p[7] * 0.0015f * sr;
        // Type 0 uses six short diffusers and the others four longer ones, so the zeros padding
        // kT1 belong to stages that tick skips.
        active_stages_ = type == 0 ? 6 : 4;
        constexpr float kT0[6] = {1.7f, 2.3f, 3.1f, 3.9f, 5.3f, 6.7f};
        constexpr float kT1[6] = {5.1f, 7.7f, 10.9f, 13.3f, 0.0f, 0.0f};
        for (int i = 0; i < 6; ++i) {
            stages_[i].delay = std::max((type == 0 ? kT0[i] : kT1[i]) * 0.001f * sr, 1.0f);
            stages_[i].gain = type == 0 ? 0.72f : 0.65f;
        }
    }

    std::pair<float, float> tick(float left, float right) override {
        if (++pre_pos_ == pre_.size()) pre_pos_ = 0;
        pre_[pre_pos_] = (left + right) * 0.5f;
        float x = frac_read(pre_, predelay_, pre_pos_);
        x = hp_.step(x);
        for (unsigned i = 0; i < active_stages_; ++i) {
            ReverbAllpass& st = stages_[i];
            // Read before pos advances, so the delay is one sample longer than st.delay; the lines
            // below work the same way.
            const float z = frac_read(st.buf, st.delay, st.pos);
            if (++st.pos == st.buf.size()) st.pos = 0;
            const float v = flush(x + st.gain * z);
            st.buf[st.pos] = v;
            // With v above, this forms an all-pass: echoes are smeared in time while the level at
            // each frequency stays the same.
            x = z - st.gain * v;
        }
        const float u = x * inject_;
        std::array<float, 8> o{};
        for (int k = 0; k < 8; ++k) {
            // Closes 0.04 percent of the gap per sample, so a size change bends the pitch briefly
            // instead of clicking.
            cur_delay_[k] += (target_delay_[k] - cur_delay_[k]) * 0.0004f;
            lfo_phase_[k] += lfo_inc_[k];
            if (lfo_phase_[k] >= 1.0f) lfo_phase_[k] -= 1.0f;
            const float d = cur_delay_[k] + std::sin(kTwoPi * lfo_phase_[k]) * mod_depth_;
            const float z = frac_read(lines_[k].buf, d, lines_[k].pos);
            // A lowpass inside the loop acts on every round trip, so highs die away sooner than
            // lows.
            damp_state_[k] = flush(damp_state_[k] + (z - damp_state_[k]) * damp_coef_);
            o[k] = damp_state_[k] * fb_gain_[k];
        }
        // Sylvester-ordered 8-point Hadamard, by butterflies.
        std::array<float, 8> h = o;
        for (int len = 1; len < 8; len <<= 1)
            for (int i = 0; i < 8; i += 2 * len)
                for (int j = i; j < i + len; ++j) {
                    const float a = h[j], b = h[j + len];
                    h[j] = a + b;
                    h[j + len] = a - b;
                }
        for (int j = 0; j < 8; ++j) {
            ReverbLine& l = lines_[j];
            if (++l.pos == l.buf.size()) l.pos = 0;
            // 0.35355 is 1 / sqrt(8), which makes the mixing matrix preserve energy. Decay then
            // depends on the line gains and damping alone, and a larger factor could let the loop
            // grow.
            l.buf[l.pos] = flush(h[j] * 0.35355f + kSigma[j] * u);
        }
        // The two sides sum the same lines with different signs, which makes stereo out of a mono
        // feed.
        const float wl = (o[0] - o[1] + o[2] + o[3] - o[4] - o[5] + o[6] - o[7]) * 0.7071f;
        const float wr = (o[0] + o[1] - o[2] + o[3] + o[4] - o[5] - o[6] + o[7]) * 0.7071f;
        return {wl * mix_ + left * (1.0f - mix_), wr * mix_ + right * (1.0f - mix_)};
    }

private:
    std::array<ReverbLine, 8> lines_;
    std::vector<float> pre_;
    std::size_t pre_pos_ = 0;
    std::array<ReverbAllpass, 6> stages_;
    std::array<float, 8> cur_delay_{}, target_delay_{}, fb_gain_{}, damp_state_{}, lfo_phase_{}, lfo_inc_{};
    unsigned active_stages_ = 4;
    float sample_rate_;
    float damp_coef_ = 0.5f, mod_depth_ = 0.0f, predelay_ = 1.0f, inject_ = 0.1f;
    Biquad hp_;
    float mix_ = 0.3f;
    bool ready_ = false;
};

}  // namespace

std::unique_ptr<RigBlock> make_gate(float sr) { return std::make_unique<PerChannel<GateChannel>>(sr); }
std::unique_ptr<RigBlock> make_reverb(float sr) { return std::make_unique<RigReverb>(sr); }

}  // namespace tovu::daw::rig
