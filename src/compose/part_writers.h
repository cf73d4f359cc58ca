// The writers of composed parts: chord slots laid over the part, then one
// writer per role. All draw from the part's one generator in a fixed order,
// so a spec always yields the same notes.
#pragma once

#include <string_view>
#include <vector>

#include "compose/part_spec.h"
#include "music/compose_steps.h"

namespace tovu::compose {

using music::TheoryNote;
// One chord in time: second_start/second_length copy start/length and
// second_root (the bass) copies the root.
using ChordSlot = music::ProgressionChord;

std::vector<ChordSlot> compose_progressions(const ComposeSpec& spec, ComposeRng& rng);

std::vector<TheoryNote> write_melody_part(const ComposeSpec& spec, const std::vector<ChordSlot>& slots,
                                          ComposeRng& rng);
std::vector<TheoryNote> write_bass_part(const ComposeSpec& spec, const std::vector<ChordSlot>& slots,
                                        ComposeRng& rng);
std::vector<TheoryNote> write_chord_part(const ComposeSpec& spec, const std::vector<ChordSlot>& slots,
                                         ComposeRng& rng);
std::vector<TheoryNote> write_arp_part(const ComposeSpec& spec, const std::vector<ChordSlot>& slots, ComposeRng& rng);
std::vector<TheoryNote> write_drum_part(const ComposeSpec& spec, ComposeRng& rng);

// One chord's tones stepped through at rate r from slot start s for d beats.
std::vector<TheoryNote> arp_pattern_notes(const std::vector<std::uint8_t>& tones, double s, double d, double r,
                                          std::string_view order, double gate, const std::vector<std::uint8_t>& rhythm,
                                          ComposeRng& rng, std::size_t offset);

// The one entry: a fresh generator from the seed, the slots, then the
// writer of the part's role.
std::vector<TheoryNote> write_part_notes(const ComposeSpec& spec);

}  // namespace tovu::compose

namespace tovu::compose {

// Notes that start together (within 0.03 beats) become arpeggios; a note
// sounding alone is passed through.
std::vector<TheoryNote> arpeggiate_chords(const std::vector<TheoryNote>& notes, double r, std::string_view order,
                                          std::uint32_t octaves, double gate, std::string_view rhythm,
                                          std::uint64_t seed);

}  // namespace tovu::compose
