#include "daw/inst/synth_x.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "daw/fx/sample_count.h"
#include "daw/inst/preset_names.h"

namespace tovu::daw {
namespace {

enum P : int {
    kWave, kSub, kAdd, kFm, kCutoff, kReso, kFiltEnv, kPartials, kRolloff, kOddEven,
    kFmRatio, kFmIndex, kDetune, kNoise, kAttack, kDecay, kSustain, kRelease, kLfoRate,
    kLfoCut, kLfoPitch, kFmEnv, kGain, kFiltMode, kPulse, kString, kStrDecay, kStrBright,
    kStrPos, kClick, kInharm, kDamp, kPitchEnv, kPitchTime, kKeyTrack, kVelCut, kBreath,
    kFormant, kVowel, kLfoAmp, kVibDelay, kBend, kBendRange, kFenvAttack, kFenvDecay,
    kFenvSustain, kGlide
};

constexpr std::array<std::string_view, SynthX::kParamCount> kNames = {
    "wave",        "sub",        "add",          "fm",        "cutoff",     "reso",
    "filt env",    "partials",   "rolloff",      "odd/even",  "fm ratio",   "fm index",
    "detune",      "noise",      "attack",       "decay",     "sustain",    "release",
    "lfo rate",    "lfo cut",    "lfo pitch",    "fm env",    "gain",       "filt mode",
    "pulse",       "string",     "str decay",    "str bright", "str pos",   "click",
    "inharm",      "damp",       "pitch env",    "pitch time", "key track", "vel cut",
    "breath",      "formant",    "vowel",        "lfo amp",   "vib delay",  "bend",
    "bend range",  "fenv attack", "fenv decay",  "fenv sustain", "glide",
};

// Stored values of "Init Saw" (times in seconds; the filter mode slot is unused).
constexpr std::array<float, SynthX::kParamCount> kInit = {
    0.66f, 1.0f, 0.0f, 0.0f, 0.6f,  0.2f, 0.4f,  0.5f, 0.5f, 0.5f, 0.25f, 0.3f,
    0.15f, 0.0f, 0.005f, 0.25f, 0.7f, 0.25f, 0.3f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f,
    0.5f,  0.0f, 0.5f,  0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.3f, 0.0f, 0.0f,
    0.0f,  0.0f, 0.0f,  0.0f, 0.0f, 0.5f, 1.0f / 23.0f, 0.005f, 0.3f, 0.3f, 0.0f,
};

struct PresetChange {
    P param;
    float stored;
};
struct Preset {
    std::string_view name;
    std::initializer_list<PresetChange> changes;
};

const std::array<Preset, 4>& presets() {
    static const std::array<Preset, 4> table = {
        Preset{"Sub Bass", {{kDetune, 0.1f}, {kCutoff, 0.3f}, {kReso, 0.4f}, {kRelease, 0.1f}}},
        Preset{"Additive Organ",
               {{kSub, 0.0f}, {kAdd, 1.0f}, {kRolloff, 0.3f}, {kOddEven, 0.7f}, {kCutoff, 1.0f},
                {kFiltEnv, 0.0f}, {kAttack, 0.01f}, {kDecay, 0.1f}, {kSustain, 0.9f},
                {kRelease, 0.1f}}},
        Preset{"FM Bell",
               {{kSub, 0.0f}, {kAdd, 0.0f}, {kFm, 1.0f}, {kCutoff, 1.0f}, {kFiltEnv, 0.0f},
                {kFmRatio, 0.58f}, {kFmIndex, 0.5f}, {kFmEnv, 0.8f}, {kAttack, 0.002f},
                {kDecay, 1.6f}, {kSustain, 0.0f}, {kRelease, 0.8f}}},
        Preset{"Hybrid Pad",
               {{kSub, 0.6f}, {kAdd, 0.5f}, {kFm, 0.2f}, {kCutoff, 0.45f}, {kFiltEnv, 0.2f},
                {kDetune, 0.4f}, {kLfoCut, 0.2f}, {kAttack, 0.5f}, {kDecay, 0.5f},
                {kSustain, 0.8f}, {kRelease, 1.2f}}},
    };
    return table;
}

int param_index(std::string_view name) {
    for (int i = 0; i < SynthX::kParamCount; ++i)
        if (kNames[i] == name) return i;
    return -1;
}

// Seconds scale of the time parameters: stored = scale * v^2.
float time_scale(int i) {
    switch (i) {
        case kAttack: case kFenvAttack: return 2.0f;
        case kDecay: case kFenvDecay: return 3.0f;
        case kRelease: return 4.0f;
        default: return 0.0f;
    }
}

inline float wrap(float p) { return p - std::trunc(p); }

inline float key_hz(std::uint8_t key) {
    return 440.0f * std::exp2((static_cast<float>(key) - 69.0f) / 12.0f);
}

// Advances one expression ramp; `rest` is its value at rest.
inline float ramp_value(ExprRamp& r, float rest) {
    if (r.current == rest && r.target == rest) return rest;
    if (r.step != 0.0f) {
        r.current += r.step;
        if ((r.step > 0.0f && r.current >= r.target) || (r.step < 0.0f && r.current <= r.target)) {
            r.current = r.target;
            r.step = 0.0f;
        }
    }
    return r.current;
}

struct EnvRates {
    float attack_step, decay_step, sustain, release_coeff;
};

inline void env_step(float& level, EnvStage& stage, const EnvRates& r) {
    switch (stage) {
        case EnvStage::Attack:
            level += r.attack_step;
            if (level >= 1.0f) {
                level = 1.0f;
                stage = EnvStage::Decay;
            }
            break;
        case EnvStage::Decay:
            level -= r.decay_step;
            if (level <= r.sustain) {
                level = r.sustain;
                stage = EnvStage::Sustain;
            }
            break;
        case EnvStage::Sustain: level = r.sustain; break;
        case EnvStage::Release:
            level *= r.release_coeff;
            if (level <= 0.0005f) {
                level = 0.0f;
                stage = EnvStage::Idle;
            }
            break;
        case EnvStage::Idle: break;
    }
}

EnvRates env_rates(float a, float d, float s, float rl, float sr) {
    return {1.0f / (sr * std::max(a, 0.0001f)), std::max(1.0f - s, 0.01f) / (sr * std::max(d, 0.0001f)),
            s, std::exp(-6.9f / (sr * std::max(rl, 0.001f)))};
}

constexpr float kVowels[5][2] = {{730, 1090}, {530, 1840}, {270, 2290}, {570, 840}, {300, 870}};

}  // namespace

float fastsin(float p) {
    const float x = p - std::floor(p + 0.5f);
    const float y = 8.0f * x * (1.0f - 2.0f * std::abs(x));
    return y * ((std::abs(y) - 1.0f) * 0.225f + 1.0f);
}

float synth_x_filter(SynthXFilter& f, float x, float cutoff, float sample_rate, float damping) {
    if (cutoff != f.cached_cutoff || sample_rate != f.cached_rate) {
        f.cached_cutoff = cutoff;
        f.cached_rate = sample_rate;
        const float c = std::clamp(cutoff, 20.0f, 0.45f * sample_rate);
        f.coeff = std::min(2.0f * std::sin(std::numbers::pi_v<float> * c / (4.0f * sample_rate)), 0.6f);
    }
    float hp = 0.0f;
    for (int i = 0; i < 4; ++i) {
        hp = x - f.low - damping * f.band;
        f.band += f.coeff * hp;
        f.low += f.coeff * f.band;
    }
    if (f.mode == 0) return f.low;
    if (f.mode == 2) return f.band;
    return hp;
}

std::span<const std::string_view> synth_x_param_names() { return kNames; }

SynthX::SynthX(float sample_rate) : sample_rate_(sample_rate) {
    const std::size_t len = saturating_count(sample_rate / 10.0f) + 8;
    for (auto& v : voices_) {
        v.line.assign(len, 0.0f);
        for (int i = 2; i < 7; ++i) v.filters[i].mode = 2;
    }
    reset_to_init();
}

void SynthX::reset_to_init() {
    p_ = kInit;
    filter_mode_ = 0;
    fenv_release_ = 0.25f;
}

float SynthX::noise() {
    std::uint32_t s = noise_state_;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    noise_state_ = s;
    return static_cast<float>(static_cast<double>(s) * (1.0 / 4294967296.0));
}

void SynthX::set_param(std::string_view name, float value) {
    if (!std::isfinite(value)) return;
    const int i = param_index(name);
    if (i < 0) return;
    const float v = std::clamp(value, 0.0f, 1.0f);
    if (const float scale = time_scale(i); scale > 0.0f)
        p_[i] = scale * v * v;
    else if (i == kPulse)
        p_[i] = std::clamp(v, 0.05f, 0.95f);
    else if (i == kFiltMode)
        filter_mode_ = v < 0.33f ? 0 : (v < 0.66f ? 2 : 1);
    else
        p_[i] = v;
}

float SynthX::stored(std::string_view name) const {
    const int i = param_index(name);
    if (i < 0) return std::nanf("");
    if (i == kFiltMode) return filter_mode_;
    return p_[i];
}

ParamViews SynthX::params() const {
    ParamViews out;
    out.reserve(kParamCount);
    for (int i = 0; i < kParamCount; ++i) {
        float v = p_[i];
        if (const float scale = time_scale(i); scale > 0.0f)
            v = std::sqrt(p_[i] / scale);
        else if (i == kFiltMode)
            v = filter_mode_ == 0 ? 0.0f : (filter_mode_ == 1 ? 1.0f : 0.5f);
        out.push_back({kNames[i], v});
    }
    return out;
}

std::span<const std::string_view> SynthX::preset_names() const { return synth_preset_names(); }

void SynthX::load_preset(std::string_view name) {
    reset_to_init();
    for (const auto& preset : presets()) {
        if (preset.name != name) continue;
        for (const auto& c : preset.changes) p_[c.param] = c.stored;
    }
}

void SynthX::note_on(std::uint8_t key, float velocity) {
    const std::uint64_t serial = ++note_counter_;
    if (p_[kGlide] > 0.0f) {
        int legato = -1;
        for (int i = 0; i < kVoices; ++i) {
            const SynthXVoice& v = voices_[i];
            if (v.held && v.amp_stage != EnvStage::Idle &&
                (legato < 0 || v.serial > voices_[legato].serial))
                legato = i;
        }
        if (legato >= 0) {
            SynthXVoice& v = voices_[legato];
            float start = v.glide_hz > 0.0f ? v.glide_hz : v.target_hz;
            if (v.bend.current != 0.0f) start *= std::exp2(v.bend.current / 12.0f);
            v.bend = {0.0f, 0.0f, 0.0f};
            v.pressure = {0.0f, 0.0f, 0.0f};
            v.timbre = {0.5f, 0.5f, 0.0f};
            v.fresh = true;
            v.key = key;
            v.velocity = velocity;
            v.target_hz = key_hz(key);
            v.glide_hz = start;
            v.serial = serial;
            last_voice_ = static_cast<std::uint64_t>(legato);
            return;
        }
    }
    int chosen = -1;
    for (int i = 0; i < kVoices; ++i)
        if (voices_[i].amp_stage == EnvStage::Idle) {
            chosen = i;
            break;
        }
    if (chosen < 0) {
        chosen = 0;
        for (int i = 1; i < kVoices; ++i)
            if (voices_[i].serial < voices_[chosen].serial) chosen = i;
    }
    SynthXVoice& v = voices_[chosen];
    last_voice_ = static_cast<std::uint64_t>(chosen);
    v.key = key;
    v.velocity = velocity;
    v.target_hz = key_hz(key);
    v.glide_hz = 0.0f;
    v.held = true;
    v.serial = serial;
    v.amp_stage = EnvStage::Attack;
    v.amp_level = 0.0f;
    v.fenv_stage = EnvStage::Attack;
    v.fenv_level = 0.0f;
    for (int i = 0; i < 7; ++i) {
        v.filters[i] = SynthXFilter{};
        v.filters[i].mode = i < 2 ? filter_mode_ : 2;
    }
    v.partial_phase.fill(0.0f);
    v.pan = 0.0f;
    v.cutoff = 0.5f;
    v.reso = 0.5f;
    v.age = 0.0f;
    v.pitch_env = 1.0f;
    v.click_env = 1.0f;
    v.bend = {0.0f, 0.0f, 0.0f};
    v.pressure = {0.0f, 0.0f, 0.0f};
    v.timbre = {0.5f, 0.5f, 0.0f};
    v.fresh = true;
    v.string_excited = false;
    if (p_[kString] > 0.0f) excite_string(v);
}

void SynthX::excite_string(SynthXVoice& v) {
    const std::size_t n = v.line.size();
    std::size_t period = saturating_count(sample_rate_ / v.target_hz);
    period = period <= 1 ? 2 : std::min(period, n - 1);
    std::fill(v.line.begin(), v.line.end(), 0.0f);
    const float b0 = std::clamp((v.velocity * 0.3f + p_[kStrBright] * 0.7f) * 0.88f + 0.12f, 0.05f, 1.0f);
    float y = 0.0f;
    for (std::size_t j = 0; j < period; ++j) {
        const float w = noise() * 2.0f - 1.0f;
        y += (w - y) * b0;
        v.line[j] = y;
    }
    const std::size_t q = static_cast<std::size_t>(p_[kStrPos] * 0.5f * static_cast<float>(period));
    if (q > 0 && q < period)
        for (std::size_t j = period - 1; j >= q; --j) {
            v.line[j] -= v.line[j - q];
            if (j == q) break;
        }
    float peak = 1e-6f;
    for (std::size_t j = 0; j < period; ++j) peak = std::max(peak, std::abs(v.line[j]));
    const float scale = 0.9f / peak;
    for (std::size_t j = 0; j < period; ++j) v.line[j] *= scale;
    v.write_index = period;
    v.loop_state = 0.0f;
    v.string_excited = true;
}

void SynthX::note_on_expr(std::uint8_t key, float velocity, float pan, float cutoff, float reso) {
    note_on(key, velocity);
    SynthXVoice& v = voices_[last_voice_];
    v.pan = std::clamp(pan, -1.0f, 1.0f);
    v.cutoff = cutoff;
    v.reso = reso;
}

void SynthX::note_on_lyric(std::uint8_t key, float velocity, float pan, float cutoff, float reso,
                           std::string_view, float) {
    note_on_expr(key, velocity, pan, cutoff, reso);
}

void SynthX::note_off(std::uint8_t key) {
    for (auto& v : voices_) {
        if (!v.held || v.key != key) continue;
        v.held = false;
        if (v.amp_stage != EnvStage::Idle) v.amp_stage = EnvStage::Release;
        if (v.fenv_stage != EnvStage::Idle) v.fenv_stage = EnvStage::Release;
    }
}

void SynthX::all_notes_off() {
    for (auto& v : voices_) {
        v.held = false;
        if (v.amp_stage != EnvStage::Idle) v.amp_stage = EnvStage::Release;
        if (v.fenv_stage != EnvStage::Idle) v.fenv_stage = EnvStage::Release;
    }
}

namespace {

template <class F>
void for_held_key(std::array<SynthXVoice, SynthX::kVoices>& voices, std::uint8_t key, F&& f) {
    for (auto& v : voices)
        if (v.held && v.key == key) f(v);
}

inline void set_ramp_target(ExprRamp& r, float target, bool fresh) {
    r.target = target;
    if (fresh) {
        r.current = target;
        r.step = 0.0f;
    }
}

}  // namespace

void SynthX::note_bend(std::uint8_t key, float semitones) {
    for_held_key(voices_, key, [&](SynthXVoice& v) { set_ramp_target(v.bend, semitones, v.fresh); });
}

void SynthX::note_pressure(std::uint8_t key, float pressure) {
    for_held_key(voices_, key, [&](SynthXVoice& v) { set_ramp_target(v.pressure, pressure, v.fresh); });
}

void SynthX::note_timbre(std::uint8_t key, float timbre) {
    for_held_key(voices_, key, [&](SynthXVoice& v) { set_ramp_target(v.timbre, timbre, v.fresh); });
}

void SynthX::render(std::span<float> block) {
    const std::size_t frames = block.size() / 2;
    const float sr = sample_rate_;
    const std::size_t partials = saturating_count(p_[kPartials] * 15.0f);
    const float fm_ratio = std::round(p_[kFmRatio] * 14.0f) * 0.25f + 0.5f;
    const float pitch_coeff =
        std::exp(-1.0f / (sr * (p_[kPitchTime] * p_[kPitchTime] * 0.6f + 0.004f)));
    const float click_coeff = std::exp(-1.0f / (sr * 0.008f));
    const float str_time = 0.15f * std::pow(120.0f, p_[kStrDecay]);
    const float str_b = std::clamp(p_[kStrBright] * 0.75f + 0.25f, 0.1f, 1.0f);
    const float str_comp = (1.0f - str_b) / str_b;
    const float vowel = std::clamp(p_[kVowel], 0.0f, 1.0f) * 4.0f;
    const int vi = std::min(static_cast<int>(vowel), 3);
    const float vt = vowel - static_cast<float>(vi);
    const float f1_hz = kVowels[vi][0] + vt * (kVowels[vi + 1][0] - kVowels[vi][0]);
    const float f2_hz = kVowels[vi][1] + vt * (kVowels[vi + 1][1] - kVowels[vi][1]);
    const float glide = p_[kGlide];
    const float glide_coeff =
        glide > 0.0f ? 1.0f - std::exp(-1.0f / (sr * (glide * glide * 0.8f + 0.002f))) : 1.0f;
    const float bend_factor =
        p_[kBend] != 0.5f
            ? std::exp2((p_[kBendRange] * 23.0f + 1.0f) * (p_[kBend] - 0.5f) * 2.0f / 12.0f)
            : 1.0f;

    const float k_frames = static_cast<float>(std::max<std::size_t>(frames, 1));
    for (auto& v : voices_) {
        for (ExprRamp* r : {&v.bend, &v.pressure, &v.timbre})
            r->step = r->target != r->current ? (r->target - r->current) / k_frames : 0.0f;
        v.fresh = false;
    }
    if (frames == 0) return;

    const EnvRates amp_rates = env_rates(p_[kAttack], p_[kDecay], p_[kSustain], p_[kRelease], sr);
    const EnvRates fenv_rates =
        env_rates(p_[kFenvAttack], p_[kFenvDecay], p_[kFenvSustain], fenv_release_, sr);
    const float w3 = p_[kWave] * 3.0f;
    const float pulse = p_[kPulse];
    const float pulse_offset = (pulse * 2.0f - 1.0f) * 0.7f;
    const float inharm = p_[kInharm] * p_[kInharm] * p_[kInharm] * 0.25f;
    const float damp_rate = p_[kDamp] * 8.0f;
    const float fm_scale = p_[kFmIndex] * 8.0f;
    const float detune_ratio = 1.0f + p_[kDetune] * 0.012f;
    const float rolloff = p_[kRolloff] * 2.0f + 0.2f;
    const float pitch_depth = (p_[kPitchEnv] - 0.5f) * 48.0f;
    const float lfo_inc = (p_[kLfoRate] * 12.0f + 0.1f) / sr;
    const float vib_delay = p_[kVibDelay] * p_[kVibDelay] * 1.5f;
    const float nyquist_cap = 0.45f * sr;
    // Partial weights depend only on settings: one power per partial per block.
    std::array<float, 17> weight{};
    for (std::size_t k = 2; k <= 16; ++k) {
        const float e = (k % 2 == 1) ? p_[kOddEven] : 1.0f - p_[kOddEven];
        weight[k] = std::min(1.0f, std::max(0.02f, 2.0f * e)) /
                    std::pow(static_cast<float>(k), rolloff);
    }
    const float two_pi = 2.0f * std::numbers::pi_v<float>;
    std::array<float, kVoices> loop_gain_hz{}, loop_gain{};
    loop_gain_hz.fill(-1.0f);
    // Pan is fixed from note on; a centred note keeps exactly unity on both sides.
    std::array<float, kVoices> pan_l{}, pan_r{};
    for (int i = 0; i < kVoices; ++i) {
        const float pan = voices_[i].pan;
        if (pan == 0.0f) {
            pan_l[i] = pan_r[i] = 1.0f;
            continue;
        }
        const float theta = (pan + 1.0f) * std::numbers::pi_v<float> / 4.0f;
        pan_l[i] = std::numbers::sqrt2_v<float> * std::cos(theta);
        pan_r[i] = std::numbers::sqrt2_v<float> * std::sin(theta);
    }

    for (std::size_t fr = 0; fr < frames; ++fr) {
        lfo_phase_ = wrap(lfo_phase_ + lfo_inc);
        const float l = fastsin(lfo_phase_);
        const float vib = p_[kLfoPitch] * l * 0.05f;
        const float cutmod = p_[kLfoCut] * l * 0.3f;
        const float tremolo = p_[kLfoAmp] > 0.0f ? 1.0f - (l + 1.0f) * 0.5f * p_[kLfoAmp] : 1.0f;
        float sum_l = 0.0f, sum_r = 0.0f;

        for (auto& v : voices_) {
            if (v.amp_stage == EnvStage::Idle) continue;
            v.age += 1.0f / sr;
            env_step(v.amp_level, v.amp_stage, amp_rates);
            env_step(v.fenv_level, v.fenv_stage, fenv_rates);

            if (v.glide_hz > 0.0f) {
                v.glide_hz += (v.target_hz - v.glide_hz) * glide_coeff;
                if (std::abs(v.glide_hz - v.target_hz) < v.target_hz * 0.0001f) v.glide_hz = 0.0f;
            }
            float f = v.glide_hz > 0.0f ? v.glide_hz : v.target_hz;
            f *= bend_factor;
            const float fade = p_[kVibDelay] > 0.0f ? std::min(1.0f, v.age / vib_delay) : 1.0f;
            f *= 1.0f + vib * fade;
            const float bend = ramp_value(v.bend, 0.0f);
            if (bend != 0.0f) f *= std::exp2(bend / 12.0f);
            const float pressure = ramp_value(v.pressure, 0.0f);
            const float timbre = ramp_value(v.timbre, 0.5f);
            if (pitch_depth != 0.0f) {
                v.pitch_env *= pitch_coeff;
                f *= std::exp2(v.pitch_env * pitch_depth / 12.0f);
            }

            float out_l = 0.0f, out_r = 0.0f;
            if (p_[kSub] > 0.0f) {
                v.phase_main = wrap(v.phase_main + f / sr);
                v.phase_detuned = wrap(v.phase_detuned + f * detune_ratio / sr);
                const float n = (2.0f * noise() - 1.0f) * p_[kNoise];
                auto shape = [&](float p) {
                    const float tri = 4.0f * std::abs(p - 0.5f) - 1.0f;
                    if (w3 < 1.0f) {
                        const float s = fastsin(p);
                        return s + (tri - s) * w3;
                    }
                    const float saw = 2.0f * p - 1.0f;
                    if (w3 < 2.0f) return tri + (saw - tri) * (w3 - 1.0f);
                    const float sq = (p < pulse ? 0.7f : -0.7f) - pulse_offset;
                    return saw + (sq - saw) * (w3 - 2.0f);
                };
                out_l = (shape(v.phase_main) + n) * p_[kSub];
                out_r = (shape(v.phase_detuned) + n) * p_[kSub];
            }

            if (p_[kAdd] > 0.0f) {
                const float dfac = p_[kDamp] > 0.0f ? std::exp(-v.age * damp_rate) : 1.0f;
                const float f1 = inharm > 0.0f ? f * std::sqrt(inharm + 1.0f) : f;
                if (f1 <= nyquist_cap) {
                    v.partial_phase[0] = wrap(v.partial_phase[0] + f1 / sr);
                    float sum = fastsin(v.partial_phase[0]);
                    float norm = 1.0f;
                    float dpow = 1.0f;
                    for (std::size_t k = 2; k <= partials + 1 && k <= 16; ++k) {
                        const float kf = static_cast<float>(k);
                        const float fk = inharm > 0.0f ? kf * f * std::sqrt(inharm * kf * kf + 1.0f) : kf * f;
                        if (fk > nyquist_cap) break;
                        dpow *= dfac;
                        v.partial_phase[k - 1] = wrap(v.partial_phase[k - 1] + fk / sr);
                        sum += fastsin(v.partial_phase[k - 1]) * weight[k] * dpow;
                        norm += weight[k];
                    }
                    const float a = sum / std::max(norm, 1.0f) * p_[kAdd] * 1.4f;
                    out_l += a;
                    out_r += a;
                }
            }

            if (p_[kFm] > 0.0f) {
                v.fm_mod_phase = wrap(v.fm_mod_phase + fm_ratio * f / sr);
                v.fm_car_phase = wrap(v.fm_car_phase + f / sr);
                const float index = fm_scale * (1.0f - p_[kFmEnv] + p_[kFmEnv] * v.amp_level);
                const float a =
                    fastsin(v.fm_car_phase + fastsin(v.fm_mod_phase) * index / two_pi) * p_[kFm];
                out_l += a;
                out_r += a;
            }

            if (p_[kString] > 0.0f && v.string_excited) {
                const std::size_t n = v.line.size();
                const float nf = static_cast<float>(n);
                const float d = std::clamp(sr / f - str_comp, 2.0f, nf - 2.0f);
                float pos = static_cast<float>(v.write_index) - d;
                if (pos < 0.0f) pos += nf;
                const std::size_t i = static_cast<std::size_t>(pos);
                const float t = pos - static_cast<float>(i);
                const float s = (1.0f - t) * v.line[i % n] + t * v.line[(i + 1) % n];
                v.loop_state += (s - v.loop_state) * str_b;
                // The loop gain depends on the pitch alone; recompute it only
                // when the pitch moves.
                const std::size_t vi = static_cast<std::size_t>(&v - voices_.data());
                if (f != loop_gain_hz[vi]) {
                    loop_gain_hz[vi] = f;
                    loop_gain[vi] = std::exp(-6.9f / (str_time * f));
                }
                v.line[v.write_index] = v.loop_state * loop_gain[vi];
                v.write_index = (v.write_index + 1) % n;
                out_l += s * p_[kString] * 1.6f;
                out_r += s * p_[kString] * 1.6f;
            }

            if (p_[kClick] > 0.0f && v.click_env > 0.001f) {
                v.click_env *= click_coeff;
                const float c = (2.0f * noise() - 1.0f) * v.click_env * p_[kClick] * (v.velocity + 0.3f);
                out_l += c;
                out_r += c;
            }

            if (p_[kFormant] > 0.0f) {
                const float fm = p_[kFormant];
                out_l = out_l * (1.0f - fm) +
                        fm * (1.6f * synth_x_filter(v.filters[2], out_l, f1_hz, sr, 0.28f) +
                              synth_x_filter(v.filters[3], out_l, f2_hz, sr, 0.28f));
                out_r = out_r * (1.0f - fm) +
                        fm * (1.6f * synth_x_filter(v.filters[4], out_r, f1_hz, sr, 0.28f) +
                              synth_x_filter(v.filters[5], out_r, f2_hz, sr, 0.28f));
            }

            const float cc = std::clamp(
                p_[kCutoff] + (v.cutoff - 0.5f) * 0.8f + v.fenv_level * p_[kFiltEnv] + cutmod +
                    p_[kKeyTrack] * (static_cast<float>(v.key) - 60.0f) * 0.0088f +
                    p_[kVelCut] * (v.velocity - 0.7f) * 0.5f + (timbre - 0.5f) * 0.8f +
                    pressure * 0.25f,
                0.0f, 1.0f);
            const float cutoff = 30.0f * std::pow(666.6667f, cc);
            const float r = std::clamp(p_[kReso] + (v.reso - 0.5f) * 0.8f, 0.0f, 0.95f);
            const float damping = 2.0f * (1.0f - r);
            out_l = synth_x_filter(v.filters[0], out_l, cutoff, sr, damping);
            out_r = synth_x_filter(v.filters[1], out_r, cutoff, sr, damping);

            float amp = v.amp_level * v.velocity * p_[kGain] * tremolo;
            if (pressure != 0.0f) amp *= 1.0f + 0.5f * pressure;
            out_l *= amp;
            out_r *= amp;
            if (p_[kBreath] > 0.0f) {
                const float u = noise();
                const float b = synth_x_filter(v.filters[6], 2.0f * u - 1.0f,
                                               std::min(f * 2.5f, 0.4f * sr), sr, 0.8f);
                out_l += b * p_[kBreath] * 2.0f * amp;
                out_r += b * p_[kBreath] * 2.0f * amp;
            }
            const std::size_t vi_index = static_cast<std::size_t>(&v - voices_.data());
            sum_l += out_l * pan_l[vi_index];
            sum_r += out_r * pan_r[vi_index];
        }
        block[2 * fr] += sum_l;
        block[2 * fr + 1] += sum_r;
    }
}

}  // namespace tovu::daw
