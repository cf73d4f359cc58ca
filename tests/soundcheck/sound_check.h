// The sound check of the factory sounds: every preset of every instrument
// kind, every General MIDI program of the Rodiv E bank and every hit of
// every drum kit, one note each, measured for the faults a listener hears
// first: broken samples, clipping, a DC offset and a note out of tune.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "daw/inst/instrument.h"

namespace tovu::soundcheck {

inline constexpr float kCheckRate = 44100.0f;

// One sound to check: how to build it and which key to play.
struct CheckedSound {
    std::string kind;   // instrument kind, "gm" for the General MIDI bank
    std::string name;   // preset, program or "<kit> / key <n>"
    std::uint8_t key = 60;
    bool pitched = true;  // drum hits are not judged for pitch
    std::function<std::unique_ptr<daw::Instrument>()> build;
};

// Every sound the check covers, in a fixed order. The instruments folder
// of the source tree must be set as the bank folder before the first call.
std::vector<CheckedSound> factory_sounds();

// The rendered note: interleaved stereo, the note held `hold_s` seconds
// and then released for `tail_s`.
std::vector<float> render_note(daw::Instrument& inst, std::uint8_t key, double hold_s, double tail_s);

struct NoteMeasure {
    bool finite = true;
    float peak = 0.0f;  // largest magnitude of either channel
    float dc = 0.0f;    // the larger channel mean, signed
    float rms = 0.0f;
    // The median fundamental of the held part's periodic frames, and the
    // share of its loud frames that were periodic.
    std::optional<float> hz;
    float periodic_share = 0.0f;
};

// Whether the sound plays octaves away from the note by its parameters:
// an octave setting away from the kind's default, a sounding sub
// oscillator, or the Chip's ring modulator.
bool octave_by_parameters(const daw::Instrument& inst, std::string_view kind);

// Whether the sound is by its parameters not meant to sit on the note,
// whatever its name: detuned (the Cinema's stacks spread their two sides
// 1.8 % times "detune" apart, and a spread wider than the check's
// tolerance is a detuned sound) or a chord (the growl's stacks of a fifth
// and octave, and of a minor or major triad).
bool off_note_by_parameters(const daw::Instrument& inst, std::string_view kind);

NoteMeasure measure_note(std::span<const float> stereo, double hold_s);

// The fundamental of a mono frame by the cumulative mean normalised
// difference (YIN) between 40 and 2000 Hz, nothing for an aperiodic frame.
std::optional<float> yin_frame_hz(std::span<const float> frame, float rate);

// Cents of `hz` above the equal-tempered pitch of `key` (A4 = 440 Hz).
float cents_from_key(float hz, std::uint8_t key);

// Whether the name says the sound is not meant to sit on the note:
// detuned, microtonal, a chord, an effect.
bool named_off_note(std::string_view name);

}  // namespace tovu::soundcheck
