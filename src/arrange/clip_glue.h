// Joining runs of neighbouring clips of a track into phrase clips, after
// optionally folding a clip followed by an exact copy of itself into one
// looping clip.
#pragma once

#include <optional>
#include <vector>

#include "daw/project/model.h"

namespace tovu::arrange {

struct GlueOptions {
    double largest_gap = 0;     // beats
    double longest = 0;         // beats; 0 = no limit
    bool fold_repeats = false;
};

// The track's new clip list, or nothing when gluing would not reduce its
// MIDI clips. Audio clips are never joined: each ends a run and is kept
// with its content.
std::optional<std::vector<daw::Clip>> glue_track_clips(const daw::Track& track, const GlueOptions& o);

std::size_t midi_clip_count(const daw::Track& track);

}  // namespace tovu::arrange
