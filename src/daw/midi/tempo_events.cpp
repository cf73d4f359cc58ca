/*
 * Turns a project's tempo map into tick-stamped tempo events relative to a start beat.
 */
#include "daw/midi/tempo_events.h"

#include <algorithm>
#include <cmath>

#include "daw/midi/midi_export.h"
#include "platform/number_cast.h"

namespace tovu::daw::midi {
namespace {

// NaN is handled first because std::clamp would pass it through.
std::uint32_t held_tempo_us(double bpm) { return tempo_microseconds(std::isnan(bpm) ? 20.0 : std::clamp(bpm, 20.0, 400.0)); }

}  // namespace

std::vector<TempoEvent> tempo_events(const Project& p, double start_beat) {
    double start_tempo = p.tempo_bpm;
    // The last match wins, which relies on the map being sorted by beat.
    for (const TempoPoint& t : p.tempo_map)
        if (t.beat <= start_beat) start_tempo = t.bpm;
    std::vector<TempoEvent> out{{0, held_tempo_us(start_tempo)}};
    for (const TempoPoint& t : p.tempo_map)
        if (t.beat > start_beat)
            out.push_back({platform::saturate_u32(std::round((t.beat - start_beat) * kDivision)), held_tempo_us(t.bpm)});
    return out;
}

}  // namespace tovu::daw::midi
