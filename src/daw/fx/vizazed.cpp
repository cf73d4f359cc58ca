/*
 * Turns each stereo frame into a driven, band-filtered signal, adds comb, grain and spectral
 * processing, and blends it with a dry copy delayed to match. The sample loop does the audio work
 * and calls the control step on every 16th frame, which moves the modulators and refreshes the
 * filter coefficients and band gains the loop then reads. After 512 frames, a spectral frame per
 * channel reads the input ring and adds into the output ring, so the wet path is 2048 samples
 * late. Grains read either the recorded history or the loaded source sound.
 */
#include "daw/fx/vizazed.h"

#include <algorithm>
#include <cmath>

#include "daw/dsp/fft.h"
#include "daw/fx/effect_factory.h"
#include "seqhelp/peak_meter_steps.h"
#include "seqhelp/level_maps.h"

namespace tovu::daw {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kVizazedTwoPi = 6.2831853f;

// These are indices into params_, and set_param stores a value at the position its name has in the
// default table. The order here must therefore match that table, and the count must match
// kParamCount; kWarm is 51, the last of 52.
enum : std::size_t {
    kDrive, kFold, kBias, kCrush, kVizazedRing, kVizazedRingHz, kTable, kTableB, kBlend, kPos, kVizazedRes, kShift, kVizazedSpread, kTilt,
    kBody, kVizazedComb, kCTune, kCMod, kVizazedRate, kMotion, kShape, kVizazedSteps, kFollow, kDrift, kWobble, kGMix, kGTime,
    kGSize, kGDens, kGSpray, kGPitch, kGRand, kGRev, kGFb, kGWidth, kSquash, kFocus, kSShift, kSGate, kBlur,
    kSTilt, kVizazedWidth, kVizazedLevel, kVizazedMix, kSMix, kSPos, kSScan, kXSyn, kVizazedFreeze, kGSrc, kSub, kWarm,
};

float fract(float x) { return x - std::floor(x); }

std::span<const ParamDefault> defaults() { return effect_default_params("Vizazed Aridizarud"); }

}  // namespace

// The result is a linear gain with a small positive floor in each shape, so no band is muted
// completely. Shapes 11 and above share the default branch.
float band_shape_gain(unsigned shape, float a, float m) {
    switch (shape) {
        case 0: {
            constexpr float kPairs[5][2] = {{0.45f, 0.62f}, {0.38f, 0.72f}, {0.28f, 0.80f}, {0.42f, 0.55f}, {0.30f, 0.50f}};
            // Clamping below 1 keeps i at 3 or less, so the read of pair i + 1 stays inside the
            // table. For m = 0.5, z is 2 and t is 0, which gives the third pair, 0.28 and 0.80.
            const float z = 4.0f * std::clamp(m, 0.0f, 0.9999f);
            const auto i = static_cast<std::size_t>(z);
            const float t = z - static_cast<float>(i);
            const float f1 = kPairs[i][0] + (kPairs[i + 1][0] - kPairs[i][0]) * t;
            const float f2 = kPairs[i][1] + (kPairs[i + 1][1] - kPairs[i][1]) * t;
            return 1.5f * std::exp(-(a - f1) * (a - f1) / 0.00605f) + 1.1f * std::exp(-(a - f2) * (a - f2) / 0.00405f) +
                   0.5f * std::exp(-(a - f2 - 0.14f) * (a - f2 - 0.14f) / 0.0032f) + 0.03f;
        }
        case 1: {
            const float c = 0.5f + 0.5f * std::cos(kVizazedTwoPi * a * (14.0f * m + 2.0f));
            return 1.4f * c * c + 0.03f;
        }
        case 2: return 1.6f * std::pow(0.5f + 0.5f * std::cos(kVizazedTwoPi * a * (20.0f * m + 3.0f)), 6.0f) + 0.02f;
        case 3: return 1.0f - 0.97f * std::exp(-(a - m) * (a - m) / 0.0098f);
        case 4: {
            float s = 0.0f;
            for (int j = 0; j < 3; ++j) {
                // The distance is taken around a circle, so a peak leaving the top re-enters at
                // the bottom: a = 0.95 and a centre at 0.05 differ by 0.9, which becomes 0.1.
                float r = std::fmod(std::fabs(a - fract(m + static_cast<float>(j) / 3.0f)), 1.0f);
                r = std::min(r, 1.0f - r);
                s += std::exp(-r * r / 0.005f);
            }
            return 1.3f * s + 0.03f;
        }
        case 5: {
            // Converting a negative, NaN or too large float to an unsigned integer is undefined in
            // C++, so such values are pinned to the ends of the range first.
            auto sat = [](float v) -> std::uint32_t {
                if (!(v > 0.0f)) return 0;
                return v >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
            };
            // Hashing band row and morph column gives a fixed on/off pattern that jumps whenever m
            // crosses a multiple of 1/8. The 23 matches the band spacing, so neighbouring bands
            // get separate rows.
            const std::uint32_t col = sat(std::floor(8.0f * m)), row = sat(std::round(23.0f * a));
            std::uint32_t h = (row + 31u * col) * 0x9E3779B1u + 0x9E3779B9u;
            h ^= h >> 15;
            h *= 0x85EBCA77u;
            h ^= h >> 13;
            const float u = static_cast<float>(h & 0xFFFFu) / 65535.0f;
            return u > 0.5f ? 1.5f * u : 0.02f;
        }
        // At m = 0.5 the slope vanishes and the gain is a flat 0.75; lower m favours the low
        // bands, higher m the high ones.
        case 6: return std::max(0.03f, 1.5f * std::clamp(2.0f * (a - 0.5f) * (2.0f * m - 1.0f) + 0.5f, 0.0f, 1.0f));
        case 7: return 1.7f * std::exp(-(a - m) * (a - m) / 0.00245f) + 0.02f;
        case 8: {
            const float p1 = 0.26f + 0.07f * std::sin(kVizazedTwoPi * m), p2 = 0.55f * m + 0.47f, p3 = 0.55f * m + 0.3f;
            return 1.3f * std::exp(-(a - p1) * (a - p1) / 0.005f) + 0.6f * std::exp(-(a - p2) * (a - p2) / 0.00245f) +
                   1.5f * std::exp(-(a - p3) * (a - p3) / 0.0032f) + 0.02f;
        }
        case 9: return 1.2f * std::max(0.02f, 0.55f + 0.45f * std::sin(kVizazedTwoPi * (3.0f * m + a * (6.0f * m + 2.0f))));
        case 10: {
            float s = 0.0f;
            for (int j = 0; j < 3; ++j) {
                const float d = a - fract(m + static_cast<float>(j) / 3.0f);
                s += std::exp(-d * d / 0.00245f);
            }
            return 1.1f * std::max(0.02f, 1.0f - 0.95f * s);
        }
        // Stripes a sixth wide alternate between loud and nearly silent, and m slides them. With m
        // = 0, a = 0.1 lands in stripe 0 and gets 1.3, while a = 0.2 lands in stripe 1 and gets
        // 0.03.
        default: return (static_cast<long>(std::floor(6.0f * (a + m))) % 2 == 0) ? 1.3f : 0.03f;
    }
}

