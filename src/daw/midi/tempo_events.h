// The tempo events every standard MIDI file of the workstation carries:
// the tempo at the file's time zero, then one event per later change of
// the project's tempo map, so a reader plays the notes at the times the
// song plays them.
#pragma once

#include <cstdint>
#include <vector>

#include "daw/project/model.h"

namespace tovu::daw::midi {

struct TempoEvent {
    std::uint32_t tick = 0;           // 480 per beat from time zero
    std::uint32_t us_per_quarter = 0; // low 24 bits
};

// Time zero at `start_beat`. The first event, at tick 0, has the tempo of
// the last map point at or before the start (the project's tempo when
// there is none); every point after the start follows at round((beat -
// start) x 480), half away from zero and held to 32 bits. Tempi are held
// to 20..400 BPM.
std::vector<TempoEvent> tempo_events(const Project& p, double start_beat);

}  // namespace tovu::daw::midi
