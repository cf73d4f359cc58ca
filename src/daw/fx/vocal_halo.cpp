/*
 * Widens and thickens a stereo vocal by splitting it into mid and side and rebuilding both
 * channels around a processed mid. The mid passes through de-essing, transient gain, presence and
 * air in that order, and the result feeds an all-pass halo and two modulated delays. The bloom
 * reverb runs over the whole block first, from the unprocessed mid, and the per-sample loop then
 * ducks and adds it. Filter, envelope and delay states carry over between blocks, so audio must
 * arrive in order.
 */
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "daw/fx/vox_effects.h"
#include "daw/param.h"

namespace tovu::daw {
namespace {

constexpr float kVocalHaloTwoPi = 6.28318530717958647692f;
constexpr float kVocalHaloLfoRates[4] = {0.31f, 0.77f, 1.13f, 0.53f};

// Every filter design is clamped to 10 Hz .. 0.49 x the rate: a rate that
// leaves no such range fails that clamp, and the effect is not built.
float halo_rate(float sr) {
    // The negated test also catches a NaN rate. The lowest accepted rate is about 20.4 Hz.
    if (!(0.49f * sr >= 10.0f))
        throw std::invalid_argument("Vocal Halo: clamp failure: 0.49 x sample rate is below 10 Hz");
    return sr;
}

// Per-sample step of a one-pole follower that covers about 63 % of a jump in the given time. 1 ms
// at 48000 Hz gives 1 - exp(-1/48), about 0.0206.
float coef(float seconds, float sr) { return 1.0f - std::exp(-1.0f / (seconds * sr)); }

// Reads `delay` samples behind the sample just written, with the write
// position already advanced.
float read_behind(const std::vector<float>& buf, std::size_t pos, float delay) {
    // The newest sample sits at pos - 1, so delay 0 would return it. Adding n keeps q non-negative
    // for delays up to n - 1. With n 8, pos 3 and delay 2.5, q is 7.5, and the result is midway
    // between buf[7] and buf[0].
    const std::size_t n = buf.size();
    const double q = static_cast<double>(pos + n) - static_cast<double>(delay) - 1.0;
    const double fl = std::floor(q);
    const float frac = static_cast<float>(q - fl);
    const std::size_t i0 = static_cast<std::size_t>(fl) % n;
    return buf[i0] + (buf[(i0 + 1) % n] - buf[i0]) * frac;
}

}  // namespace

// Both initialisers go through halo_rate, so a bad rate throws before the reverb is constructed
// with it.
VocalHalo::VocalHalo(float sample_rate)
    : sample_rate_(halo_rate(sample_rate)), bloom_reverb_(halo_rate(sample_rate)) {
    const double sr = sample_rate_;
    const double top = 0.49 * sr;
    // The longest delay used is 0.0286 s, well inside 0.08 s. The extra 8 samples keep the delay
    // clamp in process() valid at very low rates.
    doubler_buffer_.assign(static_cast<std::size_t>(0.08f * sample_rate_) + 8, 0.0f);
    bloom_reverb_.set_param("mix", 1.0f);
    bloom_reverb_.set_param("size", 0.55f);  // comb feedback 0.764
    bloom_reverb_.set_param("damp", 0.55f);
    // Fixed frequencies are capped at top. At 8000 Hz top is 3920, so the 4200 and 9500 Hz designs
    // come down to it.
    vox_highpass(focus_hp_, std::min(150.0, top), kVoxQ7071, sr);
    for (int ch = 0; ch < 2; ++ch) {
        vox_highpass(double_hp_[ch], std::min(180.0, top), kVoxQ7071, sr);
        vox_lowpass(double_lp_[ch], std::min(9500.0, top), kVoxQ7071, sr);
        vox_highpass(bloom_hp_[ch], std::min(350.0, top), kVoxQ7071, sr);
    }
    vox_bandpass(presence_bp_, std::min(4200.0, top), 0.9, sr);
    vox_highpass(presence_hp_, std::min(3200.0, top), kVoxQ7071, sr);
    high_shelf_design(air_shelf_, 9000.0, 6.0 * air_, sr);
    vox_bandpass(deess_bp_, std::min(7000.0, top), 1.3, sr);
    vox_highpass(halo_hp_, std::min(4000.0, top), kVoxQ7071, sr);
    static constexpr float kAllPass[5] = {0.62f, -0.48f, 0.37f, -0.27f, 0.19f};
    for (int i = 0; i < 5; ++i) halo_allpass_[i].c = kAllPass[i];
    const float s = sample_rate_;
    punch_fast_ = {0.0f, coef(0.001f, s), coef(0.015f, s)};
    punch_slow_ = {0.0f, coef(0.020f, s), coef(0.150f, s)};
    mid_env_ = {0.0f, coef(0.004f, s), coef(0.200f, s)};
    deess_env_ = {0.0f, coef(0.0006f, s), coef(0.040f, s)};
}

// Non-finite values and unknown names change nothing. Air and focus redesign their filters at
// once; the other settings are read by the next process() call.
void VocalHalo::set_param(std::string_view name, float value) {
    if (!std::isfinite(value)) return;
    const float x = clamp01(value);
    if (name == "width") width_ = x;
    else if (name == "halo") halo_ = x;
    else if (name == "double") double_ = x;
    else if (name == "presence") presence_ = x;
    else if (name == "air") {
        air_ = x;
        VoxBiquad d;
        high_shelf_design(d, 9000.0, 6.0 * x, sample_rate_);
        air_shelf_.take_coefficients(d);
    } else if (name == "deess") deess_ = x;
    else if (name == "punch") punch_ = x;
    else if (name == "bloom") bloom_ = x;
    else if (name == "focus") {
        VoxBiquad d;
        // Maps 0..1 exponentially to 80..320 Hz, with 0.5 at 160 Hz.
        highpass_design(d, 80.0 * std::exp2(2.0 * x), sample_rate_);
        focus_hp_.take_coefficients(d);
    } else if (name == "mix") mix_ = x;
}

void VocalHalo::process(std::span<float> block) {
    const std::size_t frames = block.size() / 2;
    const float sr = sample_rate_;
    // At 0.01 or below the reverb is not run, so its state, the bloom high-passes and the duck
    // gain stay where they were until bloom is raised again.
    const bool bloom_on = bloom_ > 0.01f;
    if (bloom_on) {
        if (bloom_scratch_.size() < 2 * frames) {
            bloom_scratch_.resize(2 * frames);
            bloom_dry_.resize(2 * frames);
        }
        for (std::size_t i = 0; i < frames; ++i) {
            float m = (block[2 * i] + block[2 * i + 1]) / 2.0f;
            if (!std::isfinite(m)) m = 0.0f;
            bloom_scratch_[2 * i] = bloom_scratch_[2 * i + 1] = m;
        }
        std::copy_n(bloom_scratch_.begin(), 2 * frames, bloom_dry_.begin());
        bloom_reverb_.process(std::span<float>(bloom_scratch_.data(), 2 * frames));
        // Removes the signal that was fed in, leaving what the reverb added to it.
        for (std::size_t k = 0; k < 2 * frames; ++k) bloom_scratch_[k] -= bloom_dry_[k];
    }
    const std::size_t n = doubler_buffer_.size();
    for (std::size_t i = 0; i < frames; ++i) {
        const float xl = block[2 * i], xr = block[2 * i + 1];
        float M = (xl + xr) / 2.0f, S = (xl - xr) / 2.0f;
        // A non-finite input would stay in every state behind it.
        if (!std::isfinite(M) || !std::isfinite(S)) M = S = 0.0f;
        ++sample_counter_;
        const float sf = focus_hp_.stepf(S);
        mid_env_.follow(std::fabs(M));
        const float b = deess_bp_.stepf(M);
        deess_env_.follow(std::fabs(b));
        if (sample_counter_ % 8 == 0) {
            // Decibels above a -32 dB threshold, updated every 8 samples to save the logarithm and
            // power. A band level of 0.1 is -20 dB, so over is 12; with deess at 1 that is a 9 dB
            // cut, a gain of about 0.355.
            const float over = std::max(0.0f, 20.0f * std::log10(std::max(deess_env_.value, 0.00001f)) + 32.0f);
            deess_gain_ = std::pow(10.0f, -0.75f * deess_ * over / 20.0f);
        }
        // Takes away just the excess share of the band; at gain 1 the mid is unchanged.
        const float m1 = M - (1.0f - deess_gain_) * b;
        punch_fast_.follow(std::fabs(m1));
        punch_slow_.follow(std::fabs(m1));
        // Positive while the fast envelope leads the slow one, as at an onset. Fast 0.3 and slow
        // 0.1 give 0.2 / 0.12, clamped to 1.5, for a target gain of 2.2 at full punch. The 0.02
        // avoids dividing by zero in silence.
        const float t = std::clamp((punch_fast_.value - punch_slow_.value) / (punch_slow_.value + 0.02f), 0.0f, 1.5f);
        punch_gain_ += (1.0f + 0.8f * punch_ * t - punch_gain_) * 0.1f;
        const float m2 = m1 * punch_gain_;
        // The tanh creates harmonics of the presence band, and the high-pass keeps their upper
        // part for adding in parallel.
        const float h = presence_hp_.stepf(std::tanh(3.0f * presence_bp_.stepf(m2)));
        const float m3 = m2 + 0.5f * presence_ * h;
        const float m4 = air_shelf_.stepf(m3);
        float z = halo_hp_.stepf(m4);
        // Five first-order all-passes change phase but not level, so the halo differs from the mid
        // in timing alone.
        for (AllPass& ap : halo_allpass_) {
            const float y = ap.x1 - ap.c * z + ap.c * ap.y1;
            ap.x1 = z;
            ap.y1 = y;
            z = y;
        }
        const float halo = 0.9f * halo_ * z;
        // The write and the advance must come before both reads, since read_behind counts from an
        // already advanced position.
        doubler_buffer_[doubler_pos_] = m4;
        doubler_pos_ = doubler_pos_ + 1 == n ? 0 : doubler_pos_ + 1;
        for (int k = 0; k < 4; ++k) {
            lfo_phase_[k] += kVocalHaloLfoRates[k] / sr;
            lfo_phase_[k] -= std::floor(lfo_phase_[k]);
        }
        doubler_mod_[0] = 0.7f * std::sin(kVocalHaloTwoPi * lfo_phase_[0]) + 0.3f * std::sin(kVocalHaloTwoPi * lfo_phase_[2]);
        doubler_mod_[1] = 0.7f * std::sin(kVocalHaloTwoPi * lfo_phase_[1]) + 0.3f * std::sin(kVocalHaloTwoPi * lfo_phase_[3]);
        const float top = static_cast<float>(n) - 2.0f;
        // The modulation stays within -1..1, so at 48000 Hz the first delay moves between about
        // 758 and 874 samples and the second between 1219 and 1373.
        const float d1 = std::clamp((doubler_mod_[0] * 0.0012f + 0.017f) * sr, 1.0f, top);
        const float d2 = std::clamp((doubler_mod_[1] * 0.0016f + 0.027f) * sr, 1.0f, top);
        const float v1 = double_lp_[0].stepf(double_hp_[0].stepf(read_behind(doubler_buffer_, doubler_pos_, d1)));
        const float v2 = double_lp_[1].stepf(double_hp_[1].stepf(read_behind(doubler_buffer_, doubler_pos_, d2)));
        const float dl = 0.75f * double_ * v1, dr = 0.75f * double_ * v2;
        float bl = 0.0f, br = 0.0f;
        if (bloom_on) {
            // A mid envelope of 0.125 or more pulls the bloom down to a tenth; it recovers as the
            // voice falls quiet.
            const float target = 1.0f - 0.9f * std::min(8.0f * mid_env_.value, 1.0f);
            bloom_duck_ += (target - bloom_duck_) * 0.003f;
            const float g = 2.0f * bloom_ * bloom_duck_;
            bl = bloom_hp_[0].stepf(bloom_scratch_[2 * i]) * g;
            br = bloom_hp_[1].stepf(bloom_scratch_[2 * i + 1]) * g;
        }
        const float s2 = 2.0f * width_ * sf;
        // Side and halo enter with opposite signs, so they cancel when both channels are summed to
        // mono.
        const float L = m4 + s2 + halo + dl + bl;
        const float R = m4 - s2 - halo + dr + br;
        float ol = L * mix_ + xl * (1.0f - mix_), orr = R * mix_ + xr * (1.0f - mix_);
        // Needed even at mix 1, because a non-finite input times zero is NaN.
        if (!std::isfinite(ol)) ol = 0.0f;
        if (!std::isfinite(orr)) orr = 0.0f;
        block[2 * i] = std::clamp(ol, -4.0f, 4.0f);
        block[2 * i + 1] = std::clamp(orr, -4.0f, 4.0f);
    }
}

std::unique_ptr<Effect> vocal_halo_new(float sample_rate) { return std::make_unique<VocalHalo>(sample_rate); }

}  // namespace tovu::daw
