// Clip launching: queued launches and stops of session slots that take
// effect on the next multiple of the launch quantize on the launch clock,
// and performance takes that copy what was launched into the arrangement.
#pragma once

#include <cstddef>

#include "daw/engine/engine.h"

namespace tovu::daw {

// Brings the three per-track launch lists to the track count.
void engine_size_launch_lists(DawEngine& e);
// The beat at which an action queued now fires.
double engine_launch_beat(const DawEngine& e);

void engine_perf_launch(DawEngine& e, std::size_t track, std::size_t scene);
double engine_perf_launch_scene(DawEngine& e, std::size_t scene);
double engine_perf_stop_track(DawEngine& e, std::size_t track);
void engine_stop_all_slots(DawEngine& e);
// Writes the track's take as back-to-back copies of its slot clip up to the
// current position.
void engine_commit_perf_take(DawEngine& e, std::size_t track);
// Fires the pending actions due before the block's end on the launch clock.
void engine_fire_launches(DawEngine& e, double clock_end);

}  // namespace tovu::daw
