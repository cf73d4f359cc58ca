// Building a track's effects from a list of wanted effects: each named
// effect is found on the track (or added), its parameters set and its
// automation templates written as the track's "fx<slot>.<param>" lanes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "daw/project/model.h"

namespace tovu::daw {

struct FxTemplate {
    std::string param;
    std::vector<AutoPoint> points;
};

struct FxSpec {
    std::string name;
    std::vector<std::pair<std::string, float>> params;
    std::vector<FxTemplate> automation;
};

// The first slot of a name is reused; an effect the factory cannot build is
// left out, as are unknown parameters and values that are not finite.
// Values are held to 0..1.
void fx_chain_from_specs(Track& track, const std::vector<FxSpec>& specs, float sample_rate);

}  // namespace tovu::daw