RainbowRurarevadi::RainbowRurarevadi(float sample_rate)
    : sample_rate_(sample_rate) {
    const float sr = sample_rate_;
    // This is the square root of a Hann window because spectral_frame applies it twice, before the
    // forward and after the inverse transform; the product is a plain Hann.
    for (std::size_t j = 0; j < 2048; ++j)
        window_[j] = std::sqrt(0.5f - 0.5f * std::cos(kVizazedTwoPi * static_cast<float>(j) / 2048.0f));
    for (Channel& c : ch_) {
        c.comb.assign(static_cast<std::size_t>(0.06f * sr) + 4, 0.0f);
        c.history.assign(static_cast<std::size_t>(2.0f * sr) + 8, 0.0f);
        c.blur.fill(1.0f);
    }
    for (auto& g : gains_) g.fill(1.0f);
    // Parameters and source must both be in place before control_update runs, because it reads
    // them to compute the first filter coefficients.
    for (const ParamDefault& d : defaults()) set_param(d.name, d.value);
    source_ = analyse_growl_source(default_growl_source(sr), "", sr);
    control_update();
}

// Non-finite values are dropped up front, as clamping would let a NaN through into the stored
// parameter. An unknown name changes nothing.
void RainbowRurarevadi::set_param(std::string_view name, float value) {
    if (!std::isfinite(value)) return;
    const auto table = defaults();
    for (std::size_t i = 0; i < table.size() && i < kParamCount; ++i)
        if (table[i].name == name) {
            params_[i] = std::clamp(value, 0.0f, 1.0f);
            return;
        }
}

bool RainbowRurarevadi::load_text(std::string_view text) {
    if (text.empty()) {
        source_ = analyse_growl_source(default_growl_source(sample_rate_), "", sample_rate_);
        return true;
    }
    // A failed load returns before source_ is touched, so the previous sound keeps playing.
    auto loaded = load_growl_source_file(std::string(text), sample_rate_);
    if (!loaded) return false;
    source_ = std::move(*loaded);
    // Stops running grains on either kind of material, so none carries a position from the old
    // sound into the new one.
    for (Grain& g : grains_) g.active = false;
    return true;
}

