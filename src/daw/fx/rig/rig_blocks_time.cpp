// Delay (stereo echo with three voicings), Volume (pedal, balance, swell)
// and Slicer (eight-step rhythmic gate).
#include "daw/fx/rig/rig_dsp.h"
#include "daw/fx/rig/rig_kinds.h"

namespace tovu::daw::rig {
namespace {

// Delay times set by set_params are targets; tick glides towards them and reads both lines before
// writing, so each channel's feedback can use either tap. Filter states and phases survive
// parameter updates.
class RigDelay final : public RigBlock {
public:
    explicit RigDelay(float sr) : sample_rate_(sr), target_(0.1f * sr), wow_inc_(0.5f / sr), flutter_inc_(4.7f / sr) {
        // The longest programmed delay is 1.2 s and wow adds under 4 ms, so 1.3 s covers the whole
        // range at this rate.
        left_.init(1.3f, sr);
        right_.init(1.3f, sr);
    }
    void set_params(std::span<const float> p, float sr) override {
        sample_rate_ = sr;
        // Exponential time law: 0 gives 20 ms, 0.5 about 155 ms and 1 gives 1.2 s, stored in
        // samples.
        target_ = 0.02f * std::pow(60.0f, clamp01(p[0])) * sr;
        // Scaling by 0.96 keeps the loop gain below one at p[1] = 1, so repeats still die away.
        feedback_ = 0.96f * p[1];
        voicing_ = p[4] < 0.34f ? 0 : (p[4] < 0.67f ? 1 : 2);
        const float t = clamp01(p[2]);
        // Each voicing has its own cutoff range for the loop filter: 2 to 16 kHz, 800 Hz to 5 kHz,
        // or 1.2 to 7 kHz.
        const float f = voicing_ == 0 ? 2000.0f * std::pow(2.0f, 3.0f * t)
                        : voicing_ == 1 ? 800.0f * std::pow(6.25f, t)
                                        : 1200.0f * std::pow(5.8333335f, t);
        tone_coeff_ = cutoff_coeff(std::clamp(f, 1.0f, 0.45f * sr), sr);
        highpass_coeffs(colour_l_, sr, 120.0f, 1.414f);
        highpass_coeffs(colour_r_, sr, 120.0f, 1.414f);
        mix_ = p[3];
        // Depth is in samples, up to 3 ms, and applies to voicing 2 alone; zero depth cancels the
        // modulation in tick.
        wow_depth_ = voicing_ == 2 ? 0.003f * p[5] * sr : 0.0f;
        pingpong_ = p[6];
        glide_ = time_coeff(0.05f, sr);
    }
    std::pair<float, float> tick(float a, float b) override {
        // A negative current_ marks a delay that has not run yet. It jumps to the target on the
        // first tick, while later changes glide with a 50 ms time constant.
        if (current_ < 0.0f) current_ = target_;
        current_ += (target_ - current_) * glide_;
        const float s1 = std::sin(kTwoPi * wow_phase_), s2 = std::sin(kTwoPi * flutter_phase_);
        const float s3 = std::sin(kTwoPi * (wow_phase_ + 0.25f));
        lfo_advance(wow_phase_, wow_inc_);
        lfo_advance(flutter_phase_, flutter_inc_);
        const float n2 = left_.max_delay();
        // The ceiling of N - 2 leaves room for the second, older sample that the interpolated read
        // needs.
        const float dl = std::clamp(current_ + (s1 + 0.3f * s2) * wow_depth_, 1.0f, n2);
        const float dr = std::clamp(current_ + (s3 + 0.3f * s2) * wow_depth_, 1.0f, n2);
        const float tap_l = left_.read(dl, left_.w), tap_r = right_.read(dr, right_.w);
        tone_l_ = flush(tone_l_ + (tap_l - tone_l_) * tone_coeff_);
        tone_r_ = flush(tone_r_ + (tap_r - tone_r_) * tone_coeff_);
        float wl = tone_l_, wr = tone_r_;
        if (voicing_ != 0) {
            // Dividing by the same 1.3 keeps small signals at slope 1 and caps the output at
            // 1/1.3, about 0.77.
            wl = soft_clip3(1.3f * colour_l_.step(wl)) / 1.3f;
            wr = soft_clip3(1.3f * colour_r_.step(wr)) / 1.3f;
        }
        const float p = pingpong_, f = feedback_;
        // At p = 1 the left line takes the mono half-sum plus the right tap, and the right line
        // takes just the left tap, so repeats alternate sides. At p = 0 the channels are
        // independent.
        left_.push(flush(a * (1.0f - p) + 0.5f * (a + b) * p + f * (p * wr + (1.0f - p) * wl)));
        right_.push(flush(b * (1.0f - p) + f * (p * wl + (1.0f - p) * wr)));
        return {a + mix_ * wl, b + mix_ * wr};
    }

private:
    DelayLine left_, right_;
    float tone_l_ = 0.0f, tone_r_ = 0.0f, tone_coeff_ = 0.0f;
    float sample_rate_;
    float current_ = -1.0f, target_, glide_ = 0.001f, feedback_ = 0.3f, wow_depth_ = 0.0f;
    Biquad colour_l_, colour_r_;
    float mix_ = 0.3f, pingpong_ = 0.0f;
    float wow_phase_ = 0.0f, flutter_phase_ = 0.3f, wow_inc_, flutter_inc_;
    unsigned char voicing_ = 0;
};

class RigVolume final : public RigBlock {
public:
    explicit RigVolume(float) {}
    void set_params(std::span<const float> p, float sr) override {
        // The squared pedal gives a quarter of full gain at half travel; the boost adds up to 12
        // dB.
        target_ = p[0] * p[0] * db(12.0f * p[1]);
        // Balance law: both sides are at unity in the centre, and 0.75 halves the left while the
        // right stays at 1.
        left_gain_ = std::min(2.0f * (1.0f - p[2]), 1.0f);
        right_gain_ = std::min(2.0f * p[2], 1.0f);
        swell_on_ = p[3] > 0.001f;
        // Linear ramp step per sample for a swell lasting from about 50 ms up to 4 s.
        swell_step_ = 1.0f / (0.05f * std::pow(80.0f, std::clamp(p[3], 0.001f, 1.0f)) * sr);
        swell_threshold_ = 0.004f * std::pow(37.5f, clamp01(p[4]));
        smoothing_ = time_coeff(0.008f, sr);
        attack_ = time_coeff(0.001f, sr);
        release_ = time_coeff(0.03f, sr);
    }
    std::pair<float, float> tick(float a, float b) override {
        if (!started_) {
            smoothed_ = target_;
            started_ = true;
        }
        smoothed_ += (target_ - smoothed_) * smoothing_;
        float e = smoothed_;
        if (swell_on_) {
            const float fb = std::fabs(b);
            const float peak = (fb != fb) ? std::fabs(a) : std::max(std::fabs(a), fb);
            swell_env_ = follow_envelope(swell_env_, peak, attack_, release_);
            // Two thresholds prevent retriggering on a wavering level. Below 30% the gain drops to
            // zero and rearms; a new swell then waits for the full threshold, and once started it
            // continues in the band between.
            if (swell_env_ < 0.3f * swell_threshold_) {
                swell_gain_ = 0.0f;
                armed_ = true;
            } else {
                if (swell_env_ > swell_threshold_ && armed_) armed_ = false;
                if (!armed_ && swell_gain_ < 1.0f) swell_gain_ = std::min(swell_gain_ + swell_step_, 1.0f);
            }
            e *= swell_gain_ * swell_gain_;
        }
        return {a * e * left_gain_, b * e * right_gain_};
    }

private:
    float target_ = 1.0f, smoothed_ = 1.0f, smoothing_ = 0.01f, left_gain_ = 1.0f, right_gain_ = 1.0f;
    float swell_step_ = 0.0001f, swell_threshold_ = 0.03f, swell_env_ = 0.0f, attack_ = 0.1f, release_ = 0.001f;
    float swell_gain_ = 1.0f;
    bool started_ = false, swell_on_ = false, armed_ = true;
};

// One byte per pattern; tick reads one bit per step, starting at bit 0.
constexpr unsigned char kRigBlocksTimePatterns[8] = {0xAA, 0xCC, 0x92, 0xEE, 0xB6, 0xF0, 0x88, 0xDA};

struct SlicerChannel {
    float position = 0.0f, inc = 0.0f, depth = 0.9f, smoothing = 0.05f, gain = 1.0f, offset = 0.0f, side;
    unsigned char pattern = 0xAA;

