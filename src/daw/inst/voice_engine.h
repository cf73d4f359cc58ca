// One Voice singer: a glottal pulse source (with fry, two choir copies,
// breath and whisper noise) through five cascaded formant resonators, plus
// nasal and singer's-formant resonators, band-limited frication and burst
// noise, level control, a soft clipper and an amplitude envelope. It sings
// the segments its lyric reader made and adds into a stereo block.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "daw/inst/voice_phonemes.h"

namespace tovu::daw {

inline constexpr int kVoiceParamCount = 30;
using VoiceParams = std::array<float, kVoiceParamCount>;

enum VoiceParam : int {
    kVpVowel, kVpGender, kVpBright, kVpBreath, kVpWhisp, kVpVibRate, kVpVibDepth, kVpVibDelay,
    kVpAttack, kVpRelease, kVpGlide, kVpCons, kVpGain, kVpPan, kVpVoices, kVpChoir, kVpOpen,
    kVpFry, kVpDrift, kVpScoop, kVpRing, kVpTrem, kVpNasal, kVpArp, kVpArpMode, kVpArpRate,
    kVpArpGate, kVpArpOct, kVpTune, kVpExpr,
};

// The 30 names and defaults, in table order.
std::span<const std::string_view> voice_param_names();
const VoiceParams& voice_param_defaults();

struct VoiceRamp {
    float current = 0.0f, target = 0.0f, step = 0.0f;
};

// Two-pole resonator state; unity gain at 0 Hz. The coefficients are kept
// with the centre and bandwidth they were made for: a settled formant costs
// no cosine per frame.
struct VoiceResonator {
    float y1 = 0.0f, y2 = 0.0f;
    float centre = -1.0f, bandwidth = -1.0f;
    float a = 1.0f, b = 0.0f, c = 0.0f;
};

struct VoiceEngine {
    explicit VoiceEngine(float sample_rate);

    VoiceParams params{};
    float gain = 1.0f;

    std::vector<std::uint8_t> held;  // most recent on top (back)
    std::vector<VoiceSegment> segments, coda;
    std::size_t segment = 0;
    std::uint32_t segment_left = 0;
    std::uint32_t segment_kind = 0;
    float burst_centre = 0.0f, burst_bandwidth = 0.0f, burst_level = 0.0f;
    float segment_k = 1.0f;  // follower coefficient of the current segment

    float f1 = 730.0f, f2 = 1090.0f, f3 = 2440.0f;
    float voicing = 0.0f, aspiration = 0.0f;
    float noise_centre = 0.0f, noise_bandwidth = 1000.0f, noise_level = 0.0f;
    float nasal = 0.0f;
    float smooth_voicing = 0.0f, smooth_aspiration = 0.0f, smooth_noise = 0.0f;

    float pitch = 60.0f, target_pitch = 60.0f;  // MIDI note units
    float velocity = 0.8f, pan = 0.0f;
    float phase = 0.0f;
    float clock = 0.0f;  // seconds since the note began
    float drift = 0.0f, scoop = 0.0f, tuning = 0.0f, expression = 1.0f;
    float envelope = 0.0f;
    bool active = false;
    bool just_started = false;

    float period_gain = 1.0f;
    bool flip = false;
    float previous_pulse = 0.0f;
    std::array<float, 2> choir_phase{0.31f, 0.67f};
    std::array<float, 2> choir_previous{};
    std::array<float, 2> choir_wander{};

    float lowpass = 0.0f;
    std::array<VoiceResonator, 5> formant{};
    VoiceResonator ring, nasal_res, frication, burst;
    float tracker = 0.0f;
    float mean_square = 0.01f, level_gain = 0.3f;
    float burst_clock = 1.0f;

    VoiceRamp bend, pressure, timbre{0.5f, 0.5f, 0.0f};
    std::uint32_t random = 0x5EED1234u;
    float sample_rate;

    bool sounding() const { return active || envelope > 0.02f; }
    // Starts the segment list at its first segment.
    void start_segments();
    // The next white-noise value in -1..1.
    float noise();
};

// A note (`length` in samples, 0 or 1 when unknown) on one engine.
void voice_note_on_syllable(VoiceEngine& engine, std::uint8_t key, float velocity, float pan,
                            std::string_view lyric, float length);
void voice_release_key(VoiceEngine& engine, std::uint8_t key);
// Adds block.size() / 2 stereo frames into the block.
void voice_render_engine(VoiceEngine& engine, std::span<float> block);

// The consonant factor 0.9 * cons + 0.6.
inline float voice_consonant_factor(float cons) { return 0.9f * cons + 0.6f; }

}  // namespace tovu::daw
