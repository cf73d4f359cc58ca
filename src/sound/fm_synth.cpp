/*
 * Plays FM patches as a list of voices, one mono frame at a time. Starting a note copies the patch
 * into a new FmVoice, and from then on synth_voice_frame needs only that voice and the rate.
 * synth_frame sums the active voices and removes the finished ones. Releasing a note only changes
 * envelope stages; the voice ends when all its operator envelopes have reached Off.
 */
#include "sound/fm_synth.h"

#include <algorithm>
#include <cmath>

namespace tovu::sound {

namespace {

constexpr float kFmTwoPi = 6.283185307179586f;

void release_voice(FmVoice& v) {
    for (EnvState& e : v.envelopes) e.stage = EnvStage::Release;
    v.filter_env.stage = EnvStage::Release;
}

float operator_wave(std::uint8_t wave, float x, std::uint32_t& noise) {
    switch (wave) {
        // x counts cycles, not radians. The saw gives 0 at 0, 0.5 at 0.25 and jumps to -1 at 0.5.
        case 1: return 2.0f * (x - std::floor(x + 0.5f));
        case 2: return x - std::trunc(x) < 0.5f ? 1.0f : -1.0f;
        case 3: return 1.0f - 4.0f * std::fabs(x - 0.5f);
        case 4:
            // This generator would stay at 0 forever once there, which is why synth_note_on never
            // seeds it with 0.
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            return static_cast<float>(noise) * 0x1p-32f * 2.0f - 1.0f;
        default: return std::sin(kFmTwoPi * x);
    }
}

}  // namespace

void envelope_step(EnvState& e, float attack, float decay, float sustain, float release, float dt) {
    switch (e.stage) {
        case EnvStage::Attack:
            // Times of 0.00001 s or less finish in one step instead of dividing by nearly zero. At
            // 48000 Hz an attack of 0.005 s takes about 240 steps.
            e.level += attack > 0.00001f ? dt / attack : 1.0f;
            if (e.level >= 1.0f) {
                e.level = 1.0f;
                e.stage = EnvStage::Decay;
            }
            break;
        case EnvStage::Decay:
            e.level -= (1.0f - sustain) * (decay > 0.00001f ? dt / decay : 1.0f);
            if (e.level <= sustain) {
                e.level = sustain;
                e.stage = EnvStage::Sustain;
            }
            break;
        case EnvStage::Sustain: e.level = sustain; break;
        case EnvStage::Release:
            // At or below the sustain level the fall is linear: from 0.8 with sustain 0.8 it takes
            // the release time. Above it the step shrinks with the level, so the fall is a curve.
            e.level -= release > 0.00001f ? dt / release * std::max(sustain, e.level) : 1.0f;
            if (e.level <= 0.0001f) {
                e.level = 0.0f;
                e.stage = EnvStage::Off;
            }
            break;
        case EnvStage::Off: e.level = 0.0f; break;
    }
}

std::uint64_t synth_add_patch(FmSynth& s, FmPatch patch) {
    s.patches.push_back(std::move(patch));
    return s.patches.size() - 1;
}

std::uint32_t synth_note_on(FmSynth& s, std::uint64_t patch, std::int32_t note, float velocity) {
    if (patch >= s.patches.size()) return 0;
    FmVoice v;
    v.patch = s.patches[patch];
    v.phases.assign(v.patch.operators.size(), 0.0f);
    v.envelopes.assign(v.patch.operators.size(), EnvState{});
    v.note = note;
    v.velocity = std::isnan(velocity) ? 0.0f : std::clamp(velocity, 0.0f, 1.0f);
    const std::uint64_t poly = std::max<std::uint64_t>(v.patch.polyphony, 1);
    // Halving the size avoids doubling poly, which could overflow. With polyphony 16 the 33rd
    // voice pushes out the first, whatever patch that one plays, and without a release.
    if (s.voices.size() / 2 >= poly) s.voices.erase(s.voices.begin());
    const std::uint32_t id = s.next_voice_id++;
    // Setting the lowest bit keeps the seed from being 0.
    v.noise = (id * 0x9E3779B1u) | 1u;
    s.voices.push_back(std::move(v));
    return id;
}

std::uint32_t synth_note_on_for(FmSynth& s, std::uint64_t patch, std::int32_t note, float duration, float velocity) {
    const std::uint32_t id = synth_note_on(s, patch, note, velocity);
    if (id == 0) return 0;
    const double frames = static_cast<double>(std::isnan(duration) ? 0.0f : std::max(duration, 0.0f)) *
                          static_cast<double>(s.sample_rate);
    // The new voice is at the back because synth_note_on has just appended it. Half a second at
    // 48000 Hz gives 24000; the limit is there because converting a double of 2^64 or more is
    // undefined.
    s.voices.back().release_at = frames >= 18446744073709551616.0 ? UINT64_MAX : static_cast<std::uint64_t>(frames);
    return id;
}

void synth_note_off(FmSynth& s, std::uint64_t patch, std::int32_t note) {
    if (patch >= s.patches.size()) return;
    const std::string& name = s.patches[patch].name;
    for (auto it = s.voices.rbegin(); it != s.voices.rend(); ++it)
        if (it->active && it->note == note && !it->release_at && it->patch.name == name) {
            release_voice(*it);
            return;
        }
}

void synth_release_all(FmSynth& s) {
    for (FmVoice& v : s.voices) release_voice(v);
}

std::size_t synth_active_voices(const FmSynth& s) {
    return static_cast<std::size_t>(std::count_if(s.voices.begin(), s.voices.end(), [](const FmVoice& v) { return v.active; }));
}

float synth_voice_frame(FmVoice& v, float rate) {
    const float dt = 1.0f / rate;
    // Checked before the envelopes step, so a voice with release_at 0 is released from level 0 and
    // ends in its first frame, silent.
    if (v.release_at && v.age >= *v.release_at) {
        release_voice(v);
        v.release_at.reset();
    }
    const FmPatch& p = v.patch;
    const float lfo = std::sin(kFmTwoPi * v.lfo_phase);
    v.lfo_phase += p.lfo_rate * dt;
    v.lfo_phase -= std::trunc(v.lfo_phase);
    // Note 69 is 440 Hz and 81 is 880 Hz. An lfo_pitch of 1 swings the frequency by 6 percent
    // either way.
    const float f = 440.0f * std::exp2(static_cast<float>(v.note - 69) / 12.0f) * (1.0f + p.lfo_pitch * lfo * 0.06f);
    const std::size_t n = p.operators.size();
    float outs[64];
    std::vector<float> spill;
    float* out = outs;
    if (n > 64) {
        spill.assign(n, 0.0f);
        out = spill.data();
    }
    float sum = 0.0f;
    // Runs from the last operator to the first, so each out[j] read below was written in this
    // frame. An operator can therefore only modulate one with a lower index; with any other target
    // of 0 or more it is not heard at all.
    for (std::size_t k = n; k-- > 0;) {
        const FmOperator& op = p.operators[k];
        envelope_step(v.envelopes[k], op.attack, op.decay, op.sustain, op.release, dt);
        float m = 0.0f;
        for (std::size_t j = k + 1; j < n; ++j)
            if (p.operators[j].target == static_cast<std::int32_t>(k)) m += out[j];
        // A fixed frequency ignores the note and the LFO, but detune still applies.
        const float freq = (op.fixed > 0.0f ? op.fixed : op.ratio * f) * std::exp2(op.detune / 1200.0f);
        v.phases[k] += freq * dt;
        v.phases[k] -= std::trunc(v.phases[k]);
        out[k] = v.envelopes[k].level * op.level * operator_wave(op.wave, v.phases[k] + m, v.noise);
        if (op.target < 0) sum += out[k];
    }
    float y = sum * v.velocity * p.amp;
    if (p.filter_on) {
        envelope_step(v.filter_env, p.filter_attack, p.filter_decay, p.filter_sustain, p.filter_release, dt);
        const float c = std::clamp(v.filter_env.level * p.filter_env_amount + p.filter_cutoff + lfo * p.lfo_cutoff, 0.02f, 1.0f);
        // A cutoff of 1 gives about 14482 Hz. At 48000 Hz that would make g about 1.9, so it is
        // held at 1.4.
        const float fc = std::min(80.0f * std::exp2(7.5f * c), 0.45f * rate);
        const float g = std::min(kFmTwoPi * fc / rate, 1.4f);
        const float q = 1.0f / (p.filter_resonance * 3.5f + 0.5f);
        // Uses low and band from the previous frame; band is then updated before low, which needs
        // the new value. More resonance makes q smaller and so damps less: 0.2 gives 0.83, 1 gives
        // 0.25.
        const float hp = y - v.low - q * v.band;
        v.band += g * hp;
        v.low += g * v.band;
        y = v.low;
    }
    ++v.age;
    if (std::all_of(v.envelopes.begin(), v.envelopes.end(), [](const EnvState& e) { return e.stage == EnvStage::Off; }))
        v.active = false;
    return y;
}

float synth_frame(FmSynth& s) {
    float sum = 0.0f;
    for (FmVoice& v : s.voices)
        if (v.active) sum += synth_voice_frame(v, s.sample_rate);
    // Removal waits until the loop is done, as erasing inside it would invalidate the iteration.
    // It keeps the order, on which dropping the oldest voice and finding the newest depend.
    std::erase_if(s.voices, [](const FmVoice& v) { return !v.active; });
    ++s.clock;
    return sum;
}

}  // namespace tovu::sound
