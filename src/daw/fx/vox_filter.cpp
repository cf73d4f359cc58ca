/*
 * Filters a stereo voice through cascaded high-pass and low-pass sections and a pair of tilt
 * shelves. set_param() stores targets and process() applies them through design() at the start of
 * a block. Within the block, process() also follows the input level and calls design() again with
 * a higher high-pass frequency while the voice is quiet. Because design() copies coefficients
 * only, the filter states carry on through these changes.
 */
#include <algorithm>
#include <cmath>

#include "daw/fx/vox_effects.h"
#include "daw/param.h"

namespace tovu::daw {
namespace {

// Section Qs of Butterworth filters of order 2, 4 and 8. The highest Q comes last, where design()
// applies the resonance.
constexpr double kQ1[1] = {0.70710678};
constexpr double kQ2[2] = {0.5411961, 1.30656296};
constexpr double kQ4[4] = {0.50979558, 0.60134489, 0.89997622, 2.56291545};

// The rates the designs hold up at (0.49 x rate must reach 10 Hz).
float vox_rate(float sr) { return std::isfinite(sr) ? std::clamp(sr, 8000.0f, 384000.0f) : 44100.0f; }

}  // namespace

VoxFilter::VoxFilter(float sample_rate) {
    const float sr = vox_rate(sample_rate);
    sample_rate_ = sr;
    // Level follower factors: 10 ms upward and 250 ms downward, so short gaps between words hardly
    // move the high-pass.
    level_attack_ = 1.0f - std::exp(-1.0f / (0.01f * sr));
    level_release_ = 1.0f - std::exp(-1.0f / (0.25f * sr));
    design(90.0);
}

void VoxFilter::design(double hp) {
    hp_current_hz_ = hp;
    const double sr = sample_rate_;
    const unsigned c = hp_sections();
    const double* qs = c == 1 ? kQ1 : c == 2 ? kQ2 : kQ4;
    const double f_hp = std::min(0.49 * sr, std::max(10.0, hp));
    for (unsigned i = 0; i < c; ++i) {
        double q = qs[i];
        // Only the last section is sharpened, by up to five times. At slope 1 and res 0.5 its Q
        // goes from 1.307 to 3.92.
        if (i + 1 == c) q *= 1.0 + 4.0 * res_;
        VoxBiquad d;
        vox_highpass(d, f_hp, std::max(q, 0.1), sr);
        hp_left_[i].take_coefficients(d);
        hp_right_[i].take_coefficients(d);
    }
    const double f_lp = std::min(0.49 * sr, std::max(10.0, lp_hz_));
    for (unsigned i = 0; i < (slope_ == 0 ? 1u : 2u); ++i) {
        // The low-pass has at most two sections, even when the high-pass runs four, and its
        // resonance reaches three times the base Q.
        const double q = slope_ == 0 ? 0.70710678 * (1.0 + 2.0 * res_) : (i == 0 ? 0.5411961 : 1.30656296 * (1.0 + 2.0 * res_));
        VoxBiquad d;
        vox_lowpass(d, f_lp, std::max(q, 0.1), sr);
        lp_left_[i].take_coefficients(d);
        lp_right_[i].take_coefficients(d);
    }
    VoxBiquad lo, hi;
    // The shelves take opposite gains, so a tilt of +6 dB lowers the bass by 6 dB and raises the
    // treble by 6 dB.
    vox_low_shelf(lo, std::min(0.49 * sr, 400.0), -tilt_db_, sr);
    high_shelf_design(hi, 3000.0, tilt_db_, sr);
    for (int ch = 0; ch < 2; ++ch) {
        low_shelf_[ch].take_coefficients(lo);
        high_shelf_[ch].take_coefficients(hi);
    }
    redesign_pending_ = false;
}

void VoxFilter::set_param(std::string_view name, float value) {
    // A value that is not a number would leave every section NaN for good.
    if (!std::isfinite(value)) return;
    const float x = clamp01(value);
    // Exponential from 20 to 800 Hz, so equal moves give equal musical intervals; 0.5 gives about
    // 126 Hz.
    if (name == "hp") hp_hz_ = 20.0 * std::pow(40.0, static_cast<double>(x));
    else if (name == "slope") slope_ = x < 0.34f ? 0 : x < 0.67f ? 1 : 2;
    else if (name == "lp") lp_hz_ = 1000.0 * std::pow(20.0, static_cast<double>(x));
    else if (name == "res") res_ = x;
    else if (name == "tilt") tilt_db_ = (static_cast<double>(x) - 0.5) * 12.0;
    else if (name == "dyn") dyn_ = x;
    else if (name == "mix") mix_ = x;
    else return;
    // Unknown names have already returned. The redesign starts from hp_hz_, which also brings a
    // lifted high-pass back down when dyn is set to 0.
    redesign_pending_ = true;
}

void VoxFilter::process(std::span<float> block) {
    if (redesign_pending_) design(hp_hz_);
    const std::size_t frames = block.size() / 2;
    const unsigned c = hp_sections();
    const unsigned lp_count = slope_ == 0 ? 1u : 2u;
    const bool run_lp = lp_hz_ < 17000.0;
    const bool run_tilt = std::fabs(tilt_db_) > 0.05;
    for (std::size_t i = 0; i < frames; ++i) {
        const float xl = block[2 * i], xr = block[2 * i + 1];
        const float e = (std::fabs(xl) + std::fabs(xr)) / 2.0f;
        level_ += (e - level_) * (e > level_ ? level_attack_ : level_release_);
        // A NaN or infinite level would feed back into itself on every later sample.
        if (!std::isfinite(level_)) level_ = 0.0f;
        ++sample_count_;
        if (dyn_ > 0.001 && sample_count_ % 48 == 0) {
            const double lvl = std::max(static_cast<double>(level_), 0.000001);
            // Maps -50 dB to 0 and -16 dB to 1.
            const double g = std::clamp((20.0 * std::log10(lvl) + 50.0) / 34.0, 0.0, 1.0);
            // Up to three octaves of lift: with dyn at 1 and silence, 90 Hz becomes 720 Hz; at -33
            // dB, g is 0.5 and it becomes about 255 Hz.
            const double t = std::min(std::exp2(3.0 * dyn_ * (1.0 - g)) * hp_hz_, 2500.0);
            // Changes under 1 percent are skipped to avoid recomputing every section for them.
            if (std::fabs(t / hp_current_hz_ - 1.0) > 0.01) design(t);
        }
        const float xs[2] = {xl, xr};
        for (int ch = 0; ch < 2; ++ch) {
            auto& hp = ch == 0 ? hp_left_ : hp_right_;
            auto& lp = ch == 0 ? lp_left_ : lp_right_;
            // A non-finite input would stay in the states for good.
            double y = std::isfinite(xs[ch]) ? xs[ch] : 0.0;
            for (unsigned s = 0; s < c; ++s) y = hp[s].step(y);
            if (run_lp)
                for (unsigned s = 0; s < lp_count; ++s) y = lp[s].step(y);
            if (run_tilt) y = high_shelf_[ch].step(low_shelf_[ch].step(y));
            const float out = static_cast<float>(y) * mix_ + xs[ch] * (1.0f - mix_);
            block[2 * i + ch] = std::isfinite(out) ? out : 0.0f;
        }
    }
}

std::unique_ptr<Effect> vox_filter_new(float sample_rate) { return std::make_unique<VoxFilter>(sample_rate); }

}  // namespace tovu::daw
