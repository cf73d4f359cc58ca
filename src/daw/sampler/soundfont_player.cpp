#include "daw/sampler/soundfont_player.h"
#include "daw/sampler/buffer_kernels.h"
#include "seqhelp/voice_pick.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <type_traits>

namespace tovu::daw {
namespace {

constexpr float kSfFreeLevel = 0.00001f;
// ln(10^5): the envelope falls by 100 dB over the decay or release time.
constexpr float kSfHundredDb = 11.5129f;

std::uint16_t sf_param_number(float value, float scale) {
    return static_cast<std::uint16_t>(std::clamp(std::round(value * scale), 0.0f, 65535.0f));
}

}  // namespace

std::variant<std::unique_ptr<SoundFontPlayer>, std::string> SoundFontPlayer::create(float sample_rate,
                                                                                   const std::string& path) {
    auto loaded = load_soundfont_cached(path);
    if (auto* err = std::get_if<std::string>(&loaded)) return std::move(*err);
    SoundFontPtr bank = std::get<SoundFontPtr>(std::move(loaded));
    if (bank->presets.empty()) return std::string("the soundfont has no presets");
    return std::make_unique<SoundFontPlayer>(sample_rate, path, std::move(bank));
}

SoundFontPlayer::SoundFontPlayer(float sample_rate, std::string path, SoundFontPtr bank)
    : path_(std::move(path)), bank_(std::move(bank)), sample_rate_(sample_rate > 0 ? sample_rate : 48000.0f) {
    if (bank_->presets.empty()) return;
    select(find(0, 0).value_or(0));
}

void SoundFontPlayer::select(std::size_t index) {
    preset_index_ = index;
    bank_number_ = bank_->presets[index].bank;
    program_number_ = bank_->presets[index].program;
}

std::optional<std::size_t> SoundFontPlayer::find(std::uint16_t bank, std::uint16_t program) const {
    for (std::size_t i = 0; i < bank_->presets.size(); ++i)
        if (bank_->presets[i].bank == bank && bank_->presets[i].program == program) return i;
    return std::nullopt;
}

std::vector<std::string> SoundFontPlayer::sf_presets() const { return soundfont_preset_labels(bank_->presets); }

void SoundFontPlayer::sf_select_index(unsigned index) {
    if (index < bank_->presets.size()) select(index);
}

bool SoundFontPlayer::sf_select(std::uint16_t bank, std::uint16_t program, bool drums) {
    std::optional<std::size_t> hit = find(bank, program);
    if (!hit && drums) hit = find(128, program);
    if (!hit && drums) hit = find(128, 0);
    if (!hit && !drums) hit = find(0, program);
    if (!hit) return false;
    select(*hit);
    return true;
}

ParamViews SoundFontPlayer::params() const {
    return {{"bank", static_cast<float>(bank_number_) / 128.0f},
            {"program", static_cast<float>(program_number_) / 127.0f},
            {"gain", gain_},
            {"tune", tune_},
            {"attack", attack_},
            {"release", release_},
            {"bend", bend_},
            {"bend range", bend_range_}};
}

void SoundFontPlayer::set_param(std::string_view name, float value) {
    if (!param_value_usable(value)) return;
    value = clamp01(value);
    if (name == "bank") {
        const std::uint16_t bank = sf_param_number(value, 128.0f);
        if (auto hit = find(bank, program_number_)) return select(*hit);
        for (std::size_t i = 0; i < bank_->presets.size(); ++i)
            if (bank_->presets[i].bank == bank) return select(i);
    } else if (name == "program") {
        if (auto hit = find(bank_number_, sf_param_number(value, 127.0f))) select(*hit);
    } else if (name == "gain") {
        gain_ = value;
    } else if (name == "tune") {
        tune_ = value;
    } else if (name == "attack") {
        attack_ = value;
    } else if (name == "release") {
        release_ = value;
    } else if (name == "bend") {
        bend_ = value;
    } else if (name == "bend range") {
        bend_range_ = value;
    }
}

std::size_t SoundFontPlayer::choose_voice(std::span<const SfVoice> voices) {
    for (std::size_t i = 0; i < voices.size(); ++i)
        if (voices[i].state == 6) return i;
    seqhelp::SerialPick<const SfVoice> released;
    seqhelp::soundfont_oldest_released_voice(voices, released);
    if (released.voice) return released.index;
    std::size_t oldest = 0;
    for (std::size_t i = 1; i < voices.size(); ++i)
        if (voices[i].age < voices[oldest].age) oldest = i;
    return oldest;
}

void SoundFontPlayer::note_on_expr(std::uint8_t key, float velocity, float pan, float, float) {
    if (bank_->presets.empty()) return;
    const int vel7 = std::clamp(static_cast<int>(std::round(velocity * 127.0f)), 1, 127);
    const SfPreset& preset = bank_->presets[preset_index_];
    const std::vector<SfRegion> hits =
        soundfont_zones_for_note(preset.regions, key, static_cast<std::uint8_t>(vel7));
    for (const SfRegion& r : hits) {
        ++age_counter_;
        if (!splitting_) {
            start_voice(voices_[choose_voice(voices_)], r, key, velocity, pan);
            continue;
        }
        if (r.sample >= bank_->samples.size()) continue;
        const std::size_t slot = choose_split_voice();
        SfVoice v;
        make_voice(v, r, key, velocity, pan);
        SplitEvent e{SplitEvent::Kind::Start};
        e.piece = static_cast<std::uint32_t>(pieces_.size());
        e.voice = static_cast<std::uint32_t>(slot);
        e.start = static_cast<std::uint32_t>(starts_.size());
        starts_.push_back(v);
        events_.push_back(e);
        bounds_[slot] = bound_of(v);
        if (r.exclusive_class != 0)
            for (std::size_t o = 0; o < kVoices; ++o)
                if (o != slot && !surely_free(o) && bounds_[o].exclusive_class == r.exclusive_class &&
                    !bounds_[o].released)
                    bound_release(bounds_[o]);
    }
}

void SoundFontPlayer::start_voice(SfVoice& v, const SfRegion& r, std::uint8_t key, float velocity, float pan) {
    if (r.sample >= bank_->samples.size()) return;
    make_voice(v, r, key, velocity, pan);
    cut_exclusive(voices_, &v, r.exclusive_class);
}

void SoundFontPlayer::cut_exclusive(std::span<SfVoice> voices, const SfVoice* started,
                                    std::uint16_t exclusive_class) const {
    if (exclusive_class == 0) return;
    for (SfVoice& o : voices)
        if (&o != started && o.state != 6 && o.region.exclusive_class == exclusive_class) {
            o.state = 5;
            o.released = true;
        }
}

void SoundFontPlayer::make_voice(SfVoice& v, const SfRegion& r, std::uint8_t key, float velocity, float pan) const {
    const SfSampleHeader& s = bank_->samples[r.sample];
    const double m = static_cast<double>(bank_->pcm->size());
    auto bound = [m](std::int64_t x) { return std::clamp(static_cast<double>(x), 0.0, m); };
    v = SfVoice{};
    v.region = r;
    v.age = age_counter_;
    v.position = bound(static_cast<std::int64_t>(s.start) + r.offsets[0]);
    v.end = bound(static_cast<std::int64_t>(s.end) + r.offsets[1]);
    v.loop_start = bound(static_cast<std::int64_t>(s.loop_start) + r.offsets[2]);
    v.loop_end = bound(static_cast<std::int64_t>(s.loop_end) + r.offsets[3]);
    v.looping = (r.sample_modes == 1 || r.sample_modes == 3) && v.loop_end > v.loop_start + 8 &&
                v.loop_end <= v.end + 1;
    const int eff_key = r.fixed_key >= 0 ? r.fixed_key : key;
    const int root = r.root_key >= 0 ? r.root_key : (s.recorded_pitch > 127 ? 60 : s.recorded_pitch);
    const float eff_vel = r.fixed_velocity >= 0 ? static_cast<float>(r.fixed_velocity) / 127.0f : velocity;
    const float attack_scale = std::exp2((attack_ - 0.5f) * 4.0f);
    const float release_scale = std::exp2((release_ - 0.5f) * 4.0f);
    const float key_off = static_cast<float>(eff_key - 60);
    const float release_time = std::clamp(r.release * release_scale, 0.002f, 60.0f);
    v.attack_time = std::max(r.attack * attack_scale, 0.0f);
    v.hold_left = std::max(r.hold * std::exp2(-r.key_to_hold * key_off / 1200.0f) * attack_scale, 0.0f);
    const float decay_time = std::max(r.decay * std::exp2(-r.key_to_decay * key_off / 1200.0f), 0.001f);
    v.delay_left = r.delay;
    v.decay_coeff = std::exp(-kSfHundredDb / (decay_time * sample_rate_));
    v.release_coeff = std::exp(-kSfHundredDb / (release_time * sample_rate_));
    v.voice_gain = std::pow(10.0f, -r.attenuation / 20.0f) * eff_vel * eff_vel * std::numbers::sqrt2_v<float>;
    v.sustain_level = std::pow(10.0f, -r.sustain_db / 20.0f);
    const float p = std::clamp(r.pan + pan, -1.0f, 1.0f);
    const float angle = (p + 1.0f) * std::numbers::pi_v<float> / 4.0f;
    v.left_gain = std::cos(angle);
    v.right_gain = std::sin(angle);
    v.pitch_offset = r.scale_tuning * static_cast<float>(eff_key - root) + r.tune + static_cast<float>(s.pitch_correction);
    v.base_step = static_cast<double>(s.sample_rate) / sample_rate_;
    v.key = key;
    v.fresh = true;
    v.filter_on = r.cutoff < 13300.0f || r.mod_lfo_to_cutoff != 0.0f;
    v.state = v.delay_left > 0 ? 0 : 1;
    if (v.delay_left <= 0 && v.attack_time <= 0) {
        v.level = 1;
        v.attack_time = 0;
    }
}

// Each event changes every voice that passes its test on its own, so a
// split run can replay it group by group.
void SoundFontPlayer::apply_event(std::span<SfVoice> voices, const SplitEvent& e, std::size_t first_voice,
                                  std::size_t end_voice) const {
    if (e.kind == SplitEvent::Kind::Start) {
        const SfVoice* started = e.voice < kVoices ? &voices[e.voice] : nullptr;
        if (e.voice >= first_voice && e.voice < end_voice) voices[e.voice] = starts_[e.start];
        cut_exclusive(voices.subspan(first_voice, end_voice - first_voice), started,
                      starts_[e.start].region.exclusive_class);
        return;
    }
    for (std::size_t i = first_voice; i < end_voice; ++i) {
        SfVoice& v = voices[i];
        const bool held = v.key == e.key && v.state != 6 && !v.released;
        switch (e.kind) {
        case SplitEvent::Kind::Start: break;  // above
        case SplitEvent::Kind::Off:
            if (held) {
                v.released = true;
                v.state = 5;
                if (v.region.sample_modes == 3) v.looping = false;
            }
            break;
        case SplitEvent::Kind::Bend:
            if (held) {
                v.bend_target = e.value * 100.0f;
                if (v.fresh) v.bend_now = v.bend_target;
            }
            break;
        case SplitEvent::Kind::Pressure:
            if (held) v.pressure = e.value;
            break;
        case SplitEvent::Kind::Timbre:
            if (held) v.timbre = e.value;
            break;
        case SplitEvent::Kind::AllOff:
            if (v.state != 6) {
                v.released = true;
                v.state = 5;
                v.looping = false;
            }
            break;
        }
    }
}

void SoundFontPlayer::note_off(std::uint8_t key) {
    if (!splitting_) return apply_event({SplitEvent::Kind::Off, key}, 0, kVoices);
    events_.push_back({SplitEvent::Kind::Off, key, static_cast<std::uint32_t>(pieces_.size())});
    for (std::size_t i = 0; i < kVoices; ++i) {
        SfVoiceBound& b = bounds_[i];
        if (surely_free(i) || b.key != key || b.released) continue;
        bound_release(b);
        if (b.sample_modes == 3) bound_unloop(b);
    }
}

void SoundFontPlayer::note_bend(std::uint8_t key, float semitones) {
    if (!splitting_) return apply_event({SplitEvent::Kind::Bend, key, 0, 0, 0, semitones}, 0, kVoices);
    events_.push_back({SplitEvent::Kind::Bend, key, static_cast<std::uint32_t>(pieces_.size()), 0, 0, semitones});
    // A bent voice may read its sample at any speed: its end is no longer
    // foreseen from its position.
    for (std::size_t i = 0; i < kVoices; ++i) {
        SfVoiceBound& b = bounds_[i];
        if (surely_free(i) || b.key != key || b.released) continue;
        b.bent = true;
        b.position_end = SfVoiceBound::kNever;
        b.free_at = std::min(b.envelope_end, b.position_end);
    }
}

void SoundFontPlayer::note_pressure(std::uint8_t key, float value) {
    const SplitEvent e{SplitEvent::Kind::Pressure, key, static_cast<std::uint32_t>(pieces_.size()), 0, 0, value};
    if (!splitting_) return apply_event(e, 0, kVoices);
    events_.push_back(e);
}

void SoundFontPlayer::note_timbre(std::uint8_t key, float value) {
    const SplitEvent e{SplitEvent::Kind::Timbre, key, static_cast<std::uint32_t>(pieces_.size()), 0, 0, value};
    if (!splitting_) return apply_event(e, 0, kVoices);
    events_.push_back(e);
}

void SoundFontPlayer::all_notes_off() {
    if (!splitting_) return apply_event({SplitEvent::Kind::AllOff}, 0, kVoices);
    events_.push_back({SplitEvent::Kind::AllOff, 0, static_cast<std::uint32_t>(pieces_.size())});
    for (std::size_t i = 0; i < kVoices; ++i) {
        if (surely_free(i)) continue;
        if (!bounds_[i].released) bound_release(bounds_[i]);
        bound_unloop(bounds_[i]);
    }
}

namespace {

// One frame of an envelope's delay, attack, hold or decay (states 0 to 3;
// the others hold here): the voice loop and the soundless steps share it,
// so a voice stepped without its sound keeps the envelope it would have had.
[[gnu::always_inline]] inline void sf_envelope_onset_step(std::uint8_t& state, float& level, float& delay_left,
                                                          float& hold_left, float dt, float attack_time,
                                                          float decay_coeff, float sustain_level) {
    switch (state) {
    case 0:
        delay_left -= dt;
        if (delay_left <= 0) state = 1;
        break;
    case 1:
        if (attack_time > 0 && level < 1) level += dt / std::max(attack_time, 0.0001f);
        if (level >= 1 || attack_time <= 0) {
            level = 1;
            state = 2;
        }
        break;
    case 2:
        hold_left -= dt;
        if (hold_left <= 0) state = 3;
        break;
    case 3:
        level *= decay_coeff;
        if (level <= sustain_level) {
            level = sustain_level;
            state = 4;
        }
        break;
    default:
        break;
    }
}

float sf_triangle(float elapsed, float delay, float freq) {
    if (elapsed <= delay) return 0.0f;
    const float phase = (elapsed - delay) * freq;
    return std::fabs((phase - std::floor(phase)) * 4.0f - 2.0f) - 1.0f;
}

}  // namespace

float SoundFontPlayer::bend_cents(const Controls& c) const {
    return (1.0f + 23.0f * c.bend_range) * (c.bend - 0.5f) * 2.0f * 100.0f + (c.tune - 0.5f) * 200.0f;
}

void SoundFontPlayer::render(std::span<float> block) {
    if (splitting_) {
        const Controls c = controls();
        if (!(c == run_controls_)) catch_up(c);
        const std::size_t offset = pieces_.empty() ? 0 : pieces_.back().offset + pieces_.back().samples;
        pieces_.push_back({offset, block.size()});
        run_clock_ += block.size() / 2;
        return;
    }
    for (SfVoice& v : voices_) v.fresh = false;
    const Controls c = controls();
    for (SfVoice& v : voices_)
        if (v.state != 6) render_voice(v, block.data(), block.size() / 2, c);
}

namespace {

// How a run of frames steps the envelope: a held level, a falling one
// (decay or release) or, for the short stages, the whole rule.
enum class SfEnvRun { HeldRun, DecayRun, ReleaseRun, AnyRun };

// The longest run of frames a voice renders at a time.
constexpr std::size_t kSfRunFrames = 64;

}  // namespace

// GCC would pack the filter's two state updates of a frame into one vector
// operation, with a shuffle each way on the chain from one frame's state to
// the next, which makes the voice loop slower than the scalar updates; the
// block vectorising of straight-line code is kept off for the voice loop
// (loops are still vectorised: the mix into the buffer).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("no-tree-slp-vectorize")
#endif
std::size_t SoundFontPlayer::render_voice(SfVoice& v, float* out, std::size_t frames, const Controls& c,
                                          bool store) const {
    const float dt = 1.0f / sample_rate_;
    const float control_period = 16.0f / sample_rate_;
    const float bend_cents = this->bend_cents(c);
    const float out_gain = c.gain * 1.3f;
    const float top_cutoff = 0.45f * sample_rate_;
    const SfSampleData& d = *bank_->pcm;
    const std::size_t m = d.size();
    const SfRegion& r = v.region;
    const bool filter_on = v.filter_on;
    // The voice's moving state in locals for the frame loop: the output is
    // a float array, which the compiler must otherwise assume may alias
    // every float member and reload them all each frame.
    double position = v.position, step = v.step;
    const double loop_start = v.loop_start, loop_end = v.loop_end;
    // A voice ends where its read position reaches the end or the last
    // sample that has a successor: one bound for both.
    const double limit = std::min(v.end, static_cast<double>(m) - 1.0);
    float level = v.level, elapsed = v.elapsed, mod_lfo = v.mod_lfo, vib_lfo = v.vib_lfo;
    float bend_now = v.bend_now, filter_g = v.filter_g, filter_k = v.filter_k;
    float ic1 = v.filter_state[0], ic2 = v.filter_state[1];
    float delay_left = v.delay_left, hold_left = v.hold_left;
    float step_pitch = v.step_pitch, filter_cents = v.filter_cents;
    std::int32_t counter = v.counter;
    std::uint8_t state = v.state;
    const bool looping = v.looping;
    const float voice_gain = v.voice_gain, left_gain = v.left_gain, right_gain = v.right_gain;
    const float attack_time = v.attack_time, decay_coeff = v.decay_coeff, release_coeff = v.release_coeff;
    const float sustain_level = v.sustain_level, pitch_offset = v.pitch_offset, bend_target = v.bend_target;
    const float timbre = v.timbre;
    const float press = v.pressure != 0.0f ? 1.0f + v.pressure * 0.5f : 1.0f;
    const double base_step = v.base_step;
    float trem = 1.0f;
    float gg = 0, g_gg = 0, gg_g_gg = 0;
    auto filter_terms = [&] {
        gg = 1.0f / (1.0f + filter_g * (filter_g + filter_k));
        g_gg = filter_g * gg;
        gg_g_gg = filter_g * filter_g * gg;
    };
    if (filter_on) filter_terms();
    // Pitch, LFOs, filter and tremolo: every 16 frames of the voice.
    auto control_update = [&] {
        elapsed += control_period;
        mod_lfo = sf_triangle(elapsed, r.mod_lfo_delay, r.mod_lfo_freq);
        vib_lfo = sf_triangle(elapsed, r.vib_lfo_delay, r.vib_lfo_freq);
        float pitch = vib_lfo * r.vib_lfo_to_pitch + mod_lfo * r.mod_lfo_to_pitch + pitch_offset + bend_cents;
        if (bend_target != 0.0f || bend_now != 0.0f) {
            bend_now += (bend_target - bend_now) * 0.35f;
            if (std::fabs(bend_target - bend_now) < 0.01f) bend_now = bend_target;
            pitch += bend_now;
        }
        // Most voices hold their pitch and cutoff: the same input gives the
        // same step and filter, so they are not recomputed.
        if (!(pitch == step_pitch)) {
            step_pitch = pitch;
            step = base_step * std::exp2(static_cast<double>(pitch) / 1200.0);
        }
        if (filter_on) {
            const float cents = r.cutoff + mod_lfo * r.mod_lfo_to_cutoff + (timbre - 0.5f) * 4800.0f;
            // The damping rests on the region alone: it is set with the
            // voice's first cutoff (until then the cutoff is none) and
            // stays.
            if (!(cents == filter_cents)) {
                // A swept cutoff moves at every update; its damping, a
                // power of ten, is taken once.
                if (std::isnan(filter_cents)) filter_k = 1.0f / std::pow(10.0f, r.q_db / 40.0f);
                filter_cents = cents;
                const float hz = std::clamp(8.176f * std::exp2(cents / 1200.0f), 20.0f, top_cutoff);
                filter_g = std::tan(std::numbers::pi_v<float> * hz / sample_rate_);
                filter_terms();
            }
        }
    };
    if (counter % 16 != 0 && r.mod_lfo_to_volume != 0.0f)
        trem = std::pow(10.0f, mod_lfo * r.mod_lfo_to_volume / 20.0f);
    // Frames [f, to) of one control period, one envelope run: each frame's
    // envelope step, read, filter and gains. The voice's gains and the
    // period's tremolo are one factor per channel; a held level joins them.
    // Stops early when the envelope leaves the run or the voice ends.
    auto frames_run = [&](auto env, auto filtered, std::size_t f, std::size_t to, float gain_l, float gain_r) {
        constexpr SfEnvRun kEnv = decltype(env)::value;
        if constexpr (kEnv == SfEnvRun::HeldRun) {
            gain_l *= level;
            gain_r *= level;
        }
        // The run works on the samples as they are stored, 32768 times the
        // read value, and a filtered run on its doubled low output: scalings
        // by powers of two, exact for normal values, which the gains undo
        // once for the run (the filter's states are scaled on the way in and
        // back on the way out).
        constexpr float kUnit = 1.0f / 32768.0f;
        const float unscale = decltype(filtered)::value ? 0.5f * kUnit : kUnit;
        gain_l *= unscale;
        gain_r *= unscale;
        float c1 = ic1 * 32768.0f, c2 = ic2 * 32768.0f;
        // The run's mono values, then added into the buffer in one pass
        // the compiler makes with vectors.
        float mono[kSfRunFrames];
        const std::size_t first = f;
        const float gg2 = 2.0f * gg, g_gg2 = 2.0f * g_gg, gg_g_gg2 = 2.0f * gg_g_gg;
        auto mix = [&](std::size_t end) {
            if constexpr (decltype(filtered)::value) {
                ic1 = c1 * kUnit;
                ic2 = c2 * kUnit;
            }
            if (store) {
                // What adding into a cleared buffer gives, to the bit.
                for (std::size_t j = 0; j < end - first; ++j) {
                    out[2 * (first + j)] = 0.0f + mono[j] * gain_l;
                    out[2 * (first + j) + 1] = 0.0f + mono[j] * gain_r;
                }
            } else {
                for (std::size_t j = 0; j < end - first; ++j) {
                    out[2 * (first + j)] += mono[j] * gain_l;
                    out[2 * (first + j) + 1] += mono[j] * gain_r;
                }
            }
            return end;
        };
        for (; f < to; ++f) {
            if constexpr (kEnv == SfEnvRun::DecayRun) {
                level *= decay_coeff;
                if (level <= sustain_level) {
                    level = sustain_level;
                    state = 4;
                }
            } else if constexpr (kEnv == SfEnvRun::ReleaseRun) {
                level *= release_coeff;
                if (level < kSfFreeLevel) {
                    state = 6;
                    return mix(f);
                }
            } else if constexpr (kEnv == SfEnvRun::AnyRun) {
                if (state == 5) {
                    level *= release_coeff;
                    if (level < kSfFreeLevel) {
                        state = 6;
                        return mix(f);
                    }
                } else {
                    sf_envelope_onset_step(state, level, delay_left, hold_left, dt, attack_time, decay_coeff,
                                           sustain_level);
                }
            }
            if (position >= limit) {
                state = 6;
                return mix(f);
            }
            // The position is below the limit, far inside a signed index,
            // whose conversions are single instructions.
            const std::int64_t i = static_cast<std::int64_t>(position);
            const std::int16_t a = d[static_cast<std::size_t>(i)], b = d[static_cast<std::size_t>(i) + 1];
            float s = static_cast<float>(a) +
                      static_cast<float>(b - a) * static_cast<float>(position - static_cast<double>(i));
            if constexpr (decltype(filtered)::value) {
                // The band and low outputs doubled, each term doubled first
                // (exact for every normal value): each state's next value is
                // then one subtraction away, a step shorter from frame to frame.
                const float x = s - c2;
                const float band2 = gg2 * c1 + g_gg2 * x;
                const float low2 = (c2 + c2) + g_gg2 * c1 + gg_g_gg2 * x;
                c1 = band2 - c1;
                c2 = low2 - c2;
                s = low2;
            }
            if constexpr (kEnv == SfEnvRun::HeldRun) mono[f - first] = s;
            else mono[f - first] = s * level;
            position += step;
            if (looping && position >= loop_end) position -= loop_end - loop_start;
            if constexpr (kEnv == SfEnvRun::DecayRun)
                if (state == 4) return mix(f + 1);
        }
        return mix(f);
    };
    auto run = [&](auto filtered, std::size_t f, std::size_t to, float gain_l, float gain_r) {
        auto as = [&](auto env) { return frames_run(env, filtered, f, to, gain_l, gain_r); };
        switch (state) {
        case 4: return as(std::integral_constant<SfEnvRun, SfEnvRun::HeldRun>{});
        case 3: return as(std::integral_constant<SfEnvRun, SfEnvRun::DecayRun>{});
        case 5: return as(std::integral_constant<SfEnvRun, SfEnvRun::ReleaseRun>{});
        default: return as(std::integral_constant<SfEnvRun, SfEnvRun::AnyRun>{});
        }
    };
    // A voice no LFO reaches, its bend settled: once this call's first
    // control update has taken the block's values, every further update
    // only moves the LFOs' clock, and the LFOs' values are their clock's.
    // Its runs then go on past the updates, which only advance the clock.
    const bool unmodulated = r.vib_lfo_to_pitch == 0.0f && r.mod_lfo_to_pitch == 0.0f &&
                             r.mod_lfo_to_cutoff == 0.0f && r.mod_lfo_to_volume == 0.0f;
    bool clock_only = false, clock_moved = false;
    std::size_t f = 0;
    while (f < frames && state != 6) {
        // Whether the update of the frame at hand has been made.
        bool made = false;
        if (counter % 16 == 0 && !clock_only) {
            control_update();
            trem = r.mod_lfo_to_volume != 0.0f ? std::pow(10.0f, mod_lfo * r.mod_lfo_to_volume / 20.0f) : 1.0f;
            clock_only = unmodulated && bend_now == bend_target;
            made = true;
        }
        const std::size_t to =
            std::min(frames, f + (clock_only ? kSfRunFrames : static_cast<std::size_t>(16 - counter % 16)));
        const float gain = voice_gain * out_gain * trem * press;
        const float gain_l = gain * left_gain, gain_r = gain * right_gain;
        while (f < to && state != 6) {
            const std::size_t from = f;
            f = filter_on ? run(std::true_type{}, f, to, gain_l, gain_r) : run(std::false_type{}, f, to, gain_l, gain_r);
            // The frame a voice ends on counts as stepped.
            const std::int32_t stepped = static_cast<std::int32_t>(f - from) + (state == 6 ? 1 : 0);
            if (clock_only) {
                // The updates of the frames stepped: each counter value that
                // is a multiple of 16, but for one already made.
                std::int32_t updates = (counter + stepped + 15) / 16 - (counter + 15) / 16;
                if (made) --updates;
                for (std::int32_t u = 0; u < updates; ++u) elapsed += control_period;
                clock_moved = clock_moved || updates > 0;
            }
            made = false;
            counter += stepped;
        }
    }
    if (clock_moved) {
        mod_lfo = sf_triangle(elapsed, r.mod_lfo_delay, r.mod_lfo_freq);
        vib_lfo = sf_triangle(elapsed, r.vib_lfo_delay, r.vib_lfo_freq);
    }
    v.position = position;
    v.step = step;
    v.level = level;
    v.elapsed = elapsed;
    v.mod_lfo = mod_lfo;
    v.vib_lfo = vib_lfo;
    v.bend_now = bend_now;
    v.filter_g = filter_g;
    v.filter_k = filter_k;
    v.filter_state = {ic1, ic2};
    v.delay_left = delay_left;
    v.hold_left = hold_left;
    v.step_pitch = step_pitch;
    v.filter_cents = filter_cents;
    v.counter = counter;
    v.state = state;
    return f;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

// What render_voice leaves in a voice after `frames` frames, but for its
// filter (neither its memory nor its coefficients move here): the control
// update every 16 frames, the envelope, the read position and its end,
// each step the frame formula's. Returns the frames stepped before the
// voice became free, or `frames`.
std::size_t SoundFontPlayer::step_voice(SfVoice& v, std::size_t frames, const Controls& c) const {
    const float dt = 1.0f / sample_rate_;
    const float control_period = 16.0f / sample_rate_;
    const float bend_cents = this->bend_cents(c);
    const SfRegion& r = v.region;
    const double limit = std::min(v.end, static_cast<double>(bank_->pcm->size()) - 1.0);
    double position = v.position, step = v.step;
    const double loop_start = v.loop_start, loop_end = v.loop_end;
    float level = v.level, elapsed = v.elapsed, bend_now = v.bend_now, step_pitch = v.step_pitch;
    float delay_left = v.delay_left, hold_left = v.hold_left;
    std::int32_t counter = v.counter;
    std::uint8_t state = v.state;
    const bool looping = v.looping;
    const bool bent = v.bend_target != 0.0f || v.bend_now != 0.0f;
    const bool unmodulated = r.vib_lfo_to_pitch == 0.0f && r.mod_lfo_to_pitch == 0.0f;
    std::size_t f = 0;
    bool ended = false;
    while (f < frames && !ended) {
        if (counter % 16 == 0) {
            elapsed += control_period;
            float pitch = v.pitch_offset + bend_cents;
            if (!unmodulated) {
                const float mod = sf_triangle(elapsed, r.mod_lfo_delay, r.mod_lfo_freq);
                const float vib = sf_triangle(elapsed, r.vib_lfo_delay, r.vib_lfo_freq);
                pitch = vib * r.vib_lfo_to_pitch + mod * r.mod_lfo_to_pitch + v.pitch_offset + bend_cents;
            }
            if (bent && (v.bend_target != 0.0f || bend_now != 0.0f)) {
                bend_now += (v.bend_target - bend_now) * 0.35f;
                if (std::fabs(v.bend_target - bend_now) < 0.01f) bend_now = v.bend_target;
                pitch += bend_now;
            }
            if (!(pitch == step_pitch)) {
                step_pitch = pitch;
                step = v.base_step * std::exp2(static_cast<double>(pitch) / 1200.0);
            }
        }
        // The frames up to the next control update, with one step; a held
        // or falling level in a loop of its own. The frame a voice ends on
        // counts as stepped, but does not move the read.
        const std::size_t run = std::min<std::size_t>(frames - f, static_cast<std::size_t>(16 - counter % 16));
        std::size_t j = 0;
        if (state == 4) {
            for (; j < run; ++j) {
                if (position >= limit) {
                    ended = true;
                    break;
                }
                position += step;
                if (looping && position >= loop_end) position -= loop_end - loop_start;
            }
        } else if (state == 5) {
            for (; j < run; ++j) {
                level *= v.release_coeff;
                if (level < kSfFreeLevel || position >= limit) {
                    ended = true;
                    break;
                }
                position += step;
                if (looping && position >= loop_end) position -= loop_end - loop_start;
            }
        } else {
            for (; j < run; ++j) {
                if (state == 5) {
                    level *= v.release_coeff;
                    if (level < kSfFreeLevel) state = 6;
                } else {
                    sf_envelope_onset_step(state, level, delay_left, hold_left, dt, v.attack_time, v.decay_coeff,
                                           v.sustain_level);
                }
                if (state == 6 || position >= limit) {
                    ended = true;
                    break;
                }
                position += step;
                if (looping && position >= loop_end) position -= loop_end - loop_start;
            }
        }
        counter += static_cast<std::int32_t>(j) + (ended ? 1 : 0);
        f += j;
    }
    if (ended) state = 6;
    v.position = position;
    v.step = step;
    v.level = level;
    v.elapsed = elapsed;
    v.mod_lfo = sf_triangle(elapsed, r.mod_lfo_delay, r.mod_lfo_freq);
    v.vib_lfo = sf_triangle(elapsed, r.vib_lfo_delay, r.vib_lfo_freq);
    v.bend_now = bend_now;
    v.step_pitch = step_pitch;
    v.delay_left = delay_left;
    v.hold_left = hold_left;
    v.counter = counter;
    v.state = state;
    return f;
}

// The split run. Note events are taken as they come and give each new note
// a voice from what the events alone tell: a voice is surely free once its
// envelope has surely fallen through the free level after its release, or
// its read position has surely passed the end, each bound from above with
// room for the rounding of every frame's step. A note takes a surely free
// voice of the group where the fewest voices may sound (which free voice a
// note takes changes nothing that is heard, only the order in which the
// voices are added). When no voice is surely free the pieces so far are
// rendered first and the voice is chosen from the voices as they are, by the
// player's own rule: the stealing of a voice is never foreseen.

void SoundFontPlayer::split_begin(std::size_t run_samples) {
    splitting_ = true;
    run_samples_ = run_samples;
    run_clock_ = 0;
    first_unrendered_ = 0;
    pieces_.clear();
    events_.clear();
    starts_.clear();
    run_controls_ = controls();
    foreseen_valid_ = false;
    first_into_ = {};
    block_samples_ = kSplitBlockSamples;
    for (std::size_t g = 0; g < kGroups; ++g) group_wrote_[g].clear();
    for (std::size_t i = 0; i < kVoices; ++i) bounds_[i] = bound_of(voices_[i]);
}

void SoundFontPlayer::split_render(std::size_t g) {
    if (g < kGroups) replay(g, pieces_.size());
}

bool SoundFontPlayer::split_first_into(std::span<float> out) {
    if (!splitting_ || first_unrendered_ != 0 || !group_wrote_[0].empty()) return false;
    if (out.size() < split_next_offset(pieces_)) return false;
    first_into_ = out;
    return true;
}

std::span<const float> SoundFontPlayer::split_output(std::size_t g, std::size_t piece) const {
    if (g == 0 && !first_into_.empty()) return {};
    if (g >= kGroups || piece >= group_wrote_[g].size() || !group_wrote_[g][piece]) return {};
    const SplitPiece& p = pieces_[piece];
    const std::size_t b = p.offset / block_samples_, at = p.offset - b * block_samples_;
    if (b >= group_out_[g].size() || group_out_[g][b].size() < at + p.samples) return {};  // given back
    return std::span<const float>(group_out_[g][b]).subspan(at, p.samples);
}

void SoundFontPlayer::split_give_back(std::size_t g) {
    if (g >= kGroups || !stock_) return;
    stock_->give_all(group_out_[g]);
    group_wrote_[g].clear();
}

void SoundFontPlayer::split_end() {
    // What the caller did not give back goes back now.
    if (stock_)
        for (std::size_t g = 0; g < kGroups; ++g) split_give_back(g);
    stock_ = nullptr;
    // Events after the last piece reach every voice now, as they would have.
    for (const SplitEvent& e : events_)
        if (e.piece >= pieces_.size()) apply_event(e, 0, kVoices);
    events_.clear();
    starts_.clear();
    foreseen_valid_ = false;
    first_into_ = {};
    splitting_ = false;
}

namespace {

// The frames a voice of a split run renders before the buffer ahead of it
// is cleared again.
constexpr std::size_t kStretchStep = 256;
// The room of a group's block beyond its samples: a piece that starts at
// its end (longer pieces grow it). A block as long as the run needs none.
constexpr std::size_t kBlockOver = 128;

}  // namespace

void SoundFontPlayer::replay(std::size_t g, std::size_t end_piece) {
    const std::size_t first = g * kGroupVoices, last = first + kGroupVoices;
    std::vector<std::uint8_t>& wrote = group_wrote_[g];
    if (wrote.size() < end_piece) wrote.resize(end_piece, 0);
    std::size_t next = 0;
    // Between two pieces that carry events the group's voices change only
    // by rendering, and the pieces lie one after another in its buffer: each
    // voice renders the whole stretch in one call, the voices in slot order
    // as in every piece. A piece of an odd length ends a stretch.
    for (std::size_t p = first_unrendered_; p < end_piece;) {
        for (; next < events_.size() && events_[next].piece <= p; ++next) apply_event(events_[next], first, last);
        std::size_t q = next < events_.size() ? std::min<std::size_t>(events_[next].piece, end_piece) : end_piece;
        q = std::max(q, p + 1);
        for (std::size_t e = p; e < q; ++e)
            if (pieces_[e].samples % 2 != 0) {
                q = e + 1;
                break;
            }
        const std::size_t offset = pieces_[p].offset;
        const std::size_t samples = pieces_[q - 1].offset + pieces_[q - 1].samples - offset;
        bool any = false;
        for (std::size_t i = first; i < last; ++i) {
            voices_[i].fresh = false;
            any = any || voices_[i].state != 6;
        }
        // Group 0 rendering in place leaves silence where it does not sound,
        // as adding nothing to the caller's silence would.
        const bool in_place = g == 0 && !first_into_.empty();
        if (!any) {
            std::fill(wrote.begin() + static_cast<std::ptrdiff_t>(p), wrote.begin() + static_cast<std::ptrdiff_t>(q), 0);
            if (in_place) std::fill_n(first_into_.data() + offset, samples, 0.0f);
            p = q;
            continue;
        }
        // The stretch in segments, each voice over a segment before the
        // next voice, the voices in slot order: every sample is still the
        // sum of the voices sounding in it in slot order, and a voice renders
        // a stretch the same in any number of calls. In place the stretch is
        // one segment; otherwise one for each block its pieces start in,
        // whose block is made, or borrowed, when the group sounds in it.
        const std::size_t frames = samples / 2;
        // Each voice's frame of the stretch from which it is free, or
        // frames + 1 while it sounds; none for a voice free from the start.
        constexpr std::size_t kSilent = ~std::size_t{0};
        std::array<std::size_t, kGroupVoices> free_from;
        for (std::size_t i = first; i < last; ++i) free_from[i - first] = voices_[i].state == 6 ? kSilent : frames + 1;
        for (std::size_t e0 = p; e0 < q;) {
            std::size_t e1 = e0 + 1;
            const std::size_t block = pieces_[e0].offset / block_samples_;
            if (!in_place)
                while (e1 < q && pieces_[e1].offset / block_samples_ == block) ++e1;
            else
                e1 = q;
            const std::size_t seg_offset = pieces_[e0].offset;
            const std::size_t seg_samples = pieces_[e1 - 1].offset + pieces_[e1 - 1].samples - seg_offset;
            const std::size_t seg_frames = seg_samples / 2, base_frame = (seg_offset - offset) / 2;
            bool sounds = false;
            for (std::size_t i = first; i < last; ++i) sounds = sounds || voices_[i].state != 6;
            // A piece counts as written where a voice still sounded as it
            // began; every written piece is cleared to its end.
            auto written = [&](std::size_t e) {
                const std::size_t at = (pieces_[e].offset - offset) / 2;
                for (std::size_t v = 0; v < kGroupVoices; ++v)
                    if (free_from[v] != kSilent && at <= free_from[v]) return true;
                return false;
            };
            bool any_written = sounds;
            if (!any_written)
                for (std::size_t e = e0; e < e1 && !any_written; ++e) any_written = written(e);
            if (!any_written) {
                std::fill(wrote.begin() + static_cast<std::ptrdiff_t>(e0), wrote.begin() + static_cast<std::ptrdiff_t>(e1),
                          0);
                if (in_place) std::fill_n(first_into_.data() + seg_offset, seg_samples, 0.0f);
                e0 = e1;
                continue;
            }
            float* out = nullptr;
            if (in_place) {
                out = first_into_.data() + seg_offset;
            } else {
                std::vector<std::vector<float>>& blocks = group_out_[g];
                if (blocks.size() <= block) blocks.resize(block + 1);
                std::vector<float>& room = blocks[block];
                const std::size_t at = seg_offset - block * block_samples_;
                if (room.size() < at + seg_samples) {
                    if (stock_ && room.capacity() == 0) room = stock_->take(run_samples_);
                    const std::size_t whole =
                        block_samples_ >= run_samples_ ? run_samples_ : block_samples_ + kBlockOver;
                    room.resize(std::max(at + seg_samples, whole));
                }
                out = room.data() + at;
            }
            // The first voice writes its values where the buffer is not yet
            // cleared; each later one renders a step at a time with the
            // buffer cleared just ahead of it, so a short note in a long
            // stretch clears little more than it sounds.
            std::size_t cleared = 0;  // samples cleared or written
            auto clear_to = [&](std::size_t to) {
                if (cleared < to) std::fill(out + cleared, out + to, 0.0f);
                cleared = std::max(cleared, to);
            };
            bool first_voice = true;
            for (std::size_t i = first; i < last; ++i) {
                SfVoice& v = voices_[i];
                if (v.state == 6) continue;
                std::size_t done = 0;
                while (done < seg_frames && v.state != 6) {
                    const std::size_t upto = std::min(seg_frames, done + kStretchStep);
                    if (!first_voice) clear_to(2 * upto);
                    const std::size_t n = render_voice(v, out + 2 * done, upto - done, run_controls_, first_voice);
                    done = v.state == 6 ? done + n : upto;
                    if (first_voice) cleared = 2 * done;
                }
                first_voice = false;
                if (v.state == 6) free_from[i - first] = base_frame + done;
            }
            for (std::size_t e = e0; e < e1; ++e) {
                wrote[e] = written(e) ? 1 : 0;
                if (wrote[e] || in_place) clear_to(pieces_[e].offset - seg_offset + pieces_[e].samples);
            }
            e0 = e1;
        }
        p = q;
    }
}

void SoundFontPlayer::catch_up(const Controls& next) {
    ++catch_ups_;
    const std::size_t now = pieces_.size();
    for (std::size_t g = 0; g < kGroups; ++g) replay(g, now);
    for (const SplitEvent& e : events_)
        if (e.piece >= now) apply_event(e, 0, kVoices);
    events_.clear();
    starts_.clear();
    first_unrendered_ = now;
    run_controls_ = next;
    foreseen_valid_ = false;
    for (std::size_t i = 0; i < kVoices; ++i) bounds_[i] = bound_of(voices_[i]);
}

// What catch_up leaves in the voices, but for their filters' memory, and
// what it knows of them, without rendering a group: a copy of the voices
// steps through the pieces so far, each event applied before the piece it
// came before as a group's replay applies it, and the events since the
// last piece after them, as catch_up applies them. A voice's state after a
// number of frames does not depend on how the frames are cut into calls,
// so the copy steps each stretch between events at once. The voices
// themselves stay where they are, with the run's events, for their groups
// to render over the whole run: the notes then no longer wait for the
// pieces to render on the thread that takes them, while the choices, the
// bounds and so the bits are catch_up's.
void SoundFontPlayer::foresee() {
    ++catch_ups_;
    const std::size_t now = pieces_.size();
    if (!foreseen_valid_) {
        foreseen_ = voices_;
        foreseen_piece_ = first_unrendered_;
        foreseen_event_ = 0;
        foreseen_valid_ = true;
    }
    std::size_t next = foreseen_event_;
    for (std::size_t p = foreseen_piece_; p < now;) {
        for (; next < events_.size() && events_[next].piece <= p; ++next) apply_event(foreseen_, events_[next], 0, kVoices);
        std::size_t q = next < events_.size() ? std::min<std::size_t>(events_[next].piece, now) : now;
        q = std::max(q, p + 1);
        std::size_t frames = 0;
        for (std::size_t e = p; e < q; ++e) frames += pieces_[e].samples / 2;
        for (SfVoice& v : foreseen_) {
            v.fresh = false;
            if (v.state != 6) step_voice(v, frames, run_controls_);
        }
        p = q;
    }
    for (; next < events_.size(); ++next) apply_event(foreseen_, events_[next], 0, kVoices);
    foreseen_piece_ = now;
    foreseen_event_ = next;
    for (std::size_t i = 0; i < kVoices; ++i) bounds_[i] = bound_of(foreseen_[i]);
}

std::size_t SoundFontPlayer::choose_split_voice() {
    // The group with the fewest voices that may still sound: the work
    // spreads as far as the notes overlap, and a part that plays one note
    // at a time keeps to one group (and one buffer).
    std::size_t best = kGroups, best_busy = kGroupVoices;
    for (std::size_t g = 0; g < kGroups; ++g) {
        std::size_t busy = 0;
        for (std::size_t i = g * kGroupVoices; i < (g + 1) * kGroupVoices; ++i) busy += !surely_free(i);
        if (busy < best_busy) {
            best = g;
            best_busy = busy;
        }
    }
    if (best < kGroups)
        for (std::size_t i = best * kGroupVoices; i < (best + 1) * kGroupVoices; ++i)
            if (surely_free(i)) return i;
    if (foresee_on_) {
        foresee();
        return choose_voice(foreseen_);
    }
    catch_up(run_controls_);
    return choose_voice(voices_);
}

namespace {

// Frames after which a level of at most `top` has surely fallen below the
// free level when it is multiplied by `coeff` every frame: each product
// rounds up by at most one part in 2^24 of itself.
std::uint64_t release_frames(float top, float coeff) {
    if (!(top >= kSfFreeLevel)) return 0;
    const double shrink = static_cast<double>(coeff) * (1.0 + 0x1p-22);
    if (!(shrink < 1.0) || !(shrink > 0.0)) return SfVoiceBound::kNever;
    const double n = std::ceil(std::log(static_cast<double>(kSfFreeLevel) / top) / std::log(shrink));
    return n < 1e15 ? static_cast<std::uint64_t>(n) : SfVoiceBound::kNever;
}

// Frames after which a position moving by at least `least` a frame has
// surely reached `to` from `from`.
std::uint64_t frames_to_reach(double from, double to, double least) {
    if (std::isnan(from) || std::isnan(to) || !(least > 1e-6)) return SfVoiceBound::kNever;
    if (from >= to) return 0;
    const double n = std::ceil((to - from) / least);
    return n < 1e15 ? static_cast<std::uint64_t>(n) : SfVoiceBound::kNever;
}

std::uint64_t bound_add(std::uint64_t clock, std::uint64_t frames) {
    // Two frames more: the frame the voice leaves on, and one for safety.
    return frames >= SfVoiceBound::kNever - clock - 2 ? SfVoiceBound::kNever : clock + frames + 2;
}

}  // namespace

SfVoiceBound SoundFontPlayer::bound_of(const SfVoice& v) const {
    SfVoiceBound b;
    if (v.state == 6) return b;
    const SfRegion& r = v.region;
    b.key = v.key;
    b.sample_modes = r.sample_modes;
    b.exclusive_class = r.exclusive_class;
    b.released = v.released;
    b.looping = v.looping;
    b.bent = v.bend_target != 0.0f || v.bend_now != 0.0f;
    b.release_coeff = v.release_coeff;
    b.top_level = v.released ? v.level : std::max({1.0f, v.sustain_level, v.level});
    // The slowest step the control updates can give: both LFOs at their
    // lowest, with a margin for the rounding of the pitch sum.
    const double low_cents = static_cast<double>(v.pitch_offset) + bend_cents(run_controls_) -
                             std::fabs(static_cast<double>(r.vib_lfo_to_pitch)) -
                             std::fabs(static_cast<double>(r.mod_lfo_to_pitch));
    b.least_step = v.base_step * std::exp2(low_cents / 1200.0) * (1.0 - 1e-4) - 1e-7;
    b.lowest_position = std::min(v.position, v.loop_start);
    b.target = std::min(v.end, static_cast<double>(bank_->pcm->size()) - 1.0);
    b.envelope_end = v.released ? bound_add(run_clock_, release_frames(v.level, v.release_coeff)) : SfVoiceBound::kNever;
    b.position_end = !b.looping && !b.bent ? bound_add(run_clock_, frames_to_reach(v.position, b.target, b.least_step))
                                           : SfVoiceBound::kNever;
    b.free_at = std::min(b.envelope_end, b.position_end);
    return b;
}

void SoundFontPlayer::bound_release(SfVoiceBound& b) const {
    b.released = true;
    b.envelope_end = bound_add(run_clock_, release_frames(b.top_level, b.release_coeff));
    b.free_at = std::min(b.envelope_end, b.position_end);
}

void SoundFontPlayer::bound_unloop(SfVoiceBound& b) const {
    if (!b.looping) return;
    b.looping = false;
    if (!b.bent) b.position_end = bound_add(run_clock_, frames_to_reach(b.lowest_position, b.target, b.least_step));
    b.free_at = std::min(b.envelope_end, b.position_end);
}

}  // namespace tovu::daw