    SlicerChannel(float, float s) : side(s) {}
    void set(std::span<const float> p, float sr) {
        // Speed runs from 2 to 16 steps per second, so the eight-step cycle lasts 4 s down to 0.5
        // s.
        inc = 2.0f * std::pow(2.0f, 3.0f * clamp01(p[0])) / sr;
        depth = p[1];
        smoothing = time_coeff(0.0005f * std::pow(60.0f, clamp01(p[2])), sr);
        // Scaling by 7.99 maps 1.0 to row 7 and 0.5 to row 3; negative or NaN values select row 0.
        const float row = 7.99f * p[3];
        pattern = kRigBlocksTimePatterns[std::min(row > 0.0f ? static_cast<unsigned>(row) : 0u, 7u)];
        // PerChannel passes side 0 for left and 1 for right, so the right channel alone shifts, by
        // up to half the pattern.
        offset = 4.0f * p[4] * side;
    }
    float tick(float x) {
        position += inc;
        if (position >= 8.0f) position -= 8.0f;
        const auto step = static_cast<unsigned>(std::floor(std::fmod(position + offset, 8.0f))) & 7u;
        const bool open = (pattern >> step) & 1u;
        const float target = open ? 1.0f : 1.0f - depth;
        // Smoothing the gain towards the step's target rounds off the edges that would otherwise
        // click.
        gain += (target - gain) * smoothing;
        return x * gain;
    }
};

}  // namespace

std::unique_ptr<RigBlock> make_delay(float sr) { return std::make_unique<RigDelay>(sr); }
std::unique_ptr<RigBlock> make_volume(float sr) { return std::make_unique<RigVolume>(sr); }
std::unique_ptr<RigBlock> make_slicer(float sr) { return std::make_unique<PerChannel<SlicerChannel>>(sr); }

}  // namespace tovu::daw::rig
