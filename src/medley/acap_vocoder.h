// The vocoder carriers of a medley: chord clips under each vocoder line
// (the chord sounding in the section, voiced for a voice), a Vocoder effect
// on the carrier, its level, and the "Vocoder in" layer routed into it as
// the modulator. The caller holds the engine lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "daw/project/model.h"
#include "medley/acap_plan.h"
#include "medley/acap_treat.h"

namespace tovu::medley {

// A "vocoder chords" clip over [start - 0.1, end + 0.25): the section's chord
// at each whole beat (or a quarter beat on), one note per key while it holds.
daw::Clip vocoder_chord_clip(double start, double end, const VocalPlanSection& section);

using LayerTrackKey = std::tuple<std::size_t, std::uint8_t, std::uint64_t>;  // (a-cappella, kind, pass)

void add_vocoder_chords(daw::Project& project, const std::map<std::size_t, std::size_t>& vocoder_tracks,
                        const std::map<LayerTrackKey, std::size_t>& layer_tracks, const std::vector<VocoderSpan>& spans,
                        const std::vector<VocalPlanSection>& sections, float sample_rate);

}  // namespace tovu::medley
