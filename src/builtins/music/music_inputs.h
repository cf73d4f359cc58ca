// What the music and sound built-ins read from their arguments: files the
// program names, decoded into the interpreter's song form (the music table
// and the sound engine's samples both read files this way), and notes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "builtins/sound/sound_state.h"
#include "runtime/args.h"

namespace tovu::runtime {

struct Interpreter;

// A file the program names: as written when something exists there, else
// under the module folder when there is one.
std::string music_asset_path(const Interpreter& in, const std::string& text);

// The song as the decoder gives it (audioan/decoded_song.h).
using audioan::decode_song;

// A note argument: a Number truncated (saturating, NaN 0), a Str read as a
// note name or a rounded number; anything else, or nothing, the default.
std::int32_t arg_note_number(const Args& args, std::size_t i, std::int32_t def);

}  // namespace tovu::runtime
