// The two daw_song_an_ commands that change the project: placing an
// analysed a-cappella on its own track with its melody and fitted chords,
// and turning it down where vocal chops take its place.
#pragma once

#include <string>
#include <string_view>

#include "builtins/daw/daw_commands.h"

namespace tovu::runtime {

DawReply acapella_place(DawState& st, const DawArgs& args);
DawReply acapella_duck(DawState& st, const DawArgs& args);

// The recording's stem with spaces as "_", the target tempo and the shift:
// "acapella_My_Take_120bpm_+2st.wav". The placement adds "_2", "_3", ...
// before ".wav" while a file of that name exists, so an earlier placement's
// file is never overwritten.
std::string acapella_wav_name(std::string_view stem, double tempo, int shift);

// Semitones from one key to another (-5..+6, a tritone up); between major
// and minor the first key is read as its relative.
int acapella_key_shift(std::uint8_t from_mode, std::uint8_t from_tonic, std::uint8_t to_mode, std::uint8_t to_tonic);

}  // namespace tovu::runtime
