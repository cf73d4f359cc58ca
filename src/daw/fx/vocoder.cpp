/*
 * A channel vocoder: the block is the carrier, and its bands are scaled by the envelopes of a
 * modulator. The modulator is either the sidechain or a voice synthesised here, made by
 * prepare_voice once per block and voice_sample once per frame. Both signals pass through matching
 * band-pass banks laid out by retune, which process() runs first when a setting has marked it
 * pending. A sidechain lasts for one process() call, so it has to be set again before the next
 * block.
 */
#include "daw/fx/vocoder.h"

#include <algorithm>
#include <cmath>

#include "daw/fx/effect_factory.h"
#include "daw/param.h"

namespace tovu::daw {
namespace {

constexpr float kVocoderPi = 3.14159265358979f;

// Indices into params_. The order must match the list from effect_default_params("Vocoder"),
// because the constructor and set_param pair the two by position.
enum : std::size_t {
    kSource, kBands, kLo, kHi, kQ, kAttack, kRelease, kFormant, kVocoderWidth, kHiss, kFlatten, kModGain,
    kCarGain, kVocoderFreeze, kVocoderPitch, kVocoderRate, kVowel, kVocoderShape, kCons, kVocoderGate, kGrate, kVocoderOut, kVocoderMix,
};

// Three resonance frequencies per vowel, in Hz. Neighbouring rows are blended, and stepping wraps
// from row 7 to row 0.
constexpr float kVowels[8][3] = {
    {800, 1150, 2900}, {400, 1600, 2700}, {270, 2140, 2950}, {450, 800, 2830},
    {325, 700, 2530},  {660, 1720, 2410}, {500, 1250, 2500}, {500, 1400, 2300},
};

// A NaN passes straight through both comparisons, so callers test isfinite where bad input can
// arrive.
inline float clampf(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }

// ic1 and ic2 are the integrator memories and belong to one filter and one channel. The band
// output peaks at 1 / k, which is why callers multiply by k.
inline float svf_step(const SvfCoeffs& c, float& ic1, float& ic2, float x) {
    const float d = x - ic2;
    const float band = c.a1 * ic1 + c.a2 * d;
    const float low = ic2 + c.a2 * ic1 + c.a3 * d;
    ic1 = 2.0f * band - ic1;
    ic2 = 2.0f * low - ic2;
    return band;
}

// Two sections in series, each normalised to unit gain at the centre.
inline float band_filter(const SvfCoeffs& c, std::array<float, 4>& s, float x) {
    const float y1 = c.k * svf_step(c, s[0], s[1], x);
    return c.k * svf_step(c, s[2], s[3], y1);
}

// Xorshift noise scaled by 2^-31 into -1..1. The state must not be zero, because zero maps to
// itself and the output would stick at -1.
inline float draw31(std::uint32_t& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return static_cast<float>(x) * 4.656612873077393e-10f - 1.0f;
}

// The coefficients are the share of the old value that is kept, so closer to 1 means slower.
// Rising input uses a_att, falling or equal input a_rel.
inline void follow(float& s, float x, float a_att, float a_rel) {
    s += (x - s) * (1.0f - (x > s ? a_att : a_rel));
}

// Maps 0..1 to 8..32 bands; 0.5 gives 20.
int band_count_of(float bands) { return static_cast<int>(clampf(std::round(bands * 24.0f) + 8.0f, 8.0f, 32.0f)); }

}  // namespace

// freq must stay below half the sample rate, where tan() has its pole; callers clamp to 0.45 of
// the rate. k is the inverse of Q.
SvfCoeffs svf_coeffs(float freq, float k, float sample_rate) {
    const float g = std::tan(kVocoderPi * freq / sample_rate);
    SvfCoeffs c;
    c.a1 = 1.0f / (1.0f + g * (g + k));
    c.a2 = g * c.a1;
    c.a3 = g * c.a2;
    c.k = k;
    return c;
}

Vocoder::Vocoder(float sample_rate) {
    sample_rate_ = std::isfinite(sample_rate) ? clampf(sample_rate, 8000.0f, 192000.0f) : 44100.0f;
    // Room for 8192 stereo frames, so sidechains up to that size are stored without reallocating.
    sidechain_.reserve(16384);
    const auto defaults = effect_default_params("Vocoder");
    for (std::size_t i = 0; i < defaults.size() && i < params_.size(); ++i) params_[i] = defaults[i].value;
    flatten_gain_.fill(1.0f);
    pan_left_.fill(1.0f);
    pan_right_.fill(1.0f);
    retune();
}

// Spaces the band centres geometrically and derives one shared Q from their spacing. It rewrites
// coefficients and pans while leaving the filter memories alone, so running audio carries on
// through a change.
void Vocoder::retune() {
    retune_pending_ = false;
    const float sr = sample_rate_;
    const int n = band_count_of(params_[kBands]);
    band_count_ = static_cast<std::size_t>(n);
    const float f_lo = std::min(40.0f * std::pow(12.5f, params_[kLo]), 0.3f * sr);
    const float f_hi = std::min(2500.0f * std::pow(6.4f, params_[kHi]), 0.45f * sr);
    // Forces at least one octave of span. Without it the range could collapse, r would reach 1 and
    // the division for q would fail.
    const float f_top = std::max(f_hi, 2.0f * f_lo);
    const float span = f_top / f_lo;
    // r is half a band step as a ratio, so r - 1/r is the relative width of one band. With 32
    // bands from 40 to 16000 Hz, r is about 1.101 and the width 0.194; kQ at 0.5 then gives a q of
    // about 7.7.
    const float r = std::exp2(0.5f * std::log2(span) / static_cast<float>(n - 1));
    const float q = clampf((0.6f + 1.8f * params_[kQ]) / (r - 1.0f / r), 1.5f, 40.0f);
    const float k = 1.0f / q;
    // Ranges from 0.5 to 2 and moves the synthesis bank alone, so a band heard at one frequency
    // drives the carrier at another.
    const float shift = std::exp2(2.0f * (params_[kFormant] - 0.5f));
    const float width = params_[kVocoderWidth];
    for (int i = 0; i < n; ++i) {
        const float c = f_lo * std::pow(span, static_cast<float>(i) / static_cast<float>(n - 1));
        analysis_[i] = svf_coeffs(clampf(c, 20.0f, 0.45f * sr), k, sr);
        synthesis_[i] = svf_coeffs(clampf(shift * c, 30.0f, 0.45f * sr), k, sr);
        // Even bands stay full on the left and odd ones on the right. Width 0 leaves both sides
        // equal; width 1 removes each band from its opposite side.
        pan_left_[i] = i % 2 == 0 ? 1.0f : 1.0f - width;
        pan_right_[i] = i % 2 == 0 ? 1.0f - width : 1.0f;
    }
    // Unused bands are cleared so that they start from silence if the count grows again.
    for (int b = n; b < 32; ++b) env_[b] = carrier_level_[b] = 0.0f;
}

// The filters are not rebuilt here: a flag defers that to the next process() call, so several
// changes cost one retune. A repeated value returns before setting it.
void Vocoder::set_param(std::string_view name, float value) {
    const auto defaults = effect_default_params("Vocoder");
    for (std::size_t i = 0; i < defaults.size() && i < params_.size(); ++i) {
        if (defaults[i].name != name) continue;
        // A value that is not a number puts the parameter back to its default.
        const float v = std::isfinite(value) ? clamp01(value) : defaults[i].value;
        if (v == params_[i]) return;
        params_[i] = v;
        // These are the parameters retune() reads; a new one used there has to be added here.
        if (i == kBands || i == kLo || i == kHi || i == kQ || i == kFormant || i == kVocoderWidth) retune_pending_ = true;
        return;
    }
}

std::vector<float> Vocoder::meters() const {
    // Counts from the parameter, not band_count_, so the length follows a new setting before
    // retune has run. Bands just added read 0 until then.
    const int n = band_count_of(params_[kBands]);
    std::vector<float> out(static_cast<std::size_t>(n));
    for (int b = 0; b < n; ++b) {
        const float v = 2.0f * env_[b];
        out[b] = std::isfinite(v) ? clampf(v, 0.0f, 1.0f) : 0.0f;
    }
    return out;
}

void Vocoder::set_sidechain(std::optional<std::span<const float>> sidechain) {
    if (!sidechain) {
        has_sidechain_ = false;
        return;
    }
    // Copied, so the caller's span need not outlive this call. Samples are interleaved left and
    // right.
    sidechain_.assign(sidechain->begin(), sidechain->end());
    has_sidechain_ = true;
}

// Computes the voice settings that hold for a whole block. It must run before voice_sample, which
// reads them from prep_.
void Vocoder::prepare_voice() {
    VoicePrep& p = prep_;
    const float sr = sample_rate_;
    // Six equal slices of the parameter; the cap puts exactly 1.0 in mode 5. Mode 3 fixes the
    // shape and drops vibrato, mode 4 swaps the pulse for noise, and mode 5 forces a gate depth of
    // at least 0.9.
    p.mode = std::min(static_cast<int>(params_[kSource] * 6.0f), 5);
    p.f0 = 55.0f * std::exp2(3.0f * params_[kVocoderPitch]);
    p.step_rate = params_[kVocoderRate] < 0.02f ? 0.0f : 8.0f * params_[kVocoderRate];
    const float pos = clampf(params_[kVowel] * 7.0f, 0.0f, 7.0f);
    // Capped at 6 because row a0 + 1 is read too. A vowel setting of 1 gives pos 7, a0 6 and t0 1,
    // which is row 7 in full.
    p.a0 = std::min(static_cast<int>(std::floor(pos)), 6);
    p.t0 = pos - static_cast<float>(p.a0);
    p.gate_depth = p.mode == 5 ? std::max(params_[kVocoderGate], 0.9f) : params_[kVocoderGate];
    p.gate_freq = std::pow(24.0f, params_[kGrate]);
    p.shape = p.mode == 3 ? 0.85f : params_[kVocoderShape];
    p.vibrato = p.mode != 3;
    p.noise = p.mode == 4;
    p.a_gate = std::exp(-1.0f / (0.0015f * sr));
    p.a_cons = std::exp(-1.0f / (0.03f * sr));
}

// Produces one modulator sample: a pulse or noise source through four parallel resonators, plus
// short noise bursts, all under an optional gate. Phases and filter states advance with each call,
// so it must be called exactly once per frame.
float Vocoder::voice_sample() {
    const VoicePrep& p = prep_;
    const float sr = sample_rate_;
    bool trigger = false;
    int va, vb;
    float s;
    if (p.step_rate > 0.0f) {
        vowel_phase_ += p.step_rate / sr;
        if (vowel_phase_ >= 8.0f) vowel_phase_ -= 8.0f;
        const float q = std::floor(vowel_phase_);
        const int qi = static_cast<int>(q);
        va = ((qi % 8) + 8) % 8;
        vb = (va + 1) % 8;
        // Holds each vowel for 70 % of its step, then glides to the next with a smooth curve. At
        // phase 2.85, t is 0.5 and s is 0.5, midway between rows 2 and 3.
        const float t = clampf((vowel_phase_ - q - 0.7f) / 0.3f, 0.0f, 1.0f);
        s = t * t * (3.0f - 2.0f * t);
        if (static_cast<std::uint32_t>(va) != vowel_step_) trigger = true;
        vowel_step_ = static_cast<std::uint32_t>(va);
    } else {
        va = p.a0;
        vb = p.a0 + 1;
        s = p.t0;
        vowel_step_ = static_cast<std::uint32_t>(va);
    }
    float gate_gain = 1.0f;
    if (p.gate_depth > 0.001f) {
        gate_phase_ += p.gate_freq / sr;
        if (gate_phase_ >= 1.0f) {
            gate_phase_ -= 1.0f;
            trigger = true;
        }
        // Open for the first 40 % of each cycle. The smoothing rounds the edges to avoid clicks,
        // and the gain moves between 1 - gate_depth and 1.
        const float target = gate_phase_ < 0.4f ? 1.0f : 0.0f;
        gate_smooth_ += (target - gate_smooth_) * (1.0f - p.a_gate);
        gate_gain = 1.0f - p.gate_depth + p.gate_depth * gate_smooth_;
    }
    const float cons = params_[kCons];
    // A new vowel step or gate cycle restarts the noise burst at full level.
    if (trigger && cons > 0.0f) cons_env_ = 1.0f;
    if (formant_counter_ % 16 == 0) {
        static constexpr float kWidths[3] = {90.0f, 120.0f, 180.0f};
        for (int j = 0; j < 3; ++j) {
            const float f = kVowels[va][j] + (kVowels[vb][j] - kVowels[va][j]) * s;
            // Dividing by a width in Hz keeps the bandwidth constant as the frequency glides: 800
            // / 90 gives a Q of about 8.9. Coefficients are shared by 16 samples to save the
            // tan().
            const float q = clampf(f / kWidths[j], 0.3f, 60.0f);
            formant_coeffs_[j] = svf_coeffs(clampf(f, 20.0f, 0.45f * sr), 1.0f / q, sr);
        }
        formant_coeffs_[3] = svf_coeffs(std::min(0.45f * sr, 3500.0f), 0.0857143f, sr);
    }
    ++formant_counter_;
    // A quarter of a semitone up and down, at 5.5 Hz.
    const float vib = p.vibrato ? 0.25f * std::sin(2.0f * kVocoderPi * vibrato_phase_) : 0.0f;
    vibrato_phase_ += 5.5f / sr;
    if (vibrato_phase_ > 1.0f) vibrato_phase_ -= 1.0f;
    // The upper limit keeps the phase step below 1, so one subtraction is enough to wrap it.
    const float f = clampf(p.f0 * std::exp2(vib / 12.0f), 20.0f, 0.4f * sr);
    glottal_phase_ += f / sr;
    if (glottal_phase_ >= 1.0f) glottal_phase_ -= 1.0f;
    const float phi = glottal_phase_;
    float e;
    if (p.noise) {
        e = 3.0f * draw31(rng_voice_);
    } else {
        float pulse = 0.0f;
        // The pulse rises to 1 by phase 0.6, falls to 0 by 0.8 and stays shut for the rest of the
        // cycle.
        if (phi < 0.6f) pulse = 0.5f * (1.0f - std::cos(kVocoderPi * phi / 0.6f));
        else if (phi < 0.8f) pulse = std::cos((phi - 0.6f) * (kVocoderPi / 2.0f) / 0.2f);
        // The sample-to-sample difference shrinks as pitch drops; multiplying by sr / f evens out
        // its level across pitches.
        const float d = (pulse - pulse_prev_) * (sr / f) * 0.4f;
        pulse_prev_ = pulse;
        const float saw = 0.6f * (1.0f - 2.0f * phi);
        e = p.shape * d + (1.0f - p.shape) * saw;
    }
    float y = 0.0f;
    static constexpr float kWeights[4] = {1.0f, 0.65f, 0.4f, 0.2f};
    for (int j = 0; j < 4; ++j)
        y += kWeights[j] * formant_coeffs_[j].k *
             svf_step(formant_coeffs_[j], formant_state_[2 * j], formant_state_[2 * j + 1], e);
    y *= 5.0f;
    if (cons_env_ > 1e-4f) {
        const float n = draw31(rng_voice_);
        cons_lp_ += (n - cons_lp_) * 0.3f;
        // Noise minus its low-passed copy leaves the bright part. The burst fades with a 30 ms
        // time constant and is cut to zero below 1e-4, after roughly 0.28 s.
        y += (n - cons_lp_) * cons_env_ * cons * 0.9f;
        cons_env_ *= p.a_cons;
    } else {
        cons_env_ = 0.0f;
    }
    return clampf(y * gate_gain, -1.5f, 1.5f);
}

// Order matters in each frame: the modulator sample comes first, then the flatten gains, then the
// bands, then hiss and limiting. The flatten gains therefore use carrier levels from earlier
// frames.
void Vocoder::process(std::span<float> block) {
    if (retune_pending_) retune();
    const std::size_t frames = block.size() / 2;
    if (frames == 0) {
        // An empty block uses up the sidechain as well.
        has_sidechain_ = false;
        return;
    }
    const float sr = sample_rate_;
    const int mode = std::min(static_cast<int>(params_[kSource] * 6.0f), 5);
    // Mode 0 takes the sidechain when one was set and falls back to the voice. Mode 1 insists on
    // it, so a missing sidechain means a silent modulator. Higher modes ignore it.
    const bool use_sidechain = mode == 1 || (mode == 0 && has_sidechain_);
    const std::size_t side_len = has_sidechain_ ? sidechain_.size() : 0;
    auto a_of = [sr](float t) { return std::exp(-1.0f / (t * sr)); };
    // Attack spans 2 to 80 ms and release 5 to 500 ms. The two input gains below run from -24 to
    // 24 dB with 0.5 as unity, and the output gain from -24 to 12 dB.
    const float att_ms = 2.0f * std::pow(40.0f, params_[kAttack]);
    const float rel_ms = 5.0f * std::pow(100.0f, params_[kRelease]);
    const float a_att = a_of(att_ms / 1000.0f), a_rel = a_of(rel_ms / 1000.0f);
    const float mod_gain = std::pow(10.0f, (48.0f * params_[kModGain] - 24.0f) / 20.0f);
    const float car_gain = std::pow(10.0f, (48.0f * params_[kCarGain] - 24.0f) / 20.0f);
    const float out_gain = std::pow(10.0f, (36.0f * params_[kVocoderOut] - 24.0f) / 20.0f);
    const float a20 = a_of(0.02f);
    const float a_hi = std::exp(-2.0f * kVocoderPi * std::min(0.3f * sr, 5000.0f) / sr);
    const bool frozen = params_[kVocoderFreeze] > 0.5f;
    const float hiss = params_[kHiss], flatten = params_[kFlatten], mix = params_[kVocoderMix];
    const std::size_t n = band_count_;
    if (!use_sidechain) prepare_voice();
    for (std::size_t i = 0; i < frames; ++i) {
        const float xl = block[2 * i], xr = block[2 * i + 1];
        const float cl = std::isfinite(xl) ? clampf(xl, -16.0f, 16.0f) : 0.0f;
        const float cr = std::isfinite(xr) ? clampf(xr, -16.0f, 16.0f) : 0.0f;
        float u;
        if (use_sidechain) {
            // A sidechain shorter than the block is followed by silence, and an odd last sample is
            // used alone.
            if (2 * i + 1 < side_len) u = (sidechain_[2 * i] + sidechain_[2 * i + 1]) / 2.0f;
            else if (2 * i < side_len) u = sidechain_[2 * i];
            else u = 0.0f;
        } else {
            u = voice_sample();
        }
        // The tiny offset keeps a silent input from being exactly zero, a common guard against
        // denormal slowdowns.
        const float m = std::isfinite(u) ? clampf(u * mod_gain, -16.0f, 16.0f) + 1e-20f : 1e-20f;
        // Subtracting a low-passed copy twice gives a two-stage high-pass, whose level controls
        // the hiss added further down.
        sib_lp1_ += (m - sib_lp1_) * (1.0f - a_hi);
        const float h = m - sib_lp1_;
        sib_lp2_ += (h - sib_lp2_) * (1.0f - a_hi);
        if (!frozen) follow(sib_env_, std::fabs(h - sib_lp2_), a_att, a_rel);
        if (flatten_counter_ % 16 == 0) {
            if (flatten < 0.001f) {
                for (std::size_t b = 0; b < n; ++b) flatten_gain_[b] = 1.0f;
            } else {
                float sum = 0.0f;
                for (std::size_t b = 0; b < n; ++b) sum += carrier_level_[b];
                const float mean = sum / static_cast<float>(n);
                for (std::size_t b = 0; b < n; ++b)
                    flatten_gain_[b] = std::pow(std::min(mean / (carrier_level_[b] + 1e-5f), 30.0f), flatten);
            }
        }
        ++flatten_counter_;
        const float kl = cl * car_gain + 1e-20f, kr = cr * car_gain + 1e-20f;
        float ol = 0.0f, orr = 0.0f;
        for (std::size_t b = 0; b < n; ++b) {
            const float ym = band_filter(analysis_[b], mod_state_[b], m);
            const float bl = band_filter(synthesis_[b], car_left_[b], kl);
            const float br = band_filter(synthesis_[b], car_right_[b], kr);
            // Freeze holds the envelopes and carrier levels, while the filters keep running so
            // that their memories stay current when it is released.
            if (!frozen) {
                follow(env_[b], std::fabs(ym), a_att, a_rel);
                carrier_level_[b] += ((std::fabs(bl) + std::fabs(br)) / 2.0f - carrier_level_[b]) * (1.0f - a20);
            }
            const float g = env_[b] * flatten_gain_[b] * 3.0f;
            ol += bl * g * pan_left_[b];
            orr += br * g * pan_right_[b];
        }
        const float hh = sib_env_ * hiss * 4.0f;
        if (hh > 1e-6f) {
            // Separate draws for each side keep the hiss uncorrelated between channels.
            const float nl = draw31(rng_hiss_), nr = draw31(rng_hiss_);
            hiss_lp_left_ += (nl - hiss_lp_left_) * (1.0f - a_hi);
            ol += (nl - hiss_lp_left_) * hh;
            hiss_lp_right_ += (nr - hiss_lp_right_) * (1.0f - a_hi);
            orr += (nr - hiss_lp_right_) * hh;
        }
        for (float* o : {&ol, &orr}) {
            float v = *o * out_gain;
            const float a = std::fabs(v);
            // Linear up to 0.8, then bending towards 1: a level of 1.0 comes out near 0.952. The
            // wet signal is limited before mixing, so the dry part is not shaped by it.
            if (a >= 0.8f) v = std::copysign(0.8f + 0.2f * std::tanh((a - 0.8f) / 0.2f), v);
            *o = std::isfinite(v) ? v : 0.0f;
        }
        // The dry path keeps the input; what leaves the effect is finite.
        const float yl = xl * (1.0f - mix) + ol * mix, yr = xr * (1.0f - mix) + orr * mix;
        block[2 * i] = std::isfinite(yl) ? yl : 0.0f;
        block[2 * i + 1] = std::isfinite(yr) ? yr : 0.0f;
    }
    has_sidechain_ = false;
}

std::unique_ptr<Effect> vocoder_new(float sample_rate) { return std::make_unique<Vocoder>(sample_rate); }

}  // namespace tovu::daw