// A 32-bit xorshift step; its state must not be zero, or it would stay zero. The low 24 bits are
// scaled so that both 0 and 1 can occur. The drift, the held LFO value and the grains share this
// one sequence, so an extra call anywhere changes the later choices of the others.
float RainbowRurarevadi::draw() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ & 0xFFFFFFu) / 16777215.0f;
}

// The phase may lie outside 0..1, since the right side passes one with an offset, so it is wrapped
// first. Shapes past 3 return the held random value, which ignores the phase.
float RainbowRurarevadi::lfo_value(unsigned shape, float p) const {
    float h = std::fmod(p, 1.0f);
    if (h < 0.0f) h += 1.0f;
    float v;
    switch (shape) {
        case 0: v = 0.5f + 0.5f * std::sin(kVizazedTwoPi * h); break;
        case 1: v = 1.0f - std::fabs(2.0f * h - 1.0f); break;
        case 2: v = h; break;
        case 3: v = h < 0.5f ? 1.0f : 0.0f; break;
        default: v = sh_value_; break;
    }
    const float steps = params_[kVizazedSteps];
    if (steps > 0.03f) {
        const float n = (1.0f - steps) * 14.0f + 2.0f;
        // The step count n falls from about 15.6 to 2 as the parameter rises. With n = 9, v = 0.5
        // gives floor(4.5) / 8 = 0.5; v = 1 would give 9 / 8, hence the clamp.
        v = std::clamp(std::floor(v * n) / (n - 1.0f), 0.0f, 1.0f);
    }
    return v;
}

// Runs on counter values divisible by 16, before the counter moves on. The intervals of 2048 and
// 128 tested inside rely on that: they must stay multiples of the control interval.
void RainbowRurarevadi::control_update() {
    const float sr = sample_rate_;
    // The cap handles a knob at exactly 1, where the product is 5, one past the last shape. The
    // two table choices below do the same with 11.
    const auto shape = static_cast<unsigned>(std::min(std::floor(5.0f * params_[kShape]), 4.0f));
    if (counter_ % 2048 == 0) drift_target_ = draw() * 2.0f - 1.0f;
    // Between two new targets there are 128 updates, which close only about a tenth of the gap, so
    // the drift wanders slowly instead of reaching its target.
    drift_ += (drift_target_ - drift_) * 0.0008f;
    lfo_out_ = lfo_value(shape, lfo_phase_);
    lfo2_ = 0.5f + 0.5f * std::sin(kVizazedTwoPi * (0.37f * lfo_phase_ + 0.2f));
    const auto A = static_cast<unsigned>(std::min(std::floor(12.0f * params_[kTable]), 11.0f));
    const auto B = static_cast<unsigned>(std::min(std::floor(12.0f * params_[kTableB]), 11.0f));
    // The source spectrum is refreshed only once per 128 samples, and spectral_frame tests the
    // same 0.01 threshold before using it. Change both together, or a stale spectrum could be
    // applied.
    if (counter_ % 128 == 0 && params_[kXSyn] > 0.01f)
        for (int s = 0; s < 2; ++s) source_envelope_at(source_, scan_[s], ch_[s].xsyn);
    const float res = params_[kVizazedRes];
    // This is the damping, the inverse of the resonance: 1 / 0.7 at the bottom of the knob, 1 /
    // 45.7 at the top.
    const float k = 1.0f / (45.0f * res * res + 0.7f);
    const float shift_term = 3.0f * (params_[kShift] - 0.5f);
    const float tilt_amount = 2.0f * (params_[kTilt] - 0.5f);
    const float spread = params_[kVizazedSpread], blend = params_[kBlend], smix = params_[kSMix];
    for (int s = 0; s < 2; ++s) {
        // Spread moves the right LFO ahead by up to half a cycle, and D below detunes the two
        // sides in opposite directions.
        const float L = s == 0 ? lfo_out_ : lfo_value(shape, lfo_phase_ + 0.5f * spread);
        const float D = s == 0 ? -0.12f : 0.12f;
        const float G = (L - 0.5f) * params_[kMotion];
        // An input level below 0.15 gives a negative value, so quiet passages pull the scan and
        // morph positions back from their settings.
        const float H = (env_ - 0.15f) * params_[kFollow];
        scan_[s] = std::clamp(0.8f * H + 1.4f * G * params_[kSScan] + params_[kSPos], 0.0f, 1.0f);
        const float K = std::clamp(0.5f * drift_ * params_[kDrift] + 1.6f * H + 1.2f * G + params_[kPos], 0.0f, 1.0f);
        const float F = std::exp2(D * spread + 2.0f * (lfo2_ - 0.5f) * params_[kWobble] + shift_term);
        float energy = 0.0f;
        for (std::size_t b = 0; b < kBands; ++b) {
            const float a = static_cast<float>(b) / 23.0f;
            float g = blend * band_shape_gain(B, a, K) + (1.0f - blend) * band_shape_gain(A, a, K);
            if (smix > 0.001f) g = g * (1.0f - smix) + smix * source_band_at(source_, scan_[s], b);
            g *= std::pow(10.0f, (a - 0.5f) * tilt_amount * 12.0f / 20.0f);
            float& gb = gains_[s][b];
            // Closing 40 percent of the gap per update smooths jumps from table, morph or
            // parameter changes; after five updates about 8 percent remains.
            gb += 0.4f * (g - gb);
            energy += gb * gb;
            // Bands are spaced evenly in pitch from 50 Hz to 12 kHz before shift, wobble and
            // spread. The upper clamp keeps the frequency under half the sample rate, where the
            // tangent below would blow up.
            const float f = std::clamp(50.0f * std::pow(240.0f, a) *
                                           std::exp2(0.3f * spread * std::sin(2.1f * static_cast<float>(b) + 3.14f * static_cast<float>(s))) * F,
                                       30.0f, 0.45f * sr);
            const float w = std::tan(kPi * f / sr);
            Band& band = bands_[s][b];
            band.k = k;
            band.a1 = 1.0f / ((k + w) * w + 1.0f);
            band.a2 = band.a1 * w;
            band.a3 = band.a2 * w;
        }
        // Dividing by the root of the summed squared gains evens out loudness between narrow and
        // broad shapes. The 0.3 keeps the factor finite when the bands are nearly silent; with 24
        // gains of 1 it comes to about 0.85.
        bank_gain_[s] = 4.4090815f / (std::sqrt(energy) + 0.3f);
    }
}

