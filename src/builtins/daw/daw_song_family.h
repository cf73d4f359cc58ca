// The song command family (daw_song_...): the song planner and its model
// prompts, the genre list, the project's recorded genre, sound tweaks by
// words, and the editing agent's texts.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "builtins/daw/daw_commands.h"
#include "music/genre_tables.h"
#include "music/theory_types.h"

namespace tovu::runtime {

// Every name song_builtins answers.
std::span<const std::string_view> song_command_names();

DawReply song_builtins(DawState& st, std::string_view name, const DawArgs& args);

// One text value per row of the genre table, its genre name, in table
// order (the answer of daw_song_genres).
std::vector<DawValue> genre_name_values(std::span<const music::GenrePreset> table);

// A theme: a "notes:" text, or "track:clip" naming a MIDI clip whose first
// 32 beats (from the bar line before its first note) are taken.
std::optional<std::vector<music::TheoryNote>> theme_from_text(DawState& st, std::string_view text);

}  // namespace tovu::runtime
