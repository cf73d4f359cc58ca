// The project seen as a tracker sheet: each track's notes and audio clips
// spread over as few monophonic lanes as possible (at most eight a track),
// each lane a channel, and the events of chosen channels laid onto rows.
#pragma once

#include <cstdint>
#include <vector>

#include "daw/project/model.h"

namespace tovu::daw {

inline constexpr std::uint32_t kTrackerAudioKey = 128;
inline constexpr std::size_t kMaxTrackerLanes = 8;

struct TrackerEvent {
    double start = 0.0, end = 0.0;
    std::uint32_t key = 0;  // 128: an audio clip
    std::uint32_t clip = 0;
    std::int64_t note = -1;  // -1 for an audio clip
    float velocity = 1.0f;
};

struct TrackerChannel {
    std::vector<TrackerEvent> events;
    std::uint32_t track = 0;
    std::uint32_t lane = 0;
};

struct TrackerView {
    std::vector<TrackerChannel> channels;
    double length = 0.0;
};

struct TrackerGridCell {
    std::int32_t key = -1;
    float velocity = 0.0f;
    std::uint8_t state = 0;  // 0 nothing, 1 held, 2 note-off
};

TrackerView tracker_channels(const std::vector<Track>& tracks);

// rows × columns cells, row after row.
std::vector<TrackerGridCell> notes_to_tracker_rows(const TrackerView& view, double first_beat, std::size_t rows,
                                                   double rows_per_beat, const std::vector<std::size_t>& columns);

}  // namespace tovu::daw
