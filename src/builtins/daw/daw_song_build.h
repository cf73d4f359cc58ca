// The song build: a generated song written into the open project as tempo,
// key, one track per part with its clips of notes, a sung vocal, arrangement
// tags and the finishing automation; and the request reader the song
// reports share with it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "builtins/daw/daw_commands.h"
#include "music/song_records.h"

namespace tovu::runtime {

struct DawState;

// Arguments 0..8 of the build: settings line, request, lyrics, reference
// path, seed, guide path, guide strength, length and story; nothing is
// written to the project.
music::GeneratedSong song_of_request(DawState& st, const DawArgs& args);

DawReply song_build(DawState& st, const DawArgs& args);

// The song commands' shared value steps: theory notes as the note-list
// value the clip commands take (start, length, key, weight, 0, 0.5, 0.5 per
// note), ASCII white space trimmed, texts joined with a separator.
DawValue song_note_list(const std::vector<music::TheoryNote>& notes);
std::string song_trimmed(std::string_view s);
std::string song_join(const std::vector<std::string>& v, std::string_view sep);

// The words the articulation pass reads for a created lead or bass: the
// request, with "wobble on the drops" after it for a wobble or growl part.
std::string articulation_request(std::string_view part, std::string_view request);

// A core command's number answer, or -1 for an error or another value.
double dispatch_number(DawState& st, std::string_view name, const DawArgs& args);

}  // namespace tovu::runtime
