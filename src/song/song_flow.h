// Movement between sections: the stop-and-roll lines before a chorus, the
// flow lines, the accelerating snare roll of a build, and the cinematic
// effect cues with the names of the effects that play them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "music/song_records.h"

namespace tovu::song {

struct FxCue {
    std::string cue;  // impact, downlifter, ambience, braam
    double start = 0;
    double length = 0;
    float level = 0;
    int pitch = 0;
};

std::vector<music::TheoryNote> build_roll_notes(std::uint32_t bars, double end_offset, float intensity);
std::vector<std::string> describe_stops(const music::GeneratedSong& song);
// One line per part with performance techniques ("bass: ..."), sung parts
// ("voice", "choir") left out.
std::vector<std::string> performance_glide_lines(std::string_view genre, double tempo,
                                                 const std::vector<std::string>& parts);
// The flow lines; the last, "expression: ...", joins the parts' lines.
std::vector<std::string> describe_flow(const music::GeneratedSong& song);
std::vector<FxCue> plan_fx_cues(const music::GeneratedSong& song);
std::string_view cinema_fx_name(std::string_view cue, std::string_view genre);

}  // namespace tovu::song
