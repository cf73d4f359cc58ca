/*
 * Runs the master bus: input gain, a three- or four-band compressor, mono bass, saturation,
 * clipping, then the limiter and output gain. Parameters are stored as 0..1 values in v_ and
 * turned into working numbers at the start of each block, except the limiter's four, which are
 * handed on when set. Processing also leaves held peaks, levels and gain changes behind, and the
 * meter and command calls report those without touching audio. Filter and envelope state lives on
 * between blocks, so one instance serves one continuous stream.
 */
#include "daw/master/master_chain.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "daw/dsp/safe_sample.h"
#include "daw/fx/default_params.h"
#include "daw/master/tovu_master.h"

namespace tovu::daw {
namespace {

// Parameter positions, in the order of the chain's default table.
enum : int {
    // set_param finds a name's row in the table and switches on these constants, so a row moved in
    // the table must move here too. Fifteen chain-wide values come first, then six per band.
    kInput = 0, kMasterChainBands, kX1, kX2, kX3, kMasterChainAttack, kMasterChainRelease, kMonoBelow, kSat, kClip,
    kPush, kCeiling, kLimRel, kLook, kOutput, kBandBase
};
enum : int { kThresh = 0, kRatio, kUp, kBandGain, kMasterChainWidth, kSolo, kBandStride };

// The third band's kUp sits at 15 + 2 * 6 + 2 = 29.
inline int band_param(int band, int field) { return kBandBase + band * kBandStride + field; }

// Looked up once and kept; the entry must exist, as the result is dereferenced without a test.
std::span<const ParamDefault> chain_table() {
    static const std::span<const ParamDefault> table = find_default_table("Tovu Master")->params;
    return table;
}

int master_chain_param_index(std::string_view name) {
    const auto table = chain_table();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name) return static_cast<int>(i);
    return -1;
}

inline float db_to_gain(float db) { return std::pow(10.0f, db / 20.0f); }
inline float meter01(float v) { return clamp01(v); }
// Maps -60..0 dB to 0..1, so -30 dB reads 0.5 and anything outside is held at the ends.
inline float level_meter(float db) { return meter01((db + 60.0f) / 60.0f); }

// Frequencies are held to [10, top]; if the rate is too low for the floor the
// ceiling wins.
inline float clamp_freq(float f, float top) { return std::min(std::max(f, 10.0f), top); }

// Lower bands move more slowly, since a fast envelope would follow the single swings of a bass
// wave. An attack of 10 ms becomes 20, 10, 7 and 5 ms.
constexpr float kBandTimeScale[4] = {2.0f, 1.0f, 0.7f, 0.5f};

}  // namespace

// The defaults go through set_param instead of straight into v_, so the limiter receives its share
// as well.
MasterChain::MasterChain(float sample_rate)
    : limiter_(sample_rate),
      meter_(edm_fx_core_new(sample_rate)),
      out_fir_(oversample_fir_new()),
      sample_rate_(sample_rate) {
    for (const auto& row : chain_table()) set_param(row.name, row.value);
}

float MasterChain::param(std::string_view name) const {
    const int i = master_chain_param_index(name);
    return i < 0 ? std::nanf("") : v_[i];
}

// Unusable values and unknown names change nothing; the rest is clamped to 0..1. The limiter takes
// real units for two of them: ceiling 0.8333 becomes -1 dB, push 0.5 becomes 12 dB.
void MasterChain::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    const int i = master_chain_param_index(name);
    if (i < 0) return;
    const float v = clamp01(value);
    v_[i] = v;
    switch (i) {
        case kCeiling: limiter_.set_ceiling_db(6.0f * v - 6.0f); break;
        case kPush: limiter_.set_gain_db(24.0f * v); break;
        case kLimRel: limiter_.set_param("release", v); break;
        case kLook: limiter_.set_param("lookahead", v); break;
        default: break;
    }
}

