// The medley build's own steps (the a-cappella steps are in
// daw_medley_acap.h), in the order daw_song_medley_build runs them.
#pragma once

#include "builtins/daw/daw_medley_build.h"

namespace tovu::runtime {

// The medley tempo and home key from the phrases (and the tempo argument).
void medley_phrase_tempo_key(MedleyBuild& b);
// Story arc, phrase order and the plan.
void medley_plan_settings(MedleyBuild& b);
// Chops mode, the timeline after the project's end, labels, emotion arc
// and the notes of every timeline section.
void medley_timeline(MedleyBuild& b);
// One instrument track per distinct planned sound.
void medley_part_tracks(MedleyBuild& b);
// The riser, noise sweep and cinematic effect tracks.
void medley_effect_tracks(MedleyBuild& b);
// Under b.lock: the part, chop and roll clips; the tempo of an empty project.
void medley_part_clips(MedleyBuild& b);
// Under b.lock: build rolls, drop gaps and drum fills.
void medley_flow(MedleyBuild& b);
// Under b.lock: the sweep and cinematic clips and the riser's volume lane.
void medley_effect_clips(MedleyBuild& b);
// Under b.lock: ruler tags, the genre, sound design and recipes.
void medley_ruler_and_recipes(MedleyBuild& b);
// Under b.lock: feel plan, expression and transition sweeps.
void medley_feel(MedleyBuild& b);
// The answer line.
std::string medley_summary(const MedleyBuild& b);

}  // namespace tovu::runtime
