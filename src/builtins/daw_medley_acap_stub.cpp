// Stand-ins for the a-cappella steps until they land: each does nothing.
#include "builtins/daw_medley_acap.h"

namespace tovu::runtime {

// daw_medley_acap_tracks.cpp defines several of the same functions with the same signatures, and
// none of them is inline, so one program can link only one of the two files. A signature changed
// here has to change there too.
void medley_acap_intake(MedleyBuild&) {}
void medley_acap_place_vocals(MedleyBuild&) {}
void medley_acap_chop_parts(MedleyBuild&) {}
void medley_acap_stems(MedleyBuild&) {}
void medley_acap_line_treatments(MedleyBuild&) {}
void medley_acap_chop_source(MedleyBuild&) {}
void medley_acap_section_chops(MedleyBuild&) {}
void medley_acap_chop_tracks(MedleyBuild&) {}
void medley_acap_add_tracks(MedleyBuild&) {}
void medley_acap_load_chop_patches(MedleyBuild&) {}
void medley_acap_write_clips(MedleyBuild&) {}
void medley_acap_vocoder(MedleyBuild&) {}
void medley_acap_extra_layers(MedleyBuild&) {}

}  // namespace tovu::runtime