void MasterChain::process(std::span<float> block) {
    const std::size_t frames = block.size() / 2;
    const float sr = sample_rate_;
    const float pi = std::numbers::pi_v<float>;

    const float gi = db_to_gain(24.0f * v_[kInput] - 12.0f);
    // Keeps each split below half the sample rate, where the tangent in the filter coefficients
    // would run off to infinity. The splits span 40..400, 300..3000 and 2000..12000 Hz.
    const float top = 0.45f * sr;
    const float f1 = clamp_freq(40.0f * std::pow(10.0f, v_[kX1]), top);
    const float f2 = clamp_freq(300.0f * std::pow(10.0f, v_[kX2]), top);
    const float f3 = clamp_freq(2000.0f * std::pow(6.0f, v_[kX3]), top);
    const float g1 = std::tan(pi * f1 / sr);
    const float g2 = std::tan(pi * f2 / sr);
    const float g3 = std::tan(pi * f3 / sr);
    // Attack runs from 0.5 to 50 ms, release from 20 to 800 ms, both on an exponential scale so
    // the short times get fine control.
    const float ta = 0.0005f * std::pow(100.0f, v_[kMasterChainAttack]);
    const float tr = 0.02f * std::pow(40.0f, v_[kMasterChainRelease]);

    const int nb = v_[kMasterChainBands] >= 0.5f ? 4 : 3;
    float ca[4], cr[4], thresh[4], ratio[4], up[4], gain_db[4], width[4];
    bool solo[4], active[4];
    bool any_solo = false;
    bool engage_on = false;
    for (int b = 0; b < 4; ++b) {
        // Smoothing share per sample: after one time constant the envelope has covered about 63%
        // of a jump, whatever the sample rate.
        ca[b] = 1.0f - std::exp(-1.0f / (ta * kBandTimeScale[b] * sr));
        cr[b] = 1.0f - std::exp(-1.0f / (tr * kBandTimeScale[b] * sr));
        thresh[b] = 48.0f * v_[band_param(b, kThresh)] - 48.0f;
        ratio[b] = 1.0f + 9.0f * v_[band_param(b, kRatio)];
        up[b] = v_[band_param(b, kUp)];
        gain_db[b] = 24.0f * v_[band_param(b, kBandGain)] - 12.0f;
        width[b] = 2.0f * v_[band_param(b, kMasterChainWidth)];
        solo[b] = v_[band_param(b, kSolo)] >= 0.5f;
        // The band section is engaged only if a band in use does something. The threshold is left
        // out because it has no effect without ratio or upward gain; gain and width are neutral at
        // 0.5. Solo on the fourth band is ignored in three-band mode, otherwise it would mute
        // everything.
        if (b < nb) {
            any_solo = any_solo || solo[b];
            engage_on = engage_on || v_[band_param(b, kRatio)] >= 0.001f || up[b] >= 0.001f ||
                        std::abs(v_[band_param(b, kBandGain)] - 0.5f) >= 0.001f ||
                        std::abs(v_[band_param(b, kMasterChainWidth)] - 0.5f) >= 0.001f || solo[b];
        }
        bands_[b].low_gc = 0.0f;
        bands_[b].high_gc = 0.0f;
    }
    for (int b = 0; b < 4; ++b) active[b] = b < nb && (solo[b] || !any_solo);
    const float target = engage_on ? 1.0f : 0.0f;

    // Full fade in 20 ms, 960 samples at 48 kHz, used for both the band section and the mono bass.
    const float step = 1.0f / (0.02f * sr);
    const bool mono_on = v_[kMonoBelow] >= 0.01f;
    const float gm = std::tan(pi * clamp_freq(20.0f + 280.0f * v_[kMonoBelow], top) / sr);
    const float sat = v_[kSat];
    const float ds = 1.0f + 3.0f * sat;
    const float ks = 1.0f + 0.25f * sat;
    const float clip = v_[kClip];
    const float dc = db_to_gain(9.0f * clip);
    const float go = db_to_gain(12.0f * v_[kOutput] - 12.0f);

    float input_peak = 0.0f;
    for (std::size_t k = 0; k < frames; ++k) {
        const float dry[2] = {safe_sample(block[2 * k]) * gi, safe_sample(block[2 * k + 1]) * gi};
        input_peak = std::max({input_peak, std::abs(dry[0]), std::abs(dry[1])});
        float out[2] = {dry[0], dry[1]};

        // Still runs while fading out, until engage_ reaches 0; after that the splits are skipped
        // and the signal passes unfiltered. The fade hides the change between the filtered and the
        // dry path.
        if (engage_ > 0.0f || target == 1.0f) {
            if (engage_ < target)
                engage_ = std::min(engage_ + step, 1.0f);
            else if (engage_ > target)
                engage_ = std::max(engage_ - step, 0.0f);
            float band[4][2];
            for (int ch = 0; ch < 2; ++ch) {
                ChannelSplit& s = split_[ch];
                const auto [b1, rest1] = svf_tick(s.x[0], dry[ch], g1);
                const auto [b2, rest2] = svf_tick(s.x[1], rest1, g2);
                // Lower bands pass allpass steps at the later split frequencies, to take on the
                // phase turn those splits give the upper bands. Without them the summed bands
                // would partly cancel around the crossovers.
                band[0][ch] = svf_allpass_tick(s.ap[0], b1, g2);
                band[1][ch] = b2;
                if (nb == 4) {
                    const auto [b3, b4] = svf_tick(s.x[2], rest2, g3);
                    band[0][ch] = svf_allpass_tick(s.ap[1], band[0][ch], g3);
                    band[1][ch] = svf_allpass_tick(s.ap[2], b2, g3);
                    band[2][ch] = b3;
                    band[3][ch] = b4;
                } else {
                    band[2][ch] = rest2;
                    band[3][ch] = 0.0f;
                }
            }
            float sum[2] = {0.0f, 0.0f};
            for (int b = 0; b < nb; ++b) {
                Band& rec = bands_[b];
                float l = band[b][0];
                float r = band[b][1];
                float peak = 0.0f;
                if (std::abs(l) > peak) peak = std::abs(l);
                if (std::abs(r) > peak) peak = std::abs(r);
                // One envelope follows the louder channel and sets the gain of both, so
                // compression does not shift the stereo image.
                rec.env += (peak - rec.env) * (peak > rec.env ? ca[b] : cr[b]);
                const float level = 20.0f * std::log10(std::max(rec.env, 1e-9f));
                rec.level_hold = std::max(rec.level_hold, level);
                const float over = level - thresh[b];
                float gc = 0.0f;
                // Soft knee, 6 dB wide. With ratio 4 the slope is 0.75: 9 dB over gives -6.75 dB,
                // exactly at the threshold gives -0.56 dB, and both formulas meet at 3 dB over.
                if (ratio[b] > 1.0001f) {
                    const float slope = 1.0f - 1.0f / ratio[b];
                    if (over > 3.0f)
                        gc = -slope * over;
                    else if (over > -3.0f)
                        gc = -slope * (over + 3.0f) * (over + 3.0f) / 12.0f;
                }
                // Lifts quiet passages by up to 12 dB: full amount at 8 dB under gives +6 dB. The
                // last factor fades the lift out between -60 and -66 dB, so noise in pauses is not
                // pulled up.
                if (over < 0.0f && up[b] > 0.0f)
                    gc += std::min(-0.75f * up[b] * over, 12.0f) *
                          std::clamp((level + 66.0f) / 6.0f, 0.0f, 1.0f);
                rec.low_gc = std::min(rec.low_gc, gc);
                rec.high_gc = std::max(rec.high_gc, gc);
                // Muted bands have already updated envelope and meters, so they come back from a
                // solo without a jump in gain.
                if (active[b]) {
                    const float g = db_to_gain(gc + gain_db[b]);
                    l *= g;
                    r *= g;
                    // Scales the difference between the channels: 0 is mono, 1 unchanged, 2
                    // doubles the side signal.
                    if (std::abs(width[b] - 1.0f) > 0.0001f) {
                        const float mid = (l + r) * 0.5f;
                        const float side = width[b] * (l - r) * 0.5f;
                        l = mid + side;
                        r = mid - side;
                    }
                    sum[0] += l;
                    sum[1] += r;
                }
            }
            for (int ch = 0; ch < 2; ++ch) out[ch] = dry[ch] * (1.0f - engage_) + sum[ch] * engage_;
        }

        // Drops the side signal's low part, so bass up to the chosen 20..300 Hz becomes mono. Mid
        // runs through the same filter and is put back together, to keep its phase in line with
        // the filtered side.
        if (mono_on || mono_fade_ > 0.0f) {
            mono_fade_ = mono_on ? std::min(mono_fade_ + step, 1.0f)
                                 : std::max(mono_fade_ - step, 0.0f);
            const float mid = (out[0] + out[1]) * 0.5f;
            const float side = (out[0] - out[1]) * 0.5f;
            const auto [mid_low, mid_high] = svf_tick(mono_mid_, mid, gm);
            const auto [side_low, side_high] = svf_tick(mono_side_, side, gm);
            (void)side_low;
            const float m2 = (mid_low + mid_high) * mono_fade_ + mid * (1.0f - mono_fade_);
            const float s2 = side_high * mono_fade_ + side * (1.0f - mono_fade_);
            out[0] = m2 + s2;
            out[1] = m2 - s2;
        }

        for (float& y : out) {
            // The shaper divides its drive out again and adds up to 25% gain, so quiet signals
            // keep nearly their level while loud ones are rounded off.
            if (sat > 0.0f) y = std::tanh(ds * y) / ds * ks;
            if (clip > 0.0f) {
                float a = std::abs(y * dc);
                // Linear up to 0.7, then bent so that it approaches 1.0 without crossing it: 1.0
                // comes out as about 0.93.
                if (a >= 0.7f) a = 0.7f + 0.3f * std::tanh((a - 0.7f) / 0.3f);
                y = std::copysign(a, y);
            }
        }
        block[2 * k] = out[0];
        block[2 * k + 1] = out[1];
    }

    const float n = static_cast<float>(frames);
    // The power of the frame count makes the fall depend on time and not on block size.
    input_peak_hold_ = std::max(input_peak, input_peak_hold_ * std::pow(0.999f, n));

    const std::span<float> whole = block.first(frames * 2);
    // With prelimit on, the block leaves before limiter and output gain, and the loudness and
    // true-peak readings below then describe that signal.
    if (!prelimit_) {
        limiter_.process(whole);
        for (float& x : whole) x *= go;
    }
    float block_tp = 0.0f;
    for (std::size_t k = 0; k < frames; ++k) {
        kweight_filter(meter_, whole[2 * k], whole[2 * k + 1]);
        const float tp = lookahead_ring_push(out_fir_, whole[2 * k], whole[2 * k + 1]);
        if (tp > block_tp) block_tp = tp;
    }
    true_peak_hold_ = std::max(block_tp, true_peak_hold_ * std::pow(0.9995f, n));

    // Band levels sink 20 dB per second; the gain displays halve every 0.15 s.
    const float fall = 20.0f * n / sr;
    const float decay = std::pow(2.0f, -n / (0.15f * sr));
    reduction_hold_ = std::max(limiter_.block_reduction_db(), reduction_hold_ * decay);
    for (int b = 0; b < 4; ++b) {
        Band& rec = bands_[b];
        rec.level_hold = std::max(rec.level_hold - fall, -100.0f);
        // Shows the stronger of the block's largest cut and largest lift: -6 and +2 dB display -6.
        const float pick = rec.high_gc < -rec.low_gc ? rec.low_gc : rec.high_gc;
        if (std::abs(pick) > std::abs(gc_display_[b]))
            gc_display_[b] = pick;
        else
            gc_display_[b] *= decay;
    }
}

