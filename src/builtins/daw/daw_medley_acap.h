// The a-cappella steps of the medley build, called at fixed points of
// daw_song_medley_build with its shared record. Without a-cappellas (and,
// for the chop steps, without chops) each leaves the record as it is.
#pragma once

#include "builtins/daw/daw_medley_build.h"

namespace tovu::runtime {

// Loads the acap/acapx files, may fix the tempo and home key from them,
// prepares each a-cappella and notes the files that could not be read.
void medley_acap_intake(MedleyBuild& b);
// Vocal sections, a-cappellas per section, phrase placement, key fit and
// the vocal line choices (after the timeline).
void medley_acap_place_vocals(MedleyBuild& b);
// Chop style, chop parts per section and the chop edits; then the
// stutter lead-ins.
void medley_acap_chop_parts(MedleyBuild& b);
// Bank and transposed stems in the sample folder, as audio sources.
void medley_acap_stems(MedleyBuild& b);
// Harmony and octave copies, vocoder and telephone ranges, line notes.
void medley_acap_line_treatments(MedleyBuild& b);
// With chops on and no a-cappella: the single vocal cut into chops.
void medley_acap_chop_source(MedleyBuild& b);
// Chop patterns and breaks of every section.
void medley_acap_section_chops(MedleyBuild& b);
// The chop and break tracks.
void medley_acap_chop_tracks(MedleyBuild& b);
// The a-cappella tracks, the vocal effect layer tracks and the vocoder
// carrier tracks.
void medley_acap_add_tracks(MedleyBuild& b);
// Under b.lock: the chop sampler patches loaded into the chop tracks.
void medley_acap_load_chop_patches(MedleyBuild& b);
// Under b.lock: the a-cappella and layer clips with levels, effects, lanes.
void medley_acap_write_clips(MedleyBuild& b);
// Under b.lock: vocoder chords, the vocoder effect and the layer routes.
void medley_acap_vocoder(MedleyBuild& b);
// After the lock is released: Zori layers, chop kits, chop finishing
// (taking the lock itself) and MC shouts.
void medley_acap_extra_layers(MedleyBuild& b);

}  // namespace tovu::runtime