std::size_t RainbowRurarevadi::active_grains() const {
    return static_cast<std::size_t>(std::count_if(grains_.begin(), grains_.end(), [](const Grain& g) { return g.active; }));
}

// Gains, LFO and scan position come from the left side only. Readers depend on the order: 24 band
// gains, LFO, grain share, source bands, scan position.
std::vector<float> RainbowRurarevadi::meters() const {
    std::vector<float> m;
    m.reserve(51);
    for (std::size_t b = 0; b < kBands; ++b) m.push_back(seqhelp::meter_fraction(gains_[0][b]));
    m.push_back(lfo_out_);
    m.push_back(static_cast<float>(active_grains()) / 32.0f);
    seqhelp::morph_band_meters([this](float at, std::size_t b) { return source_band_at(source_, at, b); }, scan_[0], 0,
                               kBands, m);
    m.push_back(scan_[0]);
    return m;
}

// Clears the filter, delay and spectral memories, where one non-finite number would keep
// circulating. Ring positions, LFO phase and random state are kept, and so is the dry delay, which
// only receives input already made finite.
void RainbowRurarevadi::reset_state() {
    for (auto& side : bands_)
        for (Band& b : side) b.s1 = b.s2 = 0.0f;
    for (Channel& c : ch_) {
        std::fill(c.comb.begin(), c.comb.end(), 0.0f);
        std::fill(c.history.begin(), c.history.end(), 0.0f);
        c.in_ring.fill(0.0f);
        c.ola.fill(0.0f);
        c.blur.fill(1.0f);
        c.frozen_mag.fill(0.0f);
        c.frozen_phase.fill(0.0f);
        c.prev_b = c.prev_y1 = c.crush_hold = c.dc_in = c.dc_out = 0.0f;
        c.crush_left = 0;
        c.lp = c.prev_lp = c.m1 = c.m2 = c.feedback = 0.0f;
        c.flip = false;
    }
    for (auto& g : gains_) g.fill(1.0f);
    for (Grain& g : grains_) g.active = false;
    env_ = 0.0f;
}

