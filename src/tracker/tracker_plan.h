// A workstation project planned into one tracker module record: which
// sounds become samples, how notes reach them, and where they land on rows
// and channels. The planner never fails; what it had to give up to fit a
// format's limits is listed in the record's report.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tracker/tracker_export.h"

namespace tovu::daw {
struct DawEngine;
}

namespace tovu::daw::tracker {

struct TrackerExportOptions {
    std::string title;
    double segment_beats = 4.0;
    std::uint32_t rows_per_beat = 4;
    std::uint8_t root_step = 6;
};

// "title=..; roots=..; rpb=..; seg=.." pieces separated by ";"; unknown keys
// are ignored and a later key overrides an earlier one.
TrackerExportOptions parse_tracker_export_options(std::string_view text);
// Comma-separated format names; pieces naming no format are skipped and
// duplicates kept.
std::vector<TrackerFormat> parse_tracker_formats(std::string_view text);

// One rendered sound, kept so that the other formats of one export reuse it.
struct BakedSound {
    std::vector<float> data;
    std::size_t held = 0;
    std::optional<std::pair<std::size_t, std::size_t>> loop;
    float rate = 48000.0f;
};

// The private engine an export renders on (built from a copy of the
// project), with the sounds rendered so far.
struct TrackerExportEngine {
    DawEngine& engine;
    std::map<std::pair<std::size_t, std::uint8_t>, BakedSound> bake_cache;
    std::map<std::size_t, std::vector<float>> track_render_cache;
};

TrackerExport export_tracker(TrackerExportEngine& ex, TrackerFormat format, const TrackerExportOptions& options);

// Keys at which a pitched track is sampled: band centres `step` keys apart,
// or the median key when the span is narrower than the step (or step > 47).
std::vector<std::uint8_t> choose_sampled_pitches(const std::vector<std::uint8_t>& keys, std::uint8_t step);

// A forward loop (start, end) inside the held part of a sustained sound, or
// nothing for decaying or silent sounds.
std::optional<std::pair<std::size_t, std::size_t>> find_sustain_loop(const std::vector<float>& data,
                                                                     std::size_t held, float rate, int key);

// "C4" for key 60, "C#-1" for key 1.
std::string tracker_key_name(int key);

// The answer's last line: "{EXT}: {summary}" and the report after " - ".
std::string tracker_export_line(const TrackerExport& e, TrackerFormat f);

}  // namespace tovu::daw::tracker
