// The built song's last step: the mixing assistant measures the song, plans
// its suggestions and the level ones are applied (faders, a compressor on
// a peaky part, the master push into the limiter); tone, pan and space
// suggestions stay for the user to ask for.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovu::runtime {

struct DawState;

// False when TOVU_SONG_LEVEL is "off": the analysis renders every track of
// the song, which sanitizer builds of the song tests cannot afford for each
// build they make.
bool song_level_pass_wanted();

// Whether a suggestion of the assistant's plan (its kind word) sets a level.
bool is_song_level_move(std::string_view kind);

struct SongLevelPass {
    bool measured = false;
    std::size_t planned = 0;
    std::size_t applied = 0;
    std::string error;  // why nothing was measured
};

// Runs the analysis to its end on the assistant's own job (at most
// `longest_seconds` of the song), then plans and applies the level moves.
SongLevelPass song_level_pass(DawState& st, double longest_seconds);

}  // namespace tovu::runtime