// A grain is skipped when all slots are busy; a running one is not cut short. Its settings are
// fixed here, so later knob moves affect only new grains.
void RainbowRurarevadi::spawn_grain(float lfo2) {
    Grain* slot = nullptr;
    for (Grain& g : grains_)
        if (!g.active) {
            slot = &g;
            break;
        }
    if (!slot) return;
    const float sr = sample_rate_;
    Grain g;
    const float gsrc = params_[kGSrc];
    g.from_table = gsrc > 0.001f && !source_.samples.empty() && draw() < gsrc;
    // The pitch knob spans 24 semitones either way around 0.5, randomness adds up to 12 and wobble
    // up to 3. A sum of 12 doubles the read speed.
    const float semis = (2.0f * draw() - 1.0f) * params_[kGRand] * 12.0f + (params_[kGPitch] - 0.5f) * 48.0f +
                        (lfo2 - 0.5f) * params_[kWobble] * 6.0f;
    g.rate = std::exp2(semis / 12.0f);
    if (draw() < params_[kGRev]) g.rate = -g.rate;
    g.length = static_cast<std::uint32_t>(std::max(64.0f, 0.01f * std::pow(30.0f, params_[kGSize]) * sr));
    const float u = draw();
    if (!g.from_table) {
        const auto H = static_cast<float>(ch_[0].history.size());
        const float reach = std::max(1.0f, std::fabs(g.rate)) * static_cast<float>(g.length);
        float offset = u * params_[kGSpray] * 0.5f * sr + 0.005f * std::pow(180.0f, params_[kGTime]) * sr;
        // A forward grain is asked to start its full read span behind the write head, so it does
        // not run into it: at rate 2 and 4800 samples that is 9604. A reversed grain moves away
        // from the head, so 4 samples suffice here.
        offset = std::max(offset, g.rate < 0.0f ? 4.0f : reach + 4.0f);
        offset = std::min(offset, H - reach - 8.0f);
        float pos = std::fmod(static_cast<float>(hist_w_) - offset, H);
        if (pos < 0.0f) pos += H;
        g.pos = pos;
    } else {
        const auto T = static_cast<float>(source_.samples.size());
        float pos = std::fmod((u - 0.5f) * params_[kGSpray] * 0.5f * sr + scan_[0] * T, T);
        if (pos < 0.0f) pos += T;
        g.pos = pos;
    }
    // Equal-power panning: the squares of both gains add up to 1, so loudness holds across
    // positions. Zero width puts p at 0.5 and both gains at about 0.707.
    const float p = (draw() - 0.5f) * params_[kGWidth] + 0.5f;
    g.gain_l = std::sqrt(1.0f - p);
    g.gain_r = std::sqrt(p);
    g.age = 0;
    g.active = true;
    *slot = g;
}

