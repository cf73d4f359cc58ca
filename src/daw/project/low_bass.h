// Some wavetable bass presets already sound an octave below the notes they
// play; a bass line written low for another sound then rumbles below
// hearing. Loading such a preset lifts a low line by an octave.
#pragma once

#include <string>
#include <string_view>

#include "daw/project/model.h"

namespace tovu::daw {

// The track plays a wavetable ("razuv") bass whose loaded sound sits an
// octave down: its patch file or the preset name says "bass", and its sub
// or an oscillator an octave or more down carries level.
bool is_low_razuv_bass(const Track& track, std::string_view preset_name);

// When is_low_razuv_bass holds and the median key of the track's MIDI
// arrangement notes is below 48, raises every such note by 12 (keys from
// 115 up become 127) and answers true.
bool track_raise_low_part(Track& track, std::string_view preset_name);

// The status line shown after a lift.
std::string raised_bass_status(std::string_view preset_name);

}  // namespace tovu::daw
