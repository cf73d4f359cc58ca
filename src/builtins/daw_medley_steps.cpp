// Steps not built yet: each leaves the record as it is.
#include "builtins/daw_medley_steps.h"

namespace tovu::runtime {

void medley_phrase_tempo_key(MedleyBuild&) {}
void medley_plan_settings(MedleyBuild&) {}
void medley_timeline(MedleyBuild&) {}
void medley_part_tracks(MedleyBuild&) {}
void medley_effect_tracks(MedleyBuild&) {}
void medley_part_clips(MedleyBuild&) {}
void medley_flow(MedleyBuild&) {}
void medley_effect_clips(MedleyBuild&) {}
void medley_ruler_and_recipes(MedleyBuild&) {}
void medley_feel(MedleyBuild&) {}
std::string medley_summary(const MedleyBuild&) { return {}; }
DawReply medley_decode_command(DawState&, const DawArgs&) { return DawValue::str(""); }

}  // namespace tovu::runtime
