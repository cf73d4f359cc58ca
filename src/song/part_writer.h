// The finished notes of one part in one section: the section writer's notes
// with the rules that make the parts one band: the bass locks to the kick,
// chords are voice-led across sections, drums fill and crash, lines run into
// the next section, the last section ends on a held note or chord, timing and
// velocities are humanised, slides are timed and the stop before a drop is
// cut out. Starts count from the section's first beat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "music/song_records.h"

namespace tovu::song {

// With a guide song (the song's `guide`), bars of its part of the same role
// replace the written ones (the song's guide_strength of them; all from 0.98
// on).
std::vector<music::TheoryNote> write_song_parts(const music::GeneratedSong& song, std::size_t part,
                                                std::size_t section, std::uint32_t variation);

// Appends a fill of `f` beats ending the section of `L` beats.
void write_drum_fill(double L, double f, double arousal, std::vector<music::TheoryNote>& notes);

// Chord and pad notes voiced near the last chord of the part's previous
// section; pads hold common tones.
void voice_lead_section(const music::GeneratedSong& song, std::size_t part, std::size_t section, int low, int high,
                        music::PartRole role, std::vector<music::TheoryNote>& notes);

}  // namespace tovu::song