// Most slots are scaled to 0..1; slot 16 holds the band count and slot 17 the latency in
// milliseconds. Gain changes sit around 0.5, so no change reads 0.5 and -12 dB reads 0.25. Split
// frequencies are logarithmic from 20 Hz to 20 kHz.
std::vector<float> MasterChain::meters() const {
    std::vector<float> m(24, 0.0f);
    for (int b = 0; b < 4; ++b) {
        m[b] = meter01((gc_display_[b] + 24.0f) / 48.0f);
        m[4 + b] = level_meter(bands_[b].level_hold);
    }
    m[8] = meter01(reduction_hold_ / 24.0f);
    m[9] = level_meter(meter_.momentary);
    m[10] = level_meter(meter_.short_term);
    m[11] = level_meter(loudness_integrated(meter_));
    m[12] = level_meter(20.0f * std::log10(std::max(true_peak_hold_, 1e-9f)));
    const float xf[3] = {40.0f * std::pow(10.0f, v_[kX1]), 300.0f * std::pow(10.0f, v_[kX2]),
                         2000.0f * std::pow(6.0f, v_[kX3])};
    for (int i = 0; i < 3; ++i) m[13 + i] = std::min(std::max(0.0f, std::log10(xf[i] / 20.0f) / 3.0f), 1.0f);
    m[16] = v_[kMasterChainBands] >= 0.5f ? 4.0f : 3.0f;
    m[17] = static_cast<float>(latency_frames()) * 1000.0f / sample_rate_;
    m[18] = level_meter(20.0f * std::log10(std::max(input_peak_hold_, 1e-9f)));
    m[19] = level_meter(limiter_.ceiling_db());
    for (int b = 0; b < 4; ++b) m[20 + b] = v_[band_param(b, kSolo)] >= 0.5f ? 1.0f : 0.0f;
    return m;
}

