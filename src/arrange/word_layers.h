// Automation gestures drawn from words (risers, filter sweeps, swells,
// fades, pumps, bend lead-ins) and harmony layers from words (thirds,
// sixths, fifths, octaves, or a choir chord per bar).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/project/model.h"

namespace tovu::arrange {

// The labels of the gestures written, in a fixed order.
std::vector<std::string> draw_automation_from_words(daw::Track& t, std::string_view request, double s, double e);

struct LayerKey {
    int tonic = 0;
    bool minor = false;
};
LayerKey layer_key_of(const std::vector<daw::Note>& notes);

// The layer's notes and its label: "thirds", "sixths", "fifths", "octave"
// or "choir".
std::pair<std::vector<daw::Note>, std::string> layer_notes_for_words(const std::vector<daw::Note>& notes,
                                                                     double clip_length, std::string_view request);

}  // namespace tovu::arrange
