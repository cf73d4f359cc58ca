// The chop layer of a medley: a sung scratch phrase to chop when the medley
// has no vocal of its own, vocal audio cut into slices of a chosen length,
// one section's chop riff over the chords (a one-bar rhythm off the kicks
// and the melody, two alternating chops walking over chord tones, rolls,
// doubles and hits on the snares), and a shuffled drum break. Every choice
// is seeded, so a request always gives the same result.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "daw/chops/chop_set.h"
#include "daw/project/model.h"

namespace tovu::daw::chops {

// Eight nonsense syllables sung by Tovu Voice (one of three phrases by the
// seed), interleaved stereo at `sample_rate`, peak 0.8; empty when the
// voice cannot be built.
std::vector<float> sing_scratch_phrase(float sample_rate, std::uint64_t seed);

struct MedleyChopOptions {
    std::uint64_t count = 8;  // slices wanted (at least one)
    double length = 0.25;     // typical slice length, seconds
    double variation = 0.5;   // spread of the lengths, 0..1
    bool random_pick = true;  // off: the strongest onsets first
};

// Slices starting at onsets, ending at the quietest point near the chosen
// length, sorted by start frame.
std::vector<ChopSlice> cut_medley_chops(std::span<const float> stereo, std::uint32_t sample_rate,
                                        const MedleyChopOptions& options, std::uint64_t seed);

struct MedleyChopRequest {
    std::span<const Note> drums;    // kicks 35/36 and snares 38/40 are read
    std::span<const Note> harmony;  // the lowest sounding key names the chord
    std::span<const Note> melody;   // the rhythm keeps off these
    std::span<const ChopSlice> slices;
    double length = 0;  // beats
    double level = 0;   // 0..1
    std::uint64_t seed = 0;
    std::uint8_t chop_mode = 1;  // 1 chops, 2 breaks
    std::uint8_t key_root = 0;   // pitch class
    std::uint8_t key_mode = 0;   // 0 major, 1 minor
};

struct MedleyChopPart {
    std::vector<Note> notes;
    std::vector<Note> doubles;
};
MedleyChopPart build_medley_chop_part(const MedleyChopRequest& request);

// A drum break of one-beat cells shuffled per bar, ghost snares, a crash and
// a closing snare roll over the last beat; nothing under 2 beats or below
// level 0.4.
std::vector<Note> build_break_beat(double length, double level, double tempo, std::uint64_t seed);

}  // namespace tovu::daw::chops
