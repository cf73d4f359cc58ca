// Playing a song "with feel": velocities, chord and lead lengths, level
// rides and filter rides shaped section by section from a planned arc.
// Nothing here moves a note in time.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "assist/emotion_arc.h"
#include "daw/project/model.h"
#include "feel/feel_types.h"

namespace tovu::feel {

// The listed indices below the track count, in list order, with the class
// of each track.
std::vector<std::pair<std::size_t, PartClass>> parts_with_class(const std::vector<daw::Track>& tracks,
                                                                 const std::vector<std::size_t>& indices);

// The notes of each MIDI clip that start before the clip's end (plus 1e-6),
// at their absolute places.
std::vector<NoteEvent> track_note_events(const daw::Track& track);

// Reshapes the listed parts in place; answers no line or one report line.
// The arc's `arousal` plays as the section dynamics and `vocal` as the push.
std::vector<std::string> render_feel_plan(std::vector<daw::Track>& tracks, const std::vector<std::size_t>& indices,
                                          const std::vector<SectionSpan>& sections, const assist::EmotionArc& arc,
                                          float amount);

}  // namespace tovu::feel