// Works on the newest 2048 samples in the order shift, envelope, gain, freeze, resynthesis. The
// caller must have advanced ring_pos_ already, so that it points at the oldest sample and at the
// next output slot.
void RainbowRurarevadi::spectral_frame(Channel& ch) {
    const float p = params_[kSShift];
    const int shift = static_cast<int>(std::round((p - 0.5f) * 80.0f));
    // Focus narrows the averaging radius from 42 bins down to 2, so the envelope follows finer
    // detail.
    const auto W = static_cast<int>(std::min(1024.0f, std::max(1.0f, std::trunc((1.0f - params_[kFocus]) * (1.0f - params_[kFocus]) * 40.0f + 2.0f))));
    const float squash = params_[kSquash] * 0.9f, tilt = 2.0f * (params_[kSTilt] - 0.5f);
    const float sgate = params_[kSGate], xsyn = params_[kXSyn], blur = params_[kBlur] * 0.92f;
    const float freeze = std::min(params_[kVizazedFreeze], 1.0f);
    auto& re = work_re_;
    auto& im = work_im_;
    for (std::size_t j = 0; j < 2048; ++j) {
        re[j] = ch.in_ring[(ring_pos_ + j) % 2048] * window_[j];
        im[j] = 0.0f;
    }
    fft2048_planned(fft2048_plan(), re, im, false);
    if (shift != 0) {
        // Moving towards the top walks downwards so no source is overwritten first.
        if (shift > 0)
            for (int k = 1024; k >= 0; --k) {
                const int from = k - shift;
                re[k] = from >= 0 ? re[from] : 0.0f;
                im[k] = from >= 0 ? im[from] : 0.0f;
            }
        else
            for (int k = 0; k <= 1024; ++k) {
                const int from = k - shift;
                re[k] = from <= 1024 ? re[from] : 0.0f;
                im[k] = from <= 1024 ? im[from] : 0.0f;
            }
    }
    auto& mag = work_mag_;
    auto& env = work_env_;
    for (std::size_t k = 0; k < 1025; ++k) mag[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
    // A running sum avoids adding up the whole neighbourhood for each bin. It starts with the bins
    // around k = 0; each pass then adds the bin entering on the right and removes the one leaving
    // on the left.
    float sum = 0.0f;
    for (int k = 0; k <= std::min(W, 1024); ++k) sum += mag[k];
    float peak = 1e-9f, env_sum = 0.0f;
    for (int k = 0; k <= 1024; ++k) {
        const int lo = std::max(0, k - W), hi = std::min(1024, k + W);
        // Near the edges fewer bins are in reach, so the divisor is the real count. Repeated
        // subtraction can leave a tiny negative sum, which the power further down could not take.
        env[k] = std::max(sum / static_cast<float>(hi - lo + 1), 0.0f);
        peak = std::max(peak, env[k]);
        env_sum += env[k];
        if (k + W + 1 <= 1024) sum += mag[k + W + 1];
        if (k - W >= 0) sum -= mag[k - W];
    }
    const bool cross = xsyn > 0.01f;
    float ratio = 0.0f;
    if (cross) {
        float table_sum = 0.0f;
        for (float v : ch.xsyn) table_sum += v;
        // Scales the source spectrum to the same total as this frame's envelope, so cross
        // synthesis changes the shape more than the level.
        ratio = env_sum / (table_sum + 1e-12f);
    }
    for (std::size_t k = 0; k < 1025; ++k) {
        const float m = mag[k] + 1e-9f, e = env[k] + 1e-9f;
        // Pulls each bin towards its local average. At full squash the exponent is 0.9, so a bin
        // four times above the average gets a gain of about 0.29.
        float g = std::clamp(std::pow(e / m, squash), 0.05f, 6.0f);
        if (sgate > 0.01f && m < 0.25f * sgate * sgate * peak) g *= 0.04f;
        g *= std::pow(10.0f, (static_cast<float>(k) / 1024.0f - 0.5f) * tilt * 18.0f / 20.0f);
        if (cross) g *= std::clamp(std::pow((ch.xsyn[k] * ratio + 1e-9f) / e, xsyn), 0.03f, 10.0f);
        // Gains are smoothed from frame to frame; the weight of the old gain stops at 0.92, so
        // they still move at full blur.
        g = g * (1.0f - blur) + ch.blur[k] * blur;
        ch.blur[k] = g;
        const float br = re[k], bi = im[k];
        re[k] = br * g;
        im[k] = bi * g;
        // Once freeze reaches 0.02 the stored magnitudes stop updating and hold the last frame
        // before it. Their phases still advance by one hop, k quarter turns for bin k, so the held
        // sound continues smoothly across overlapping frames.
        if (freeze >= 0.02f) {
            float ph = ch.frozen_phase[k] + kVizazedTwoPi * static_cast<float>(k) * 512.0f / 2048.0f;
            ph = std::fmod(ph, kVizazedTwoPi);
            if (ph < 0.0f) ph += kVizazedTwoPi;
            ch.frozen_phase[k] = ph;
            re[k] = re[k] * (1.0f - freeze) + ch.frozen_mag[k] * std::cos(ph) * freeze;
            im[k] = im[k] * (1.0f - freeze) + ch.frozen_mag[k] * std::sin(ph) * freeze;
        } else {
            ch.frozen_mag[k] = m * g;
            ch.frozen_phase[k] = std::atan2(bi, br);
        }
    }
    // A real output needs a mirrored, conjugated upper half and purely real end bins, which the
    // shift and gain steps do not maintain.
    im[0] = 0.0f;
    im[1024] = 0.0f;
    for (std::size_t k = 1; k < 1024; ++k) {
        re[2048 - k] = re[k];
        im[2048 - k] = -im[k];
    }
    fft2048_planned(fft2048_plan(), re, im, true);
    // Squared windows 512 samples apart sum to 2, and 4096 is that 2 times the transform length.
    // Adding, not storing, lets four frames overlap in a slot.
    for (std::size_t j = 0; j < 2048; ++j) ch.ola[(ring_pos_ + j) % 2048] += re[j] * window_[j] / 4096.0f;
}

void RainbowRurarevadi::process(std::span<float> block) {
    const std::size_t frames = block.size() / 2;
    const float sr = sample_rate_;
    const float* p = params_.data();
    const float kd = p[kDrive] * 14.0f + 1.0f, kb = (p[kBias] - 0.5f) * 1.2f, kf = p[kFold] * 5.0f + 1.0f;
    const float kw = p[kWarm] * 0.35f, fold = p[kFold];
    // Crush runs from 32768 levels per unit down to 4. The hold length below grows with its
    // square: at 0.5 it is 5, so one value lasts 6 samples.
    const float levels = std::exp2(16.0f - 13.0f * p[kCrush]) * 0.5f;
    const auto hold_len = static_cast<std::uint32_t>(p[kCrush] * p[kCrush] * 20.0f);
    const float lfo_step = 0.05f * std::pow(200.0f, p[kVizazedRate]) / sr;
    const float ring_step = 20.0f * std::pow(100.0f, p[kVizazedRingHz]) / sr;
    const float c = 1.0f - std::exp(-879.646f / sr);
    const float go = 2.2f * std::pow(10.0f, 1.2f * (p[kVizazedLevel] - 0.5f));
    const float spawn_step = 2.0f * std::pow(60.0f, p[kGDens]) / sr;
    // The product under the root is the average number of overlapping grains, so a dense cloud is
    // not much louder than a sparse one. At full size and density it is 36, giving 0.2.
    const float G = 1.2f / std::sqrt(std::max(1.0f, 0.01f * std::pow(30.0f, p[kGSize]) * 2.0f * std::pow(60.0f, p[kGDens])));
    const float comb_base = 40.0f * std::pow(50.0f, p[kCTune]), comb_fb = p[kVizazedComb] * 0.88f;
    const std::size_t N = ch_[0].comb.size(), H = ch_[0].history.size();
    for (std::size_t f = 0; f < frames; ++f) {
        if (counter_ % 16 == 0) control_update();
        ++counter_;
        lfo_phase_ += lfo_step;
        if (lfo_phase_ >= 1.0f) {
            lfo_phase_ -= 1.0f;
            sh_value_ = draw();
        }
        float x[2];
        for (int s = 0; s < 2; ++s) {
            const float v = block[2 * f + s];
            x[s] = std::isfinite(v) ? std::clamp(v, -16.0f, 16.0f) : 0.0f;
        }
        const float e = std::max(std::fabs(x[0]), std::fabs(x[1]));
        env_ += (e - env_) * (e > env_ ? 0.02f : 0.0015f);
        ring_phase_ += ring_step;
        ring_phase_ -= std::floor(ring_phase_);
        const float carrier = std::sin(kVizazedTwoPi * ring_phase_);
        float P[2];
        for (int s = 0; s < 2; ++s) {
            Channel& ch = ch_[s];
            const float a = x[s] * kd + kb;
            const float b = a + kw * a * std::fabs(a);
            const float y1 = std::sin(kf * b * 0.8f) * fold + std::tanh(b) * (1.0f - fold);
            // The folder is also evaluated halfway between the last input and this one, and the
            // three results are weighted 1, 2, 1. This cheap oversampling softens the aliasing
            // that folding creates.
            const float h = (ch.prev_b + b) / 2.0f;
            const float y2 = std::sin(kf * h * 0.8f) * fold + std::tanh(h) * (1.0f - fold);
            float y = 0.25f * y1 + 0.5f * y2 + 0.25f * ch.prev_y1;
            ch.prev_b = b;
            ch.prev_y1 = y1;
            if (p[kVizazedRing] > 0.001f) y = y * (1.0f - p[kVizazedRing]) + y * carrier * p[kVizazedRing] * 1.4f;
            if (p[kCrush] > 0.001f) {
                if (ch.crush_left == 0) {
                    y = std::round(y * levels) / levels;
                    ch.crush_hold = y;
                    ch.crush_left = hold_len;
                } else {
                    y = ch.crush_hold;
                    --ch.crush_left;
                }
            }
            // Removes the constant offset that bias and folding introduce, before it reaches the
            // resonators.
            const float z = 0.995f * ch.dc_out + (y - ch.dc_in);
            ch.dc_in = y;
            ch.dc_out = z;
            float sum = 0.0f;
            for (std::size_t bi = 0; bi < kBands; ++bi) {
                Band& bd = bands_[s][bi];
                const float d = z - bd.s2;
                const float band = bd.a1 * bd.s1 + bd.a2 * d;
                const float low = bd.s2 + bd.a2 * bd.s1 + bd.a3 * d;
                bd.s1 = 2.0f * band - bd.s1;
                bd.s2 = 2.0f * low - bd.s2;
                // Multiplying by the damping cancels the peak gain of the resonance, so sharper
                // bands ring longer without getting louder at their centre.
                sum += band * bd.k * gains_[s][bi];
            }
            float r = sum * bank_gain_[s];
            ch.lp += (x[s] - ch.lp) * c;
            r += 2.0f * p[kBody] * ch.lp;
            if (p[kSub] > 0.001f) {
                // The square wave flips only on upward zero crossings, so it takes two input
                // cycles to repeat and sounds an octave lower. Two smoothing stages round it, and
                // the envelope factor fades it out with the input.
                if (ch.lp > 0.0f && ch.prev_lp <= 0.0f) ch.flip = !ch.flip;
                ch.prev_lp = ch.lp;
                const float target = ch.flip ? 1.0f : -1.0f;
                ch.m1 += (target - ch.m1) * 0.02f;
                ch.m2 += (ch.m1 - ch.m2) * 0.02f;
                r += ch.m2 * p[kSub] * 1.4f * std::min(3.0f * env_, 1.0f);
            }
            if (p[kVizazedComb] > 0.002f) {
                const float fc = std::clamp(comb_base * std::exp2((lfo2_ - 0.5f) * p[kCMod] * 1.5f), 30.0f, 0.4f * sr);
                const float d = std::clamp(sr / fc, 2.0f, static_cast<float>(N) - 3.0f);
                // Adding N first keeps the argument positive, because d is at most N - 3. Both
                // channels share comb_w_, so it may advance only after the channel loop.
                const float pos = std::fmod(static_cast<float>(comb_w_) + static_cast<float>(N) - d, static_cast<float>(N));
                const auto i0 = static_cast<std::size_t>(pos) % N;
                const float t = pos - std::trunc(pos);
                const float q = ch.comb[i0] + (ch.comb[(i0 + 1) % N] - ch.comb[i0]) * t;
                ch.comb[comb_w_] = std::clamp(comb_fb * q + r, -6.0f, 6.0f);
                r = r * (1.0f - p[kVizazedComb] * 0.4f) + q * p[kVizazedComb] * 0.9f;
            }
            P[s] = r;
        }
        comb_w_ = (comb_w_ + 1) % N;
        // The history gets this signal from before the grain layer, so grains return to it only
        // through the clamped feedback term.
        const float before[2] = {P[0], P[1]};
        if (p[kGMix] > 0.002f) {
            spawn_acc_ += spawn_step;
            while (spawn_acc_ >= 1.0f) {
                spawn_acc_ -= 1.0f;
                spawn_grain(lfo2_);
            }
            float sum[2] = {0.0f, 0.0f};
            for (Grain& g : grains_) {
                if (!g.active) continue;
                const float w = 0.5f - 0.5f * std::cos(kVizazedTwoPi * static_cast<float>(g.age) / static_cast<float>(g.length));
                const std::size_t len = g.from_table ? source_.samples.size() : H;
                if (len == 0) {
                    g.active = false;
                    continue;
                }
                const float fl = std::floor(g.pos);
                // The position is wrapped against the current length, since the source may have
                // been swapped for a shorter one while a grain is playing.
                const auto i = static_cast<std::size_t>(std::fmod(fl, static_cast<float>(len)) + (fl < 0.0f ? len : 0)) % len;
                const std::size_t j = (i + 1) % len;
                const float t = g.pos - fl;
                float vl, vr;
                if (g.from_table) {
                    vl = vr = (1.0f - t) * source_.samples[i] + t * source_.samples[j];
                } else {
                    vl = (1.0f - t) * ch_[0].history[i] + t * ch_[0].history[j];
                    vr = (1.0f - t) * ch_[1].history[i] + t * ch_[1].history[j];
                }
                sum[0] += g.gain_l * w * vl;
                sum[1] += g.gain_r * w * vr;
                float np = std::fmod(g.pos + g.rate, static_cast<float>(len));
                if (np < 0.0f) np += static_cast<float>(len);
                g.pos = np;
                if (++g.age >= g.length) g.active = false;
            }
            for (int s = 0; s < 2; ++s) {
                ch_[s].feedback = std::clamp(p[kGFb] * sum[s] * G * 0.85f, -2.0f, 2.0f);
                P[s] = p[kGMix] * sum[s] * G * 1.3f + (1.0f - p[kGMix] * 0.4f) * P[s];
            }
        }
        for (int s = 0; s < 2; ++s) ch_[s].history[hist_w_] = std::clamp(before[s] + ch_[s].feedback, -8.0f, 8.0f);
        hist_w_ = (hist_w_ + 1) % H;
        float wet[2];
        for (int s = 0; s < 2; ++s) {
            Channel& ch = ch_[s];
            ch.in_ring[ring_pos_] = std::clamp(P[s], -6.0f, 6.0f);
            // The slot must be read and then cleared before ring_pos_ moves on, because later
            // frames add into it again.
            wet[s] = ch.ola[ring_pos_];
            ch.ola[ring_pos_] = 0.0f;
        }
        ring_pos_ = (ring_pos_ + 1) % 2048;
        if (++hop_ >= 512) {
            hop_ = 0;
            spectral_frame(ch_[0]);
            spectral_frame(ch_[1]);
        }
        // One bad sample would otherwise persist in the feedback paths, so this frame is silenced
        // and their state is cleared.
        if (!std::isfinite(wet[0]) || !std::isfinite(wet[1])) {
            reset_state();
            wet[0] = wet[1] = 0.0f;
        }
        const float M = (wet[0] + wet[1]) / 2.0f, S = (wet[0] - wet[1]) / 2.0f;
        const float width = p[kVizazedWidth], mix = p[kVizazedMix];
        // Width 0.5 keeps the side signal as it is, 0 gives mono and 1 doubles it. The tanh bounds
        // the wet output to 1 either way.
        const float out[2] = {std::tanh((M + 2.0f * width * S) * go), std::tanh((M - 2.0f * width * S) * go)};
        for (int s = 0; s < 2; ++s) {
            Channel& ch = ch_[s];
            // ring_pos_ has already moved, so the slot before it belongs to this frame. Reading
            // before overwriting yields the sample from 2048 frames ago, which lines up with the
            // wet path and avoids comb filtering at partial mix.
            const float delayed = ch.dry[ring_pos_ == 0 ? 2047 : ring_pos_ - 1];
            ch.dry[ring_pos_ == 0 ? 2047 : ring_pos_ - 1] = x[s];
            block[2 * f + s] = out[s] * mix + delayed * (1.0f - mix);
        }
    }
}

}  // namespace tovu::daw