// "prelimit" without a number switches it on. "reset" restarts loudness and true peak but leaves
// filters and envelopes running, so it can be used during playback. "meter" gives unscaled values,
// and an unknown name an empty list.
std::vector<double> MasterChain::command(std::string_view name, std::span<const double> numbers,
                                         std::string_view) {
    if (name == "prelimit") {
        prelimit_ = numbers.empty() || numbers[0] > 0.5;
        return {1.0};
    }
    if (name == "reset") {
        loudness_reset(meter_);
        true_peak_hold_ = 0.0f;
        return {1.0};
    }
    if (name == "meter") {
        return {reduction_hold_, meter_.momentary, meter_.short_term, loudness_integrated(meter_),
                20.0 * std::log10(std::max(static_cast<double>(true_peak_hold_), 1e-9))};
    }
    return {};
}

std::string MasterChain::query(std::string_view key) const {
    if (key == "latency") return std::to_string(latency_frames());
    return {};
}

std::unique_ptr<Effect> tovu_master_new(float sample_rate) {
    return std::make_unique<MasterChain>(sample_rate);
}

namespace {

// Hands the chain's 0..1 values on under the limiter's own names, so push becomes gain. The first
// matching name counts, and a missing one takes the fallback.
template <class P>
std::array<ParamView, 4> limiter_params_of(std::span<const P> params) {
    auto find = [&](std::string_view name, float fallback) {
        for (const auto& p : params)
            if (p.name == name) return p.value;
        return fallback;
    };
    return {ParamView{"gain", find("push", 0.0f)}, ParamView{"ceiling", find("ceiling", 0.8333333f)},
            ParamView{"release", find("lim rel", 0.5f)},
            ParamView{"lookahead", find("look", 0.3f)}};
}

}  // namespace

std::array<ParamView, 4> master_limiter_params(std::span<const OwnedParam> chain_params) {
    return limiter_params_of(chain_params);
}

std::array<ParamView, 4> master_limiter_params(std::span<const ParamView> chain_params) {
    return limiter_params_of(chain_params);
}

}  // namespace tovu::daw
