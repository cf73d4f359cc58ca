// The music engine's small FM synthesizer: patches of sine-family
// operators that phase-modulate one another, a state-variable low-pass
// with its own envelope and one LFO. Notes start voices, each with its own
// copy of the patch; the engine sums the voices a frame at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovu::sound {

enum class EnvStage : std::uint8_t { Attack = 0, Decay = 1, Sustain = 2, Release = 3, Off = 4 };

// Operator waves: 0 sine, 1 saw, 2 square, 3 triangle, 4 noise.
struct FmOperator {
    float ratio = 1.0f;
    float fixed = 0.0f;  // Hz; used instead of the ratio when above 0
    float level = 1.0f;
    float detune = 0.0f;  // cents
    float attack = 0.005f, decay = 0.1f, sustain = 0.8f, release = 0.3f;
    std::int32_t target = -1;  // the operator this one modulates; -1 the output
    std::uint8_t wave = 0;
};

struct FmPatch {
    std::string name = "Init";
    std::vector<FmOperator> operators{FmOperator{}};
    float filter_cutoff = 1.0f;  // 0..1 on the cutoff scale
    float filter_resonance = 0.2f;
    float filter_env_amount = 0.0f;
    float filter_attack = 0.0f, filter_decay = 0.2f, filter_sustain = 1.0f, filter_release = 0.3f;
    bool filter_on = false;
    std::uint64_t polyphony = 16;
    float lfo_rate = 5.0f, lfo_pitch = 0.0f, lfo_cutoff = 0.0f, lfo_amp = 0.0f;
    std::uint32_t program = 0;
    float amp = 0.8f;
};

struct EnvState {
    float level = 0.0f;
    EnvStage stage = EnvStage::Attack;
};

struct FmVoice {
    std::optional<std::uint64_t> release_at;  // the age in frames that releases it
    FmPatch patch;
    std::vector<float> phases;
    std::vector<EnvState> envelopes;
    EnvState filter_env;
    std::uint64_t age = 0;
    std::int32_t note = 69;
    float velocity = 1.0f;
    float lfo_phase = 0.0f;
    std::uint32_t noise = 1;
    float low = 0.0f, band = 0.0f;
    bool active = true;
};

struct FmSynth {
    explicit FmSynth(float rate) : sample_rate(rate) {}
    std::vector<FmPatch> patches;  // only appended; the index is the handle
    std::vector<FmVoice> voices;   // oldest first
    std::uint64_t clock = 0;
    float sample_rate = 48000.0f;
    std::uint32_t next_voice_id = 1;
};

std::uint64_t synth_add_patch(FmSynth& s, FmPatch patch);
// A new voice's id, or 0 when no patch has that index. A full voice list
// (twice the patch's polyphony) drops its oldest voice first.
std::uint32_t synth_note_on(FmSynth& s, std::uint64_t patch, std::int32_t note, float velocity);
// The same, released after `duration` seconds of its own life.
std::uint32_t synth_note_on_for(FmSynth& s, std::uint64_t patch, std::int32_t note, float duration, float velocity);
// Releases the newest sounding voice of that note and patch name that has
// no release scheduled.
void synth_note_off(FmSynth& s, std::uint64_t patch, std::int32_t note);
void synth_release_all(FmSynth& s);
std::size_t synth_active_voices(const FmSynth& s);
// One frame of one voice.
float synth_voice_frame(FmVoice& v, float sample_rate);
// One frame of every voice summed; finished voices are then removed.
float synth_frame(FmSynth& s);

// One envelope step of dt seconds toward the given stage times.
void envelope_step(EnvState& e, float attack, float decay, float sustain, float release, float dt);

}  // namespace tovu::sound
