// Sorting a track into a part class from its instrument kind, its name and,
// when these say nothing, the statistics of its notes.
#pragma once

#include <vector>

#include "daw/project/model.h"
#include "feel/feel_types.h"

namespace tovu::feel {

PartClass part_class_of_name(const daw::Track& track);

// Every note of every MIDI clip, clip by clip, in stored order (notes past
// their clip's end included).
std::vector<const daw::Note*> track_midi_notes(const daw::Track& track);

// For each note, how many notes (itself included) start less than 0.02
// beats from it, summed over all notes; starts that are not finite share
// with nothing. Sorted starts and a sliding window keep it linear after the
// sort, so a part of a hundred thousand notes costs no more than its sort.
double shared_onset_sum(std::vector<double> starts);

}  // namespace tovu::feel
