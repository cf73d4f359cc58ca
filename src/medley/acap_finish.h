// The finishing of a medley's chops after the feel pass: vocal filter and
// reverb on the edit tracks, cutoff lanes and echoes from the edit ranges,
// silence cut into every clip where an edit leaves an air pocket, and the
// room made for an MC shout before the drops. The caller holds the engine
// lock.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/project/model.h"

namespace tovu::medley {

using BeatRangeList = std::vector<std::pair<double, double>>;

// One vocal's chop tracks (the single vocal or an a-cappella) and its ranges.
struct ChopFinishGroup {
    std::optional<std::size_t> edits, chops, layer;
    BeatRangeList cutoff;  // first ranges: cutoff lanes
    BeatRangeList echo;    // second ranges: echoes on the chops track
    std::optional<std::size_t> acapella_track;  // the a-cappella's own track, for its throws
    BeatRangeList throws;
};

struct ChopFinishOptions {
    std::string genre;
    double tempo = 120;
    float sample_rate = 44100;
    double timeline_start = 0;
};

void finish_medley_chops(daw::Project& project, const std::vector<ChopFinishGroup>& groups,
                         const BeatRangeList& silence, const ChopFinishOptions& options);

// Removes the notes of clips from `timeline_start` on that start inside a
// range and cuts the notes that run into one; answers the removed count.
std::size_t cut_silence(daw::Project& project, const BeatRangeList& ranges, double timeline_start);

// "1", "on", "clean", "explicit" (any case) turn the shout on; the second
// flag is the explicit set.
std::pair<bool, bool> hype_word(std::string_view value);
// The beats of the sections named "drop", the first section left out.
std::vector<double> drop_beats(const std::vector<std::pair<std::string, double>>& sections);

// Removes the chop notes in [d - length - 0.05, d) before each drop beat d;
// answers how many went.
std::size_t clear_before_drops(daw::Project& project, const std::vector<std::size_t>& tracks,
                               const std::vector<double>& drops, double shout_length);

// "; hype shout: <name> before <n> drop(s)[ (<k> chop notes made room)]".
std::string hype_shout_text(std::string_view name, std::size_t drops, std::size_t removed);

}  // namespace tovu::medley
