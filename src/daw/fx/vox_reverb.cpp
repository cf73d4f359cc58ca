/*
 * Adds a ducked stereo reverb to the dry signal. Each frame enters the pre-delay, whose output
 * feeds both the early-reflection taps and eight modulated delay lines. The line outputs are
 * damped, mixed by a Hadamard matrix and written back with the new input, which forms the tail.
 * Early and late sound then pass the low-cut and high-cut, are widened, and are scaled by a gain
 * that falls as the dry input gets louder. In each frame the lines must all be read before any is
 * written, since every write depends on all eight outputs.
 */
#include <algorithm>
#include <cmath>

#include "daw/fx/vox_effects.h"
#include "daw/param.h"

namespace tovu::daw {
namespace {

// Delays in samples at 44100 Hz, about 23 to 70 ms. They are prime, so the echoes of different
// lines seldom coincide.
constexpr float kFdnLengths[8] = {1031, 1327, 1523, 1789, 2029, 2347, 2713, 3109};
// Times in seconds; process() sends the even taps to the left and the odd ones to the right.
constexpr float kTapTimes[6] = {0.0073f, 0.0119f, 0.0171f, 0.0237f, 0.0313f, 0.0419f};
constexpr float kTapWeights[6] = {0.6f, 0.5f, 0.42f, 0.36f, 0.28f, 0.2f};
constexpr float kVoxReverbTwoPi = 6.28318530717958647692f;

// Negative values and NaN fail the comparison and give 0, since converting them to an unsigned
// type is undefined.
std::size_t samples(float v) { return v > 0.0f ? static_cast<std::size_t>(v) : 0; }

}  // namespace

VoxReverb::VoxReverb(float sample_rate) {
    const float sr = std::isfinite(sample_rate) ? std::clamp(sample_rate, 8000.0f, 384000.0f) : 44100.0f;
    sample_rate_ = sr;
    const float scale = sr / 44100.0f;
    for (std::size_t i = 0; i < 8; ++i) {
        FdnLine& ln = lines_[i];
        // The size parameter stretches a line up to 1.6 times, so 1.7 plus 64 samples leaves space
        // for the modulation swing.
        ln.buffer.assign(samples(1.7f * kFdnLengths[i] * scale) + 64, 0.0f);
        ln.lfo_phase = 0.37f * static_cast<float>(i);
        ln.lfo_rate = 0.11f + 0.043f * static_cast<float>(i);
    }
    predelay_left_.assign(samples(0.26f * sr) + 8, 0.0f);
    predelay_right_.assign(predelay_left_.size(), 0.0f);
    early_buffer_.assign(samples(0.12f * sr) + 8, 0.0f);
    predelay_samples_ = samples(0.02f * sr);
    line_gain_.fill(0.8f);
    duck_attack_ = 1.0f - std::exp(-1.0f / (0.005f * sr));
    duck_release_ = 1.0f - std::exp(-1.0f / (0.18f * sr));
    design();
}

void VoxReverb::design() {
    const float sr = sample_rate_, scale = sr / 44100.0f;
    const float t = decay_s_ > 0.1f ? decay_s_ : 0.1f;
    for (std::size_t i = 0; i < 8; ++i)
        line_gain_[i] = std::min(std::pow(10.0f, -3.0f * kFdnLengths[i] * scale * size_ / sr / t), 0.9995f);
    VoxBiquad lo, hi;
    highpass_design(lo, lowcut_hz_, sr);
    lowpass_design(hi, highcut_hz_, sr);
    for (int ch = 0; ch < 2; ++ch) {
        lowcut_[ch].take_coefficients(lo);
        highcut_[ch].take_coefficients(hi);
    }
    redesign_pending_ = false;
}

void VoxReverb::set_param(std::string_view name, float value) {
    if (!std::isfinite(value)) return;
    // The ranges this leads to are 0.2 to 8 s for decay, 0 to 0.2 s for predelay and 0.6 to 1.6
    // for size. Size and decay both alter the line gains, so they rely on the redesign marked
    // below.
    const float x = clamp01(value);
    if (name == "mix") mix_ = x;
    else if (name == "decay") decay_s_ = 0.2f * std::pow(40.0f, x);
    else if (name == "predelay") predelay_samples_ = samples(x * 0.2f * sample_rate_);
    else if (name == "size") size_ = x + 0.6f;
    else if (name == "damp") damp_ = 0.9f * x;
    else if (name == "lowcut") lowcut_hz_ = 20.0 * std::pow(50.0, static_cast<double>(x));
    else if (name == "highcut") highcut_hz_ = 2000.0 * std::pow(10.0, static_cast<double>(x));
    else if (name == "duck") duck_ = x;
    else if (name == "width") width_ = x;
    else if (name == "early") early_ = x;
    else if (name == "mod") mod_depth_ = x;
    else return;
    redesign_pending_ = true;
}

void VoxReverb::process(std::span<float> block) {
    if (redesign_pending_) design();
    const float sr = sample_rate_, scale = sr / 44100.0f;
    const std::size_t frames = block.size() / 2;
    const std::size_t P = predelay_left_.size(), E = early_buffer_.size();
    const float d = std::clamp(damp_, 0.0f, 0.93f);
    // Keeps the glide of the ducking gain similar across sample rates between 22050 and 88200 Hz;
    // beyond those the step stays at 0.004 or 0.001.
    const float duck_step = 0.002f * std::clamp(44100.0f / sr, 0.5f, 2.0f);
    std::size_t taps[6];
    for (int j = 0; j < 6; ++j) taps[j] = std::min(E - 1, samples(size_ * kTapTimes[j] * sr));
    for (std::size_t i = 0; i < frames; ++i) {
        const float xl = block[2 * i], xr = block[2 * i + 1];
        predelay_left_[predelay_pos_] = std::isfinite(xl) ? xl : 0.0f;
        predelay_right_[predelay_pos_] = std::isfinite(xr) ? xr : 0.0f;
        // The frame was just written, so a pre-delay of 0 reads it straight back. Adding P first
        // keeps the unsigned subtraction from wrapping: with P = 100, position 3 and delay 10, the
        // read index is 93.
        const std::size_t rd = (predelay_pos_ + P - std::min(P - 1, predelay_samples_)) % P;
        const float pl = predelay_left_[rd], pr = predelay_right_[rd];
        predelay_pos_ = (predelay_pos_ + 1) % P;

        early_buffer_[early_pos_] = (pl + pr) / 2.0f;
        float tap[6];
        for (int j = 0; j < 6; ++j) tap[j] = early_buffer_[(early_pos_ + E - taps[j]) % E] * kTapWeights[j];
        early_pos_ = (early_pos_ + 1) % E;
        const float early_l = tap[0] + tap[2] + tap[4], early_r = tap[1] + tap[3] + tap[5];

        float o[8];
        for (std::size_t k = 0; k < 8; ++k) {
            FdnLine& ln = lines_[k];
            const std::size_t n = ln.buffer.size();
            ln.lfo_phase += ln.lfo_rate / sr;
            ln.lfo_phase -= std::floor(ln.lfo_phase);
            // The lower limit keeps both interpolation points on samples already written, as this
            // line's new sample is stored only after the mix. The upper limit keeps the read from
            // passing the oldest one.
            const float delay = std::clamp(kFdnLengths[k] * scale * size_ +
                                               std::sin(kVoxReverbTwoPi * ln.lfo_phase) * mod_depth_ * 5.0f * scale,
                                           8.0f, static_cast<float>(n) - 4.0f);
            const double q = static_cast<double>(ln.pos + n) - delay;
            const double kf = std::floor(q);
            const float frac = static_cast<float>(q - kf);
            const std::size_t k0 = static_cast<std::size_t>(kf) % n;
            const float v = ln.buffer[k0] * (1.0f - frac) + ln.buffer[(k0 + 1) % n] * frac;
            // A low-pass inside the loop, so high frequencies lose more on each pass and die away
            // sooner.
            ln.damp_state = ln.damp_state * d + v * (1.0f - d);
            o[k] = ln.damp_state * line_gain_[k];
        }
        // Hadamard in natural order, as a fast transform.
        float h[8];
        std::copy(o, o + 8, h);
        // Three passes of four sum-and-difference pairs take 24 additions instead of a full matrix
        // product.
        for (std::size_t len = 1; len < 8; len <<= 1)
            for (std::size_t s = 0; s < 8; s += 2 * len)
                for (std::size_t j = s; j < s + len; ++j) {
                    const float a = h[j], b = h[j + len];
                    h[j] = a + b;
                    h[j + len] = a - b;
                }
        static constexpr float kSigns[8] = {1, 1, -1, -1, 1, 1, -1, -1};
        for (std::size_t k = 0; k < 8; ++k) {
            // 0.35355338 is 1 over the square root of 8, which makes the matrix preserve energy.
            // The decay then comes from the line gains and damping alone.
            float u = 0.35355338f * h[k] + kSigns[k] * 0.25f * (k % 2 == 0 ? pl : pr);
            // A non-finite value would otherwise circulate in the lines.
            if (!std::isfinite(u)) u = 0.0f;
            FdnLine& ln = lines_[k];
            ln.buffer[ln.pos] = std::clamp(u, -8.0f, 8.0f);
            ln.pos = (ln.pos + 1) % ln.buffer.size();
        }
        const float late_l = 0.45f * (o[0] - o[2] + o[4] - o[6]);
        const float late_r = 0.45f * (o[1] - o[3] + o[5] - o[7]);
        const float wet_l = highcut_[0].stepf(lowcut_[0].stepf(early_l * early_ + late_l));
        const float wet_r = highcut_[1].stepf(lowcut_[1].stepf(early_r * early_ + late_r));

        const float e = (std::fabs(xl) + std::fabs(xr)) / 2.0f;
        if (std::isfinite(e)) duck_level_ += (e - duck_level_) * (e > duck_level_ ? duck_attack_ : duck_release_);
        // Full ducking is reached at a level of 1/7. With duck at 0.35 the wet gain then heads for
        // 0.678, and with duck at 1 for 0.08.
        const float target = 1.0f - 0.92f * duck_ * std::min(7.0f * duck_level_, 1.0f);
        duck_gain_ += (target - duck_gain_) * duck_step;

        // The side is not halved, so width 0.5 keeps the wet image as it is, 0 makes it mono and 1
        // doubles the difference between the channels.
        const float mid = (wet_l + wet_r) / 2.0f, side = (wet_l - wet_r) * width_;
        // Mix scales the wet part only; the dry signal stays at full level.
        const float g = duck_gain_ * mix_ * 1.4f;
        const float out_l = xl + (mid + side) * g, out_r = xr + (mid - side) * g;
        block[2 * i] = std::isfinite(out_l) ? out_l : 0.0f;
        block[2 * i + 1] = std::isfinite(out_r) ? out_r : 0.0f;
    }
}

std::unique_ptr<Effect> vox_reverb_new(float sample_rate) { return std::make_unique<VoxReverb>(sample_rate); }

}  // namespace tovu::daw
